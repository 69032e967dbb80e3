// Calendar times of GPS fixes: made from the fix's date and time texts, counted
// in seconds as UTC, with no use of the computer's time zone.
#pragma once

#include <cstdint>
#include <string_view>

namespace jizdomat {

struct CalendarTime {
    int nYear = 0;
    int nMonth = 0;
    int nDay = 0;
    int nHour = 0;
    int nMinute = 0;
    int nSecond = 0;
};

enum class FixTimeCheck {
    Valid,
    TooShort,    // the date or the time text has fewer than six characters
    OutOfRange,  // the six numbers are not a calendar time
};

// The fix's calendar time from its date text (ddmmyy) and UTC time text (hhmmss):
// each two characters give 10 * (first - '0') + (second - '0'), with no check
// that they are digits; the year is 2000 + yy. Valid: year from 1900, month 1-12,
// day 1-31, hour 0-23, minute and second 0-59 (a day past the month's end rolls
// into the next month when the time is counted).
FixTimeCheck FixCalendarTime(std::string_view dateText, std::string_view timeText, CalendarTime& out);

// Seconds since 1970-01-01 00:00:00, the calendar time taken as UTC; days past a
// month's end roll over (31-02-2013 counts as 03-03-2013).
std::int64_t SecondsSinceEpoch(const CalendarTime& time);

// The calendar time of a count of seconds since 1970-01-01 00:00:00.
CalendarTime CalendarFromSeconds(std::int64_t seconds);

}  // namespace jizdomat
