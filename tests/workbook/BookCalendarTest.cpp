// The trip book's calendar and the readings of its cells, as tables: serial
// dates in both date systems (xlrd's figures), number format codes that show
// a date, texts that read as a number, the length of a month.
#include "tripbook/BookCalendar.h"
#include "tripbook/TripCells.h"
#include "xls/DateCells.h"

#include <gtest/gtest.h>

namespace jizdomat::test {
namespace {

using namespace std::chrono;

// The 1900 system counts a 29 February 1900 that no calendar has, as serial 60. That serial gives
// no date, and from 61 on the count runs one day ahead of the real days. The 1904 system starts at
// 0, and the same day has a serial lower by 1462: 46090 and 44628 are both 9 March 2026.
TEST(BookCalendarTest, SerialDatesInBothDateSystems)
{
    // The last two cases cannot be turned into an integer day number, so they have to be refused
    // while still doubles.
    const struct {
        double serial;
        bool from1904;
        std::optional<year_month_day> date;
    } cases[] = {
        {1, false, 1900y / January / 1},
        {59, false, 1900y / February / 28},
        {60, false, std::nullopt},  // the 29 February 1900 that never was
        {61, false, 1900y / March / 1},
        {46090.75, false, 2026y / March / 9},
        {2958465, false, 9999y / December / 31},
        {2958466, false, std::nullopt},
        {0.5, false, std::nullopt},
        {0, true, 1904y / January / 1},
        {44628.25, true, 2026y / March / 9},
        {-1, true, std::nullopt},
        {1e308, true, std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), false, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DateFromSerial(c.serial, c.from1904), c.date) << c.serial << (c.from1904 ? " (1904)" : " (1900)");
    // The fraction is the part of the day gone by: 0.75 of 24 hours is 18:00.
    EXPECT_EQ(TimeOfDayFromSerial(46090.75), hours{18});
}

TEST(BookCalendarTest, TextDatesTimesAndMonths)
{
    EXPECT_EQ(DateFromText("29-02-2024"), 2024y / February / 29);
    // Refused are days the month lacks (2026 is no leap year), a missing digit, a two-digit year,
    // a letter and day 0.
    for (const char* text : {"29-02-2026", "31-04-2026", "1-03-2026", "01-03-26", "0a-03-2026", "00-01-2026"})
        EXPECT_FALSE(DateFromText(text)) << text;
    EXPECT_EQ(DateText(2026y / March / 9), "09-03-2026");
    EXPECT_EQ(TimeOfDayFromText("08:05:09"), hours{8} + minutes{5} + seconds{9});
    EXPECT_EQ(TimeOfDayFromText("17:30"), hours{17} + minutes{30});
    EXPECT_FALSE(TimeOfDayFromText("24:00"));
    // 1900 and 2000 show the century rule: only a century year divisible by 400 has a 29 February.
    const int days[][3] = {{2024, 2, 29}, {2026, 2, 28}, {1900, 2, 28}, {2000, 2, 29}, {2026, 4, 30}, {2026, 12, 31}};
    for (const auto& [year, month, count] : days)
        EXPECT_EQ(DaysInMonth(year, month), count) << year << "-" << month;
}

TEST(BookCalendarTest, FormatCodesThatShowADate)
{
    // An m means a month here, but minutes beside h or s, which is why "hh:mm" and "mm:ss" are in
    // the refused list below.
    for (const char* code : {"D.M.YYYY", "dd/mm/yy", "mmm-yy", "mmmm", "[$-405]d\\. mmmm\\ yyyy", "yyyy-mm-dd hh:mm"})
        EXPECT_TRUE(IsDateFormatCode(code)) << code;
    // The d in [Red] and in the quoted "dní" is no day: text in brackets or quotes must not count.
    for (const char* code : {"General", "0.00", "#,##0\\ \"Kč\"", "hh:mm", "mm:ss", "[h]:mm:ss", "[Red]0", "0\" dní\""})
        EXPECT_FALSE(IsDateFormatCode(code)) << code;
}

TEST(BookCalendarTest, TextsThatReadAsANumber)
{
    // A comma or a point may part the decimals, and outer spaces are dropped, but a space inside
    // is refused. strtod alone would take "1e5", "inf" and "nan", so a reading built on it needs a
    // check of its own.
    const struct {
        const char* text;
        std::optional<double> number;
    } cases[] = {
        {"12,5", 12.5}, {"12.5", 12.5}, {" 15 ", 15}, {"-3,25", -3.25}, {",5", 0.5},
        {"abc", {}},    {"1e5", {}},    {"inf", {}},  {"nan", {}},      {"1,2,3", {}},
        {"1 000", {}},  {"12 km", {}},  {"", {}},     {"-", {}},        {"5-", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumberFromText(c.text), c.number) << "'" << c.text << "'";
}

}  // namespace
}  // namespace jizdomat::test
