/*
 * Builds a KML document with a single route line from the RMC fixes of a record file. Lines go one
 * by one through a decoder that lives for the whole run, and usable fixes become point lines in a
 * text buffer. The buffer is flushed to a QSaveFile whenever it reaches the chunk size and once
 * more after the closing tags. The target path changes only at the final commit, so an early
 * return leaves its old contents in place.
 */
#include "outputs/RouteKml.h"

#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>
#include <charconv>
#include <string_view>

#include "records/CalendarTime.h"
#include "records/Degrees.h"
#include "records/Nmea0183.h"
#include "records/RecordReader.h"
#include "records/RmcDecoding.h"

namespace jizdomat {
namespace {

// Every line ends with CR LF, as the viewers have always been given it.
constexpr std::string_view kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\r\n"
    "<Document>\r\n"
    "<name>JizdomatMini</name>\r\n"
    "<description></description>\r\n"
    "<Style id=\"pstyle\">\r\n"
    "<LineStyle>\r\n"
    "<width>4</width>\r\n"
    "<color>ff0000ff</color>\r\n"
    "</LineStyle>\r\n"
    "</Style>\r\n"
    "<Placemark>\r\n"
    "<name>Trasa</name>\r\n"
    "<description></description>\r\n"
    "<styleUrl>#pstyle</styleUrl>\r\n"
    "<LineString>\r\n"
    "<extrude>0</extrude>\r\n"
    "<tessellate>1</tessellate>\r\n"
    "<altitudeMode>relativeToGround</altitudeMode>\r\n"
    "<coordinates>\r\n";

constexpr std::string_view kTail =
    "</coordinates>\r\n"
    "</LineString>\r\n"
    "</Placemark>\r\n"
    "</Document>\r\n"
    "</kml>\r\n";

constexpr std::size_t kMaxPointText = 127;
constexpr std::size_t kWriteChunk = 1 << 20;

// "%f" in the C locale: six decimals, correctly rounded. A fixed-format double
// takes at most 309 digits before the point.
char* AppendDegrees(char* out, char* end, double degrees)
{
    // Unlike printf, to_chars ignores the locale, so the decimal separator is a point everywhere:
    // 50.5 gives "50.500000".
    return std::to_chars(out, end, degrees, std::chars_format::fixed, 6).ptr;
}

// One point line: longitude first, then latitude, then the altitude 0; the text
// is kept to 127 characters.
void AppendPoint(std::string& kml, double lon, double lat)
{
    // A number needs at most 317 characters (sign, 309 digits, point, 6 decimals), so two of them
    // with the commas and the 0 fit.
    char text[2 * 330 + 8];
    char* const end = text + sizeof text;
    char* p = AppendDegrees(text, end, lon);
    *p++ = ',';
    p = AppendDegrees(p, end, lat);
    *p++ = ',';
    *p++ = '0';
    // Ordinary degrees stay far below the limit: "14.420760,50.087810,0" has 21 characters. The
    // line end is added after the cut, so it is kept.
    kml.append(text, std::min<std::size_t>(static_cast<std::size_t>(p - text), kMaxPointText));
    kml += "\r\n";
}

// A short write counts as failure. The chunk is emptied either way, so its text can't be written
// twice.
bool WriteChunk(QSaveFile& file, std::string& chunk)
{
    const bool written = file.write(chunk.data(), static_cast<qint64>(chunk.size())) ==
                         static_cast<qint64>(chunk.size());
    chunk.clear();
    return written;
}

}  // namespace

bool WriteRouteKml(const std::string& outputPath, const std::string& recordFile,
                   const WarningSink& reportWarning)
{
    QSaveFile file(QString::fromStdString(outputPath));
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return false;

    std::string kml;
    // The size is checked after a point is added, so the buffer can pass the chunk size by one
    // line, at most 129 characters; the extra 256 cover that without reallocating.
    kml.reserve(kWriteChunk + 256);
    kml.append(kHead);

    NMEA0183 decoder;  // a new decoder's status is not A
    RecordStream stream;
    if (stream.Open(recordFile)) {
        while (stream.IsGood()) {
            const std::string_view line = ReadRecordLine(stream);
            if (!DecodeRmc(decoder, line, RmcCutAtChecksum))
                continue;
            // A line that decoded nothing repeats the last good fix, as it stands.
            const RMC& fix = decoder.Rmc;
            if (fix.Status == FixStatus::Valid) {
                CalendarTime when;
                // `when` serves the check alone; no time is written to the KML.
                const FixTimeCheck check = FixCalendarTime(fix.strDate, fix.strUtcTime, when);
                if (check == FixTimeCheck::Valid)
                    AppendPoint(kml, LongitudeDegrees(fix.Position.Longitude), LatitudeDegrees(fix.Position.Latitude));
                else if (reportWarning)
                    reportWarning(SkippedFixWarning(recordFile, stream.LineNumber(), fix, check));
            }
            if (kml.size() >= kWriteChunk && !WriteChunk(file, kml))
                return false;
        }
    }

    kml.append(kTail);
    // The commit runs only if the last chunk was written in full, so an incomplete document is not
    // put in place.
    return WriteChunk(file, kml) && file.commit();
}

std::string DefaultRouteKmlPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    // The cache folder stands in when the platform offers no application data folder.
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    QDir().mkpath(folder);
    return QDir(folder).filePath("TEST.KML").toStdString();
}

}  // namespace jizdomat
