// Small record files for the tests: a temporary folder, and sentences with
// correct checksums.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace jizdomat::test {

class TempFolder {
public:
    TempFolder()
    {
        char name[] = "/tmp/jm-records-XXXXXX";
        m_path = ::mkdtemp(name);
    }
    ~TempFolder() { std::filesystem::remove_all(m_path); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return m_path; }

    // Writes `content` to a file under the folder (making its folders) and
    // gives its full path.
    std::string Write(const std::string& relative, const std::string& content) const
    {
        const std::filesystem::path p = std::filesystem::path(m_path) / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
        return p.string();
    }

private:
    std::string m_path;
};

// "*HH" for the sentence from "$" on.
inline std::string WithChecksum(const std::string& sentence)
{
    unsigned x = 0;
    for (std::size_t i = 1; i < sentence.size(); ++i)
        x ^= static_cast<unsigned char>(sentence[i]);
    char buf[8];
    std::snprintf(buf, sizeof buf, "*%02X", x);
    return sentence + buf;
}

// An RMC sentence of any talker ("GP", "GN", ...) and hemispheres, with its checksum.
inline std::string TalkerRmc(const std::string& talker, const std::string& time, const std::string& status,
                             const std::string& lat, const std::string& north, const std::string& lon,
                             const std::string& east, const std::string& knots, const std::string& date)
{
    return WithChecksum("$" + talker + "RMC," + time + "," + status + "," + lat + "," + north + "," + lon + "," +
                        east + "," + knots + ",90.0," + date + ",,,A");
}

// A "$GPRMC" sentence north and east, with its checksum.
inline std::string Rmc(const std::string& time, const std::string& status, const std::string& lat,
                       const std::string& lon, const std::string& knots, const std::string& date)
{
    return TalkerRmc("GP", time, status, lat, "N", lon, "E", knots, date);
}

// A head line carrying a sentence, as the logger writes it.
inline std::string Head(const std::string& sentence)
{
    return "I/CanLogger(1234): 05-14 07:40:00.236 " + sentence + "\n";
}

}  // namespace jizdomat::test

namespace jizdomat::test {

// A head line with a fix: `second` counts from 00:00:00 of the date (ddmmyy),
// latitude and longitude in NMEA form.
inline std::string Fix(int second, const std::string& date, double lat = 4910.0, double lon = 1636.0,
                       double knots = 0.0, const std::string& status = "A")
{
    char time[48], la[32], lo[32], kn[32];
    std::snprintf(time, sizeof time, "%02d%02d%02d.00", second / 3600, second / 60 % 60, second % 60);
    std::snprintf(la, sizeof la, "%09.4f", lat);
    std::snprintf(lo, sizeof lo, "%010.4f", lon);
    std::snprintf(kn, sizeof kn, "%.1f", knots);
    return Head(Rmc(time, status, la, lo, kn, date));
}

// `n` fixes of status A one second apart, standing still.
inline std::string Fixes(int n, int firstSecond, const std::string& date)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += Fix(firstSecond + i, date);
    return out;
}

inline std::string Can(const std::string& parameters)
{
    return Head("$PCAN,C,GET," + parameters + ",*");
}

}  // namespace jizdomat::test
