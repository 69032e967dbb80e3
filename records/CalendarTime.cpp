/*
 * Turns a fix's date and time texts into a range-checked calendar time, and converts calendar
 * times to and from a signed count of seconds. Both directions go through a day number counted
 * from 1970-01-01, so no time zone or system clock enters. The two day helpers are inverses and
 * must change together: both count years from 1 March, which puts the leap day last, in 400-year
 * eras of 146097 days.
 */
#include "records/CalendarTime.h"

#include <cstdint>

namespace jizdomat {

namespace {

// 10 * (first - '0') + (second - '0'), characters taken as signed like the
// logger's own text handling; nothing checks that they are digits.
int DigitPair(std::string_view text, std::size_t at)
{
    // The caller must ensure that at + 1 lies within the text. Other characters can give values
    // outside 0-99: " 5" gives -155.
    return 10 * (static_cast<signed char>(text[at]) - '0') + (static_cast<signed char>(text[at + 1]) - '0');
}

// Days from 1970-01-01 to the first of the month (proleptic Gregorian calendar).
std::int64_t DaysFromCivil(std::int64_t year, int month)
{
    // January and February count as months 10 and 11 of the year before: for 1970-01 the year
    // becomes 1969 and dayOfYear 306.
    year -= month <= 2;
    // Division truncates toward zero, so a negative year is shifted by 399 first to round down and
    // keep yearOfEra within 0-399.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// The date of a day counted from 1970-01-01 (proleptic Gregorian calendar).
CalendarTime CivilFromDays(std::int64_t days)
{
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    // Takes out the leap days before dividing by 365. The last term matters on the era's final
    // day: 146096 gives 145999 / 365 = 399, where 146000 would give year 400.
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Month counted from March as 0: dayOfYear 306 gives 1532 / 153 = 10, January, and day 1.
    const std::int64_t mp = (5 * dayOfYear + 2) / 153;
    CalendarTime t;
    t.nDay = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    t.nMonth = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    t.nYear = static_cast<int>(yearOfEra + era * 400 + (t.nMonth <= 2));
    return t;
}

}  // namespace

FixTimeCheck FixCalendarTime(std::string_view dateText, std::string_view timeText, CalendarTime& out)
{
    // Keeps every DigitPair below within its text; characters after the sixth are ignored.
    if (dateText.size() < 6 || timeText.size() < 6)
        return FixTimeCheck::TooShort;
    CalendarTime t;
    t.nDay = DigitPair(dateText, 0);
    t.nMonth = DigitPair(dateText, 2);
    t.nYear = 2000 + DigitPair(dateText, 4);
    t.nHour = DigitPair(timeText, 0);
    t.nMinute = DigitPair(timeText, 2);
    t.nSecond = DigitPair(timeText, 4);
    if (t.nYear < 1900 || t.nMonth < 1 || t.nMonth > 12 || t.nDay < 1 || t.nDay > 31 || t.nHour < 0 || t.nHour > 23 ||
        t.nMinute < 0 || t.nMinute > 59 || t.nSecond < 0 || t.nSecond > 59)
        return FixTimeCheck::OutOfRange;
    // Written only here, so a failed check leaves the caller's value as it was.
    out = t;
    return FixTimeCheck::Valid;
}

std::int64_t SecondsSinceEpoch(const CalendarTime& t)
{
    const std::int64_t days = DaysFromCivil(t.nYear, t.nMonth) + (t.nDay - 1);
    return days * 86400 + t.nHour * 3600 + t.nMinute * 60 + t.nSecond;
}

CalendarTime CalendarFromSeconds(std::int64_t seconds)
{
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    // Before 1970 the remainder is negative: -1 becomes day -1 with 86399 left, 1969-12-31
    // 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Consecutive fixes share their day: its date is kept.
    thread_local std::int64_t lastDays = INT64_MIN;
    thread_local CalendarTime lastDate;
    // No count of seconds divides to INT64_MIN days, so a thread's first call always computes the
    // date. Each thread has its own pair, so no lock is needed.
    if (days != lastDays) {
        lastDays = days;
        lastDate = CivilFromDays(days);
    }
    CalendarTime t = lastDate;
    t.nHour = static_cast<int>(rest / 3600);
    t.nMinute = static_cast<int>(rest / 60 % 60);
    t.nSecond = static_cast<int>(rest % 60);
    return t;
}

}  // namespace jizdomat
