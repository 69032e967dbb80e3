#include "records/CentralEuropeanTime.h"

#include <climits>

namespace jizdomat {

namespace {

// 01:00 UTC on the last Sunday of a month of 31 days, in seconds since 1970.
std::int64_t ChangeInstant(int year, int month)
{
    const CalendarTime last{year, month, 31, 1, 0, 0};
    const std::int64_t seconds = SecondsSinceEpoch(last);
    std::int64_t days = seconds / 86400;
    if (seconds % 86400 < 0)
        --days;
    const std::int64_t weekday = ((days + 4) % 7 + 7) % 7;  // 0 Sunday; 1970-01-01 was a Thursday
    return seconds - weekday * 86400;
}

struct SummerTime {
    int nYear;
    std::int64_t nStart;
    std::int64_t nEnd;
};

// A run's fixes mostly share one year: its two change instants are kept.
const SummerTime& SummerTimeOf(int year)
{
    thread_local SummerTime last{INT_MIN, 0, 0};
    if (last.nYear != year)
        last = {year, ChangeInstant(year, 3), ChangeInstant(year, 10)};
    return last;
}

// The year of the instant. A day past a month's end never leaves the year of a
// time in the usual ranges (December has 31 days), so only others are counted.
int YearOf(const CalendarTime& t, std::int64_t seconds)
{
    const bool bUsual = t.nMonth >= 1 && t.nMonth <= 12 && t.nDay >= 1 && t.nDay <= 31 && t.nHour >= 0 &&
                        t.nHour <= 23 && t.nMinute >= 0 && t.nMinute <= 59 && t.nSecond >= 0 && t.nSecond <= 59;
    return bUsual ? t.nYear : CalendarFromSeconds(seconds).nYear;
}

}  // namespace

CalendarTime ToCentralEuropeanTime(const CalendarTime& utc, bool bAdjustTime)
{
    const std::int64_t seconds = SecondsSinceEpoch(utc);
    if (!bAdjustTime)
        return CalendarFromSeconds(seconds);
    const SummerTime& summer = SummerTimeOf(YearOf(utc, seconds));
    const bool bSummer = seconds >= summer.nStart && seconds < summer.nEnd;
    return CalendarFromSeconds(seconds + (bSummer ? 7200 : 3600));
}

}  // namespace jizdomat
