// Calendar arithmetic for the generator: UTC instants as seconds since
// 1970-01-01, broken down without the C library's time-zone machinery.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace jizdomat::generator {

struct CivilTime {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

std::int64_t ToSeconds(const CivilTime& t);
CivilTime FromSeconds(std::int64_t seconds);

// Czech civil time: UTC+2 from 01:00 UTC on the last Sunday of March to
// 01:00 UTC on the last Sunday of October, UTC+1 otherwise.
CivilTime ToCzechTime(std::int64_t utcSeconds);

// "YYYY-MM-DDTHH:MM:SS"; nothing when the text is not such a valid time.
std::optional<CivilTime> ParseIsoTime(const std::string& text);

}  // namespace jizdomat::generator
