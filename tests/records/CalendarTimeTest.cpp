/*
 * Follows a time from its digits to the clock time shown in Central Europe: digit pairs become a
 * CalendarTime, which is counted in seconds since 1970 and turned back, or moved by the zone's
 * offset. Results are compared as texts made by Text, which prints the fields uncorrected, so 31
 * February stays visible until a conversion rolls it over.
 */
#include "records/CalendarTime.h"

#include <gtest/gtest.h>

#include <string>

#include "records/CentralEuropeanTime.h"

namespace jizdomat {
namespace {

std::string Text(const CalendarTime& t)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02d-%02d-%04d %02d:%02d:%02d", t.nDay, t.nMonth, t.nYear, t.nHour, t.nMinute,
                  t.nSecond);
    return buf;
}

struct FixTimeCase {
    const char* date;
    const char* time;
    FixTimeCheck check;
    const char* made;  // the calendar time when valid
};

// Characters after the sixth are ignored, as ".00" shows, and day 31 passes even in February. A
// pair is ten times the first character's distance from '0' plus the second's: ":0" gives 10 * 10
// + 0 = 100, hence the year 2100.
TEST(FixCalendarTime, DigitPairsAndRanges)
{
    const FixTimeCase cases[] = {
        {"140524", "054008.00", FixTimeCheck::Valid, "14-05-2024 05:40:08"},
        {"311212", "233000", FixTimeCheck::Valid, "31-12-2012 23:30:00"},
        {"310213", "120000", FixTimeCheck::Valid, "31-02-2013 12:00:00"},  // rolls over when counted
        {"14052", "054008", FixTimeCheck::TooShort, ""},
        {"140524", "05400", FixTimeCheck::TooShort, ""},
        {"", "", FixTimeCheck::TooShort, ""},
        {"000113", "120000", FixTimeCheck::OutOfRange, ""},  // day 0
        {"321213", "120000", FixTimeCheck::OutOfRange, ""},
        {"011313", "120000", FixTimeCheck::OutOfRange, ""},
        {"010113", "240000", FixTimeCheck::OutOfRange, ""},
        {"010113", "126000", FixTimeCheck::OutOfRange, ""},
        {"010113", "235960", FixTimeCheck::OutOfRange, ""},
        {"0101:0", "120000", FixTimeCheck::Valid, "01-01-2100 12:00:00"},  // ':' is '9' + 1
        {"01 1aa", "120000", FixTimeCheck::OutOfRange, ""},
    };
    for (const FixTimeCase& c : cases) {
        CalendarTime t;
        EXPECT_EQ(FixCalendarTime(c.date, c.time, t), c.check) << c.date << " " << c.time;
        // The calendar time is compared only for a valid input; what t holds after a refusal is
        // left open.
        if (c.check == FixTimeCheck::Valid) {
            EXPECT_EQ(Text(t), c.made);
        }
    }
}

// Days past a month's end carry over: 31 February 2013 is three days after the 28th, so 3 March,
// while in the leap year 2012 the 30th is 1 March. Dates before 1970 count negative, and the one
// of 1900 does not fit in 32 bits.
TEST(SecondsSinceEpoch, CountsAsUtcAndRollsDaysOver)
{
    EXPECT_EQ(SecondsSinceEpoch({1970, 1, 1, 0, 0, 0}), 0);
    EXPECT_EQ(SecondsSinceEpoch({2007, 1, 1, 0, 0, 0}), 1167609600);
    EXPECT_EQ(SecondsSinceEpoch({1900, 1, 1, 0, 0, 0}), -2208988800);
    EXPECT_EQ(Text(CalendarFromSeconds(SecondsSinceEpoch({2013, 2, 31, 12, 0, 0}))), "03-03-2013 12:00:00");
    EXPECT_EQ(Text(CalendarFromSeconds(SecondsSinceEpoch({2012, 2, 30, 0, 0, 0}))), "01-03-2012 00:00:00");
    EXPECT_EQ(Text(CalendarFromSeconds(1700000000)), "14-11-2023 22:13:20");
}

struct CetCase {
    CalendarTime utc;
    bool bAdjust;
    const char* shown;
};

// Both changes come at 01:00 UTC, between an offset of one hour and one of two. In March 00:59:59
// UTC shows 01:59:59 and a second later 03:00:00; in October 2024 the time 02:30 appears twice,
// for 00:30 and 01:30 UTC. Without bAdjust no offset is added, but 31 February still rolls over.
TEST(ToCentralEuropeanTime, WinterAndSummerTimeByTheEuropeanRule)
{
    const CetCase cases[] = {
        {{2012, 12, 31, 23, 30, 0}, true, "01-01-2013 00:30:00"},
        {{2013, 7, 15, 22, 30, 0}, true, "16-07-2013 00:30:00"},
        {{2013, 7, 15, 22, 30, 0}, false, "15-07-2013 22:30:00"},
        {{2013, 2, 31, 23, 30, 0}, false, "03-03-2013 23:30:00"},
        // The last Sunday of March 2013 was the 31st, of October the 27th.
        {{2013, 3, 31, 0, 59, 59}, true, "31-03-2013 01:59:59"},
        {{2013, 3, 31, 1, 0, 0}, true, "31-03-2013 03:00:00"},
        {{2013, 3, 30, 2, 0, 0}, true, "30-03-2013 03:00:00"},
        {{2013, 10, 27, 0, 59, 59}, true, "27-10-2013 02:59:59"},
        {{2013, 10, 27, 1, 0, 0}, true, "27-10-2013 02:00:00"},
        {{2024, 3, 31, 1, 0, 0}, true, "31-03-2024 03:00:00"},
        {{2024, 3, 30, 23, 0, 0}, true, "31-03-2024 00:00:00"},
        {{2024, 10, 27, 0, 30, 0}, true, "27-10-2024 02:30:00"},
        {{2024, 10, 27, 1, 30, 0}, true, "27-10-2024 02:30:00"},
    };
    for (const CetCase& c : cases)
        EXPECT_EQ(Text(ToCentralEuropeanTime(c.utc, c.bAdjust)), c.shown) << Text(c.utc) << " " << c.bAdjust;
}

}  // namespace
}  // namespace jizdomat
