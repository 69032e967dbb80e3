/*
 * Turns one record file into a KML line: the record is opened first, the output path is checked
 * against it, and then the lines are decoded one by one into a text buffer that goes out in
 * chunks. All writing happens inside the callback of ReplaceFileSafely, so an exception thrown
 * there leaves the old output in place and removes the unfinished new file. Failures of saving
 * reach the caller as RouteError.
 */
#include "route/RouteKml.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <string_view>
#include <system_error>

#include <sys/stat.h>

#include "safereplace/SafeReplace.h"
#include "words/SaveWords.h"
#include "words/SkippedFixWords.h"
#include "records/CalendarTime.h"
#include "records/Degrees.h"
#include "records/Nmea0183.h"
#include "records/RecordReader.h"
#include "records/RmcDecoding.h"
#include "route/RouteError.h"

namespace jizdomat {
namespace {

// Every line ends with CR LF, as the viewers have always been given it.
constexpr std::string_view kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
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

constexpr std::string_view kTail = "</coordinates>\r\n"
                                   "</LineString>\r\n"
                                   "</Placemark>\r\n"
                                   "</Document>\r\n"
                                   "</kml>\r\n";

constexpr std::size_t kMaxPointText = 127;
// The buffer is written out once it reaches 1 MiB, so memory stays bounded however long the record
// is.
constexpr std::size_t kWriteChunk = 1 << 20;

// "%f" in the C locale: six decimals, correctly rounded. A fixed-format double
// takes at most 309 digits before the point.
char* AppendDegrees(char* out, char* end, double degrees)
{
    // to_chars ignores the locale; a decimal comma from printf would be read as a separator
    // between coordinates. 14.5 gives "14.500000".
    return std::to_chars(out, end, degrees, std::chars_format::fixed, 6).ptr;
}

// One point line: longitude first, then latitude, then the altitude 0; the text
// is kept to 127 characters.
void AppendPoint(std::string& kml, double lon, double lat)
{
    // The longest number has a sign, 309 digits, a point and 6 decimals, 317 characters; two of
    // them with ",", "," and "0" make 637, which fits in 668.
    char text[2 * 330 + 8];
    char* const end = text + sizeof text;
    char* p = AppendDegrees(text, end, lon);
    *p++ = ',';
    p = AppendDegrees(p, end, lat);
    *p++ = ',';
    *p++ = '0';
    // An ordinary line such as "-123.456789,-12.345678,0" has 24 characters, so the cut touches
    // only absurdly large values.
    kml.append(text, std::min<std::size_t>(static_cast<std::size_t>(p - text), kMaxPointText));
    kml += "\r\n";
}

void WriteChunk(std::FILE* file, std::string& chunk)
{
    if (std::fwrite(chunk.data(), 1, chunk.size(), file) != chunk.size())
        throw std::system_error(errno, std::generic_category(), "zápis se nezdařil");
    chunk.clear();
}

// A file that a KML route may replace: one that starts as a KML document (an
// empty one holds nothing to lose).
bool IsKmlDocument(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    char head[4096];
    in.read(head, sizeof head);
    const std::string_view text(head, static_cast<std::size_t>(in.gcount()));
    // Only the first 4096 bytes are searched. A route written here passes, as its "<kml" stands at
    // offset 40, right after the XML declaration.
    return text.empty() || text.find("<kml") != std::string_view::npos;
}

// The output must be a KML file or no file, and never the record file itself.
void CheckRouteOutput(const std::string& outputPath, const struct stat& record)
{
    // Links are followed first, so that the checks look at the file which the rename will replace,
    // not at a link to it.
    const std::filesystem::path target = FinalTarget(outputPath);
    const std::string refused = "Trasu nelze zapsat do \"" + outputPath + "\": ";
    struct stat info { };
    if (stat(target.c_str(), &info) != 0)
        return;
    // This comes before the content check, which opens the target: opening a FIFO for reading
    // would block until someone writes to it.
    if (const std::optional<NonFile> kind = NonFileKind(target))
        throw RouteError(refused + "je to " + NonFileNoun(*kind) + ", ne soubor KML.");
    // Device and inode match even when the record is reached by another spelling of its path or
    // through a hard link.
    if (info.st_dev == record.st_dev && info.st_ino == record.st_ino)
        throw RouteError(refused + "je to sám soubor záznamu.");
    if (!IsKmlDocument(target))
        throw RouteError(refused + "soubor tam už je a není to dokument KML; zvolte jiný název.");
}

}  // namespace

void WriteRouteKml(const std::string& outputPath, const std::string& recordFile, const WarningSink& reportWarning)
{
    struct stat record { };
    RecordStream stream;
    const bool found = stat(recordFile.c_str(), &record) == 0;
    // errno is kept at once, since later calls may change it before the message is built.
    const int error = errno;
    // The order matters: st_mode means something only after a successful stat, and only a regular
    // file is opened.
    if (!found || !S_ISREG(record.st_mode) || !stream.Open(recordFile)) {
        const std::string why = !found                    ? std::strerror(error)
                                : S_ISREG(record.st_mode) ? std::strerror(errno)
                                                          : "není to obyčejný soubor";
        throw RouteError("Soubor záznamu \"" + recordFile + "\" nelze otevřít: " + why + ".");
    }
    try {
        // Inside the try because FinalTarget can throw SaveError. The RouteErrors thrown by the
        // check pass both handlers below unchanged.
        CheckRouteOutput(outputPath, record);
        ReplaceFileSafely(outputPath, [&](std::FILE* file) {
            std::string kml;
            // A chunk passes the limit by at most one point line of 129 characters, or by the tail
            // at the end, so 256 spare bytes avoid a reallocation.
            kml.reserve(kWriteChunk + 256);
            kml.append(kHead);
            // It lives outside the loop because its last good fix must carry over from line to
            // line.
            NMEA0183 decoder;  // a new decoder's status is not A
            while (stream.IsGood()) {
                const std::string_view line = ReadRecordLine(stream);
                if (!DecodeRmc(decoder, line, RmcCutAtChecksum))
                    continue;
                // A line that decoded nothing repeats the last good fix, as it stands.
                const RMC& fix = decoder.Rmc;
                if (fix.Status == FixStatus::Valid) {
                    CalendarTime when;
                    const FixTimeCheck check = FixCalendarTime(fix.strDate, fix.strUtcTime, when);
                    if (check == FixTimeCheck::Valid)
                        AppendPoint(kml, LongitudeDegrees(fix.Position.Longitude),
                                    LatitudeDegrees(fix.Position.Latitude));
                    else if (reportWarning)
                        reportWarning(
                            SkippedFixWarning({recordFile, stream.LineNumber(), fix.strDate, fix.strUtcTime, check}));
                }
                if (kml.size() >= kWriteChunk)
                    WriteChunk(file, kml);
            }
            // The tail is added even when no point was, so a record without a valid fix still
            // gives a complete document with empty coordinates.
            kml.append(kTail);
            WriteChunk(file, kml);
        });
    } catch (const SaveError& error) {
        throw RouteError("Trasu nelze zapsat do \"" + outputPath + "\": " + SaveFailureWords(error) + ".");
    } catch (const std::system_error& error) {
        throw RouteError("Trasu nelze zapsat do \"" + outputPath + "\": " + error.what() + ".");
    }
}

}  // namespace jizdomat
