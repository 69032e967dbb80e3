#include "records/CentralEuropeanTime.h"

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

}  // namespace

CalendarTime ToCentralEuropeanTime(const CalendarTime& utc, bool bAdjustTime)
{
    const std::int64_t seconds = SecondsSinceEpoch(utc);
    if (!bAdjustTime)
        return CalendarFromSeconds(seconds);
    const int year = CalendarFromSeconds(seconds).nYear;
    const bool bSummer = seconds >= ChangeInstant(year, 3) && seconds < ChangeInstant(year, 10);
    return CalendarFromSeconds(seconds + (bSummer ? 7200 : 3600));
}

}  // namespace jizdomat
