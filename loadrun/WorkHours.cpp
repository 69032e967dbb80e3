/*
 * Turns a text such as "Po-Pá 7:00-15:30; So 8:00-12:00" into parts, each a set of weekdays with a
 * start and an end minute, and tells whether a given day and minute fall within one of them.
 * Parsing goes from ParseWorkHours down through Part to Days and Minute, and one unreadable piece
 * rejects the whole text. WithinWorkHours tests the parts in turn through Holds, which leaves out
 * Czech public holidays. A part whose end lies before its start runs past midnight and belongs to
 * the day it starts on.
 */
#include "loadrun/WorkHours.h"

#include <array>
#include <cctype>
#include <string>

namespace jizdomat {

namespace {

using namespace std::chrono;

constexpr std::array<std::string_view, 7> kDayNames{"Po", "Út", "St", "Čt", "Pá", "So", "Ne"};
constexpr int kMinutesPerDay = 24 * 60;

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

// Monday 0 … Sunday 6.
std::optional<int> DayIndex(std::string_view name)
{
    // The index found here is also the day's bit in Part::days, so the order of kDayNames must
    // agree with WeekdayIndex. Names must match exactly, case and accents included.
    for (std::size_t i = 0; i < kDayNames.size(); ++i)
        if (Trimmed(name) == kDayNames[i])
            return static_cast<int>(i);
    return std::nullopt;
}

// "Po", "Po-Pá" or a range over the week's end ("Pá-Po").
std::optional<unsigned> Days(std::string_view text)
{
    const std::size_t dash = text.find('-');
    const std::optional<int> first = DayIndex(text.substr(0, dash));
    const std::optional<int> last = dash == std::string_view::npos ? first : DayIndex(text.substr(dash + 1));
    if (!first || !last)
        return std::nullopt;
    unsigned days = 0;
    // Stepping modulo 7 lets a range wrap: "Pá-Po" goes 4, 5, 6, 0 and gives 16 + 32 + 64 + 1 =
    // 113. The loop ends because *last is an index from 0 to 6.
    for (int day = *first;; day = (day + 1) % 7) {
        days |= 1u << day;
        if (day == *last)
            return days;
    }
}

// "7:00" or "07:00"; "24:00" as the end of a day.
std::optional<int> Minute(std::string_view text)
{
    text = Trimmed(text);
    const std::size_t colon = text.find(':');
    // One or two characters before the colon and exactly two after it: "7:5" is refused, being 3
    // long where 4 is needed.
    if (colon == std::string_view::npos || colon == 0 || colon > 2 || text.size() != colon + 3)
        return std::nullopt;
    for (const char c : text)
        if (c != ':' && !std::isdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    const int hour = std::stoi(std::string(text.substr(0, colon)));
    const int minute = std::stoi(std::string(text.substr(colon + 1)));
    // Hour 24 passes only as 24:00, which gives 1440, the exclusive end of a day.
    if (minute > 59 || hour > 24 || (hour == 24 && minute != 0))
        return std::nullopt;
    return hour * 60 + minute;
}

std::optional<WorkHours::Part> Part(std::string_view text)
{
    text = Trimmed(text);
    // The first space ends the days, so "Po - Pá 7:00-15:00" is refused: its times would begin
    // with a dash. Spaces around the dash between the times do no harm, as Minute trims them.
    const std::size_t space = text.find(' ');
    if (space == std::string_view::npos)
        return std::nullopt;
    const std::optional<unsigned> days = Days(text.substr(0, space));
    const std::string_view times = Trimmed(text.substr(space + 1));
    const std::size_t dash = times.find('-');
    if (!days || dash == std::string_view::npos)
        return std::nullopt;
    const std::optional<int> start = Minute(times.substr(0, dash));
    const std::optional<int> end = Minute(times.substr(dash + 1));
    // An end before the start is let through on purpose: "22:00-6:00" gives 1320 and 360, which
    // WithinWorkHours reads as running past midnight.
    if (!start || !end || *start == kMinutesPerDay || *start == *end)
        return std::nullopt;  // an empty range, or one that says neither (a whole day is 0:00-24:00)
    return WorkHours::Part{*days, *start, *end};
}

year_month_day EasterSunday(year y)
{
    // The Gregorian computus (the anonymous algorithm of 1876).
    const int n = static_cast<int>(y);
    // For 2024: a = 10, g = 6, h = 4, l = 5 and m = 0, so the sum is 123, which gives month 3 and
    // day 31.
    const int a = n % 19, b = n / 100, c = n % 100, d = b / 4, e = b % 4;
    const int f = (b + 8) / 25, g = (b - f + 1) / 3, h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4, k = c % 4, l = (32 + 2 * e + 2 * i - h - k) % 7, m = (a + 11 * h + 22 * l) / 451;
    const int month = (h + l - 7 * m + 114) / 31, day = (h + l - 7 * m + 114) % 31 + 1;
    return y / month / day;
}

int WeekdayIndex(year_month_day day)
{
    // Monday 0 … Sunday 6.
    return static_cast<int>((weekday(sys_days(day)).c_encoding() + 6) % 7);
}

// The weekday and the holiday are judged on the day the part starts, even for its hours after
// midnight. The end is exclusive: a part until 15:00 no longer holds at minute 900.
bool Holds(const WorkHours::Part& part, year_month_day startDay, int from, int to, int minute)
{
    return (part.days >> WeekdayIndex(startDay) & 1u) != 0 && !IsCzechPublicHoliday(startDay) && minute >= from &&
           minute < to;
}

}  // namespace

std::optional<WorkHours> ParseWorkHours(std::string_view text)
{
    WorkHours hours;
    // A semicolon after the last part is accepted, since nothing but blanks remains; an empty
    // piece before another part is refused by Part.
    while (!Trimmed(text).empty()) {
        const std::size_t semicolon = text.find(';');
        const std::optional<WorkHours::Part> part = Part(text.substr(0, semicolon));
        if (!part)
            return std::nullopt;
        hours.parts.push_back(*part);
        text = semicolon == std::string_view::npos ? std::string_view() : text.substr(semicolon + 1);
    }
    if (hours.parts.empty())
        return std::nullopt;
    return hours;
}

bool IsCzechPublicHoliday(year_month_day day)
{
    constexpr std::array<month_day, 11> kFixed{
        January / 1,  May / 1,       May / 8,       July / 5,      July / 6,      September / 28,
        October / 28, November / 17, December / 24, December / 25, December / 26,
    };
    const month_day md = day.month() / day.day();
    for (const month_day fixed : kFixed)
        if (md == fixed)
            return true;
    // Good Friday and Easter Monday, counted in sys_days so that they may fall in another month
    // than the Sunday: for 31 March 2024 they are 29 March and 1 April.
    const sys_days easter = sys_days(EasterSunday(day.year()));
    return sys_days(day) == easter - days(2) || sys_days(day) == easter + days(1);
}

bool WithinWorkHours(const WorkHours& hours, year_month_day day, int minute)
{
    // Needed for parts past midnight: with "Pá 22:00-6:00", Saturday 5:30 (minute 330) holds
    // through Friday's bit and the range 0 to 360, unless that Friday is a holiday. Going through
    // sys_days also carries the step back over the start of a month or year.
    const year_month_day dayBefore = year_month_day(sys_days(day) - days(1));
    for (const WorkHours::Part& part : hours.parts) {
        // The ends are never equal in a parsed part, so whatever is not a plain range here runs
        // past midnight.
        if (part.endMinute > part.startMinute) {
            if (Holds(part, day, part.startMinute, part.endMinute, minute))
                return true;
            continue;
        }
        // Past midnight: the evening of the day itself, or the morning after the day before.
        if (Holds(part, day, part.startMinute, kMinutesPerDay, minute) ||
            Holds(part, dayBefore, 0, part.endMinute, minute))
            return true;
    }
    return false;
}

}  // namespace jizdomat
