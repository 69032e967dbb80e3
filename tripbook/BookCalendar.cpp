/*
 * Converts between the forms in which a book keeps dates and times and the chrono types. Texts are
 * checked for length and separators, then read field by field through Digits, and one bad field
 * voids the whole result. Serials are split at their floor: the whole part counts days from the
 * start of the date system, the fraction becomes seconds. The functions share no state.
 */
#include "tripbook/BookCalendar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace jizdomat {

using namespace std::chrono;

namespace {

// Two or four digits at `at`, as a number; nothing when they are not all digits.
std::optional<int> Digits(std::string_view text, std::size_t at, std::size_t count)
{
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        // The length is tested for each digit, so a text that is too short gives nothing, as do
        // signs and spaces.
        if (i >= text.size() || text[i] < '0' || text[i] > '9')
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

}  // namespace

std::optional<year_month_day> DateFromText(std::string_view text)
{
    if (text.size() != 10 || text[2] != '-' || text[5] != '-')
        return std::nullopt;
    const std::optional<int> day = Digits(text, 0, 2);
    const std::optional<int> month = Digits(text, 3, 2);
    const std::optional<int> year = Digits(text, 6, 4);
    if (!day || !month || !year)
        return std::nullopt;
    const year_month_day date{std::chrono::year{*year}, std::chrono::month{static_cast<unsigned>(*month)},
                              std::chrono::day{static_cast<unsigned>(*day)}};
    // ok() refuses days such as 31-02, but chrono accepts year 0, hence the extra test.
    return date.ok() && *year >= 1 ? std::optional(date) : std::nullopt;
}

std::optional<year_month_day> DateFromSerial(double serial, bool from1904)
{
    constexpr sys_days kLastDay = sys_days{9999y / December / 31};
    if (!std::isfinite(serial))
        return std::nullopt;
    const double whole = std::floor(serial);
    sys_days first;
    double count = whole;
    if (from1904) {
        first = sys_days{1904y / January / 1};
    } else {
        if (whole < 1 || whole == 60)
            return std::nullopt;
        // Serial 1 is 1 January 1900; from 61 on, one day less for the 29 February that never was.
        first = sys_days{1900y / January / 1};
        // Serial 59 gives 58 days after 1 January, 28 February; 61 gives 59, 1 March.
        count = whole < 60 ? whole - 1 : whole - 2;
    }
    // The range is checked while the count is still a double, because converting one too large for
    // int is undefined.
    if (count < 0 || count > static_cast<double>((kLastDay - first).count()))
        return std::nullopt;
    return year_month_day{first + days{static_cast<int>(count)}};
}

std::string DateText(const year_month_day& date)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02u-%02u-%04d", static_cast<unsigned>(date.day()),
                  static_cast<unsigned>(date.month()), static_cast<int>(date.year()));
    return text;
}

std::optional<seconds> TimeOfDayFromText(std::string_view text)
{
    if ((text.size() != 5 && text.size() != 8) || text[2] != ':' || (text.size() == 8 && text[5] != ':'))
        return std::nullopt;
    const std::optional<int> hour = Digits(text, 0, 2);
    const std::optional<int> minute = Digits(text, 3, 2);
    const std::optional<int> second = text.size() == 8 ? Digits(text, 6, 2) : std::optional(0);
    if (!hour || !minute || !second || *hour > 23 || *minute > 59 || *second > 59)
        return std::nullopt;
    return hours{*hour} + minutes{*minute} + seconds{*second};
}

seconds TimeOfDayFromSerial(double serial)
{
    if (!std::isfinite(serial))
        return seconds{0};
    const double fraction = serial - std::floor(serial);
    // 0.999999 of a day is 86399.9 seconds and would round to 86400, the next midnight, so the
    // result is held at 23:59:59.
    return std::min(seconds{static_cast<long>(std::lround(fraction * 86400))}, seconds{86399});
}

int DaysInMonth(int year, int month)
{
    const year_month_day_last last{std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(month)} /
                                   std::chrono::last};
    return last.ok() ? static_cast<int>(static_cast<unsigned>(last.day())) : 31;
}

}  // namespace jizdomat
