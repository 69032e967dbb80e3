// Lines of record files for the tests, as the logger writes them: head lines
// carrying "$GPRMC" sentences with correct checksums and "$PCAN,C,GET," values,
// and whole drives made of them.
#pragma once

#include <cstdio>
#include <string>

namespace jizdomat::test {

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
    return WithChecksum("$" + talker + "RMC," + time + "," + status + "," + lat + "," + north + "," + lon + "," + east +
                        "," + knots + ",90.0," + date + ",,,A");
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

// A record file of one drive: after a line that starts no entry, `fixes`
// fixes one second apart from `firstSecond` after midnight UTC of `date`
// (ddmmyy), moving north at 20 knots, each followed by CAN values (engine on,
// speed, odometer and fuel), along the longitude `lon` (NMEA form). `lastDate`,
// when given, is the last fix's date.
inline std::string Drive(const std::string& date, int firstSecond, int fixes = 12, const std::string& lastDate = "",
                         double lon = 1636.5)
{
    std::string out = "--------- beginning of main\n";
    for (int i = 0; i < fixes; ++i) {
        const bool bLast = i == fixes - 1;
        out += Fix(firstSecond + i, bLast && !lastDate.empty() ? lastDate : date, 4911.1 + 0.001 * i, lon, 20.0);
        char values[96];
        std::snprintf(values, sizeof values, "R1500,S%.1f,T%.1f,L%.1f", 30.0 + i, 1000.0 + i, 40.0 - i * 0.2);
        out += Can(values);
    }
    return out;
}

}  // namespace jizdomat::test
