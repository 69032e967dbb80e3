/*
 * Converts between calendar fields and seconds by integer arithmetic on whole days, before 1970 as
 * well as after. ToSeconds and FromSeconds undo each other for valid dates. ToCzechTime shifts the
 * instant by its UTC offset and breaks the result down, and ParseIsoTime accepts only text that
 * forms a real date and time.
 */
#include "CivilTime.h"

#include <cstdio>

namespace jizdomat::generator {
namespace {

// Days from 1970-01-01 to the given proleptic Gregorian date (Hinnant's algorithm).
std::int64_t DaysFromCivil(int y, int m, int d)
{
    // Years are counted from 1 March, so January and February belong to the year before and a leap
    // day comes last.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = static_cast<int>(y - era * 400);
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

int DaysInMonth(int y, int m)
{
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : kDays[m - 1];
}

// 01:00 UTC on the last Sunday of the month.
std::int64_t LastSundayAtOne(int year, int month)
{
    const std::int64_t last = DaysFromCivil(year, month, DaysInMonth(year, month));
    // Sunday is 0; adding 7 keeps a negative remainder from going below zero. 31 October 2024 is
    // day 20027, which gives 4, so the last Sunday is the 27th.
    const std::int64_t weekday = ((last % 7) + 7 + 4) % 7;  // 1970-01-01 was a Thursday (4)
    return (last - weekday) * 86400 + 3600;
}

}  // namespace

std::int64_t ToSeconds(const CivilTime& t)
{
    return DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

CivilTime FromSeconds(std::int64_t seconds)
{
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    // Division truncates towards zero, so -1 second first gives day 0 and rest -1; this turns it
    // into day -1, 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int doe = static_cast<int>(days - era * 146097);
    const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int mp = (5 * doy + 2) / 153;
    CivilTime t;
    t.day = doy - (153 * mp + 2) / 5 + 1;
    t.month = mp < 10 ? mp + 3 : mp - 9;
    t.year = static_cast<int>(yoe + era * 400) + (t.month <= 2);
    t.hour = static_cast<int>(rest / 3600);
    t.minute = static_cast<int>(rest / 60 % 60);
    t.second = static_cast<int>(rest % 60);
    return t;
}

CivilTime ToCzechTime(std::int64_t utcSeconds)
{
    const int year = FromSeconds(utcSeconds).year;
    // The year of the UTC instant will do, as both changeovers lie far from New Year.
    const bool summer = utcSeconds >= LastSundayAtOne(year, 3) && utcSeconds < LastSundayAtOne(year, 10);
    return FromSeconds(utcSeconds + (summer ? 7200 : 3600));
}

std::optional<CivilTime> ParseIsoTime(const std::string& text)
{
    CivilTime t;
    char tail = 0;
    // The seventh field catches trailing text: "2024-05-01T10:00:00Z" fills seven fields and is
    // refused.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &t.year, &t.month, &t.day, &t.hour,
                    &t.minute, &t.second, &tail) != 6)
        return std::nullopt;
    // The month must be tested before DaysInMonth, which uses it as an array index.
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > DaysInMonth(t.year, t.month) || t.hour > 23 ||
        t.minute > 59 || t.second > 59 || t.hour < 0 || t.minute < 0 || t.second < 0)
        return std::nullopt;
    return t;
}

}  // namespace jizdomat::generator
