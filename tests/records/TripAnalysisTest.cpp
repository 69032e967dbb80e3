/*
 * Checks how one record file becomes a trip: departure and arrival, distance, top speed, fuel and
 * odometer. Most tests build the file's text from sentence helpers, pass it through Analyse, which
 * writes it to a temporary folder and calls AnalyseTrip, and then look at the returned TripRecord.
 * Tests about values carried between trips hand the same RunWorkingState to several calls. The
 * parameterised suites cover bad fixes, captured receiver sentences and talker letters, while two
 * tests call ApplyFix and ApplyCanValues directly.
 */
#include "records/TripAnalysis.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "ReceiverSentences.h"
#include "SkippedFixText.h"
#include "tests/support/RecordLines.h"
#include "tests/support/TempFolder.h"
#include "records/Degrees.h"
#include "records/GpsDistance.h"

namespace jizdomat {
namespace {

using test::Can;
using test::Fix;
using test::Head;
using test::TempFolder;

// Analyses `content` as one trip of a run whose state is `run`; the warnings
// go to `warnings` with the file's folder left out.
TripRecord Analyse(const std::string& content, RunWorkingState& run, bool bAdjustTime = true,
                   std::vector<std::string>* warnings = nullptr)
{
    TempFolder folder;
    TripRecord trip;
    trip.strRecordFile = folder.Write("a.clb", content);
    // The callback returns void because ASSERT_TRUE needs that; a failed assertion leaves only
    // this callback, before the null pointer is used.
    AnalyseTrip(trip, run, bAdjustTime, [&](const SkippedFix& skipped) {
        const std::string warning = test::SkippedFixText(skipped);
        ASSERT_TRUE(warnings) << "unexpected warning: " << warning;
        // Cuts the folder and the separator after it, so that the text starts with "a.clb:" and
        // does not depend on where the temporary folder lies.
        warnings->push_back(warning.substr(folder.Path().string().size() + 1));
    });
    return trip;
}

TripRecord Analyse(const std::string& content, bool bAdjustTime = true, std::vector<std::string>* warnings = nullptr)
{
    // A new state for each call: no engine value or fuel from an earlier trip can influence the
    // result.
    RunWorkingState run;
    return Analyse(content, run, bAdjustTime, warnings);
}

// Every field the analysis fills, as one text.
std::string Filled(const TripRecord& t)
{
    // The record file's path is left out on purpose, since each Analyse call writes into its own
    // folder and two equal trips would otherwise differ.
    std::ostringstream out;
    // Enough digits to tell any two doubles apart, so comparing the texts is an exact comparison.
    out.precision(17);
    out << t.strDepartureDate << ' ' << t.strDepartureTime << ' ' << t.dDepartureLat << ' ' << t.dDepartureLon << " | "
        << t.strArrivalDate << ' ' << t.strArrivalTime << ' ' << t.dArrivalLat << ' ' << t.dArrivalLon << " | fix "
        << t.bHasFix << " gps " << t.dDistanceGps << " speed " << t.dMaxSpeed << " | fuel " << t.dFuelDeparture << ' '
        << t.dFuelArrival << " odometer " << t.dOdometerDeparture << ' ' << t.dOdometerArrival << ' '
        << t.dDistanceOdometer;
    return out.str();
}

TEST(AnalyseTrip, ASingleFixIsDepartureAndArrival)
{
    // 36005 seconds are 10:00:05 UTC, which in July is 12:00:05 in Central European Summer Time.
    // The same fix must fill both ends of the trip, and with no leg the distance stays exactly
    // zero.
    const TripRecord t = Analyse(Fix(3600 * 10 + 5, "150713", 4907.1234, 1342.5678, 10.0));
    EXPECT_TRUE(t.bHasFix);
    EXPECT_EQ(t.strDepartureDate, "15-07-2013");
    EXPECT_EQ(t.strDepartureTime, "12:00:05");
    EXPECT_EQ(t.strArrivalDate, t.strDepartureDate);
    EXPECT_EQ(t.strArrivalTime, t.strDepartureTime);
    EXPECT_DOUBLE_EQ(t.dDepartureLat, NmeaToDegrees(4907.1234));
    EXPECT_DOUBLE_EQ(t.dDepartureLon, NmeaToDegrees(1342.5678));
    EXPECT_EQ(t.dArrivalLat, t.dDepartureLat);
    EXPECT_EQ(t.dArrivalLon, t.dDepartureLon);
    EXPECT_EQ(t.dDistanceGps, 0.0);
    EXPECT_DOUBLE_EQ(t.dMaxSpeed, 18.532);  // 10 knots by the logger's factor
}

TEST(AnalyseTrip, TimesInUtcOrCentralEuropeanTime)
{
    // The two fixes lie on both sides of the summer time rule and both cross midnight. 23:30 UTC
    // on 31 December gains one hour and lands in the next year; 22:30 UTC on 15 July gains two
    // hours and lands on the 16th.
    const std::string file = Fix(23 * 3600 + 1800, "311212") + Fix(22 * 3600 + 1800, "150713");
    const TripRecord cet = Analyse(file, true);
    EXPECT_EQ(cet.strDepartureDate + " " + cet.strDepartureTime, "01-01-2013 00:30:00");
    EXPECT_EQ(cet.strArrivalDate + " " + cet.strArrivalTime, "16-07-2013 00:30:00");
    const TripRecord utc = Analyse(file, false);
    EXPECT_EQ(utc.strDepartureDate + " " + utc.strDepartureTime, "31-12-2012 23:30:00");
    EXPECT_EQ(utc.strArrivalDate + " " + utc.strArrivalTime, "15-07-2013 22:30:00");
}

// Fix after fix, as the analysis applies them: a fix of the same minute as the
// one before it must still get its own time, also where summer time begins.
TEST(ApplyFix, EachFixGetsItsOwnTimeAroundTheChangeOfTime)
{
    struct Step {
        const char* date;
        const char* utc;
        bool bAdjustTime;
        const char* shown;  // date and time as the trip shows them afterwards
    };
    // Summer time began at 01:00 UTC on 31 March 2013, so one second moves the shown time from
    // 01:59:59 to 03:00:00. Later steps keep the minute but change the adjustment flag or the
    // date, so a result kept from the fix before may not be reused for them. The step with .50
    // shows that fractions of a second are cut, not rounded.
    const Step steps[] = {
        {"310313", "005958", true, "31-03-2013 01:59:58"},    {"310313", "005959", true, "31-03-2013 01:59:59"},
        {"310313", "010000", true, "31-03-2013 03:00:00"},    {"310313", "010001", true, "31-03-2013 03:00:01"},
        {"310313", "010059.50", true, "31-03-2013 03:00:59"}, {"310313", "010059", false, "31-03-2013 01:00:59"},
        {"010413", "010059", false, "01-04-2013 01:00:59"},   {"010413", "010159", true, "01-04-2013 03:01:59"},
    };
    // Trip and state live through all steps, because the point is what one fix leaves behind for
    // the next.
    TripRecord trip;
    TripWorkingState state;
    RMC fix;
    fix.Status = FixStatus::Valid;
    for (const Step& step : steps) {
        fix.strDate = step.date;
        fix.strUtcTime = step.utc;
        ApplyFix(trip, fix, state, step.bAdjustTime);
        EXPECT_EQ(trip.strArrivalDate + " " + trip.strArrivalTime, step.shown) << step.utc;
    }
    // Later fixes move only the arrival; the departure stays with the first step.
    EXPECT_EQ(trip.strDepartureDate + " " + trip.strDepartureTime, "31-03-2013 01:59:58");
}

TEST(AnalyseTrip, LegsLongerThanOneKilometreCountNothing)
{
    // 0.5394 minutes of latitude is just under 1 km, 0.5450 just over.
    const double a = 4910.0, b = a + 0.5394, c = b + 0.5450, d = c + 0.0100;
    // The middle leg from b to c is the one over the limit. It adds nothing to the distance, but
    // the position still moves on to c, so the last leg is measured from c and not from b.
    const TripRecord t = Analyse(Fix(0, "140524", a, 1636.0) + Fix(1, "140524", b, 1636.0) +
                                 Fix(2, "140524", c, 1636.0) + Fix(3, "140524", d, 1636.0));
    const double lon = NmeaToDegrees(1636.0);
    const double first = GpsDistance(NmeaToDegrees(b), lon, NmeaToDegrees(a), lon);
    const double last = GpsDistance(NmeaToDegrees(d), lon, NmeaToDegrees(c), lon);
    // Guards the test's own numbers: if the first leg were not below the limit and the middle one
    // above it, the sum below would prove nothing.
    ASSERT_LT(first, 1.0);
    ASSERT_GT(GpsDistance(NmeaToDegrees(c), lon, NmeaToDegrees(b), lon), 1.01);
    EXPECT_DOUBLE_EQ(t.dDistanceGps, first + last);
    EXPECT_DOUBLE_EQ(t.dArrivalLat, NmeaToDegrees(d));
}

TEST(AnalyseTrip, AJitteringParkedCarAddsAlmostNothing)
{
    std::string file;
    // The latitude changes with every fix, so no leg has length zero. A step is at most 0.0001
    // minutes of latitude and 0.0002 of longitude, roughly 0.3 m at this place.
    for (int i = 0; i < 200; ++i)
        file += Fix(i, "140524", 4913.3216 - (i % 2) * 0.0001, 1631.5190 + (i % 3) * 0.0001);
    const TripRecord t = Analyse(file);
    EXPECT_FALSE(std::isnan(t.dDistanceGps));
    // Distances are in kilometres: 200 fixes at half a metre each allow 0.1 km in total.
    EXPECT_LT(t.dDistanceGps, 200 * 0.0005);  // well under a metre a fix
}

// Each source wins once, and the sentence order is swapped too, so neither the last value nor one
// fixed source can pass. 10 knots become 18.532 km/h, which loses to 25 and beats 12.
TEST(AnalyseTrip, SpeedIsTheHigherOfFixesAndCanValues)
{
    EXPECT_DOUBLE_EQ(Analyse(Fix(0, "140524", 4910, 1636, 10.0) + Can("S25")).dMaxSpeed, 25.0);
    EXPECT_DOUBLE_EQ(Analyse(Can("S12") + Fix(0, "140524", 4910, 1636, 10.0)).dMaxSpeed, 18.532);
}

TEST(AnalyseTrip, OdometerFromTheFirstPositiveAndTheLastReading)
{
    // The leading zero is no departure reading, so the trip starts at 12345 and covers 5.
    const TripRecord t = Analyse(Can("T0") + Can("T12345") + Can("T12350"));
    EXPECT_EQ(t.dOdometerDeparture, 12345);
    EXPECT_EQ(t.dOdometerArrival, 12350);
    EXPECT_EQ(t.dDistanceOdometer, 5);
    // Arrival has no such filter: a final zero is taken as it is, and the difference goes negative
    // instead of being held at zero.
    const TripRecord zero = Analyse(Can("T12345") + Can("T0"));
    EXPECT_EQ(zero.dOdometerArrival, 0);
    EXPECT_EQ(zero.dDistanceOdometer, -12345);
}

TEST(AnalyseTrip, FuelOnlyWhileTheEngineValueIsAboveZero)
{
    RunWorkingState run;
    // Step by step: L30 comes before any engine value and L31 with a value of 0, so neither
    // counts. R800 makes L40 the departure. L0 then stands for 40. After R-5 neither L20 nor the
    // lone L38.5 counts. In the last sentence R1 takes effect before its own L0, which again reads
    // as 40.
    const TripRecord t = Analyse(
        Can("L30") + Can("R0,L31") + Can("R800,L40") + Can("L0") + Can("R-5,L20") + Can("L38.5") + Can("R1,L0"), run);
    EXPECT_EQ(t.dFuelDeparture, 40);
    EXPECT_EQ(t.dFuelArrival, 40);  // the L of 0 took the last positive reading
    EXPECT_EQ(run.dLastR, 1);
    // The readings that did not count, 31, 20 and 38.5, must not get in here either, or a later
    // zero would be replaced by one of them.
    EXPECT_EQ(run.dLastPositiveFuel, 40);
    EXPECT_EQ(Analyse(Can("R5,L0") + Can("L0")).dFuelDeparture, 0);  // none yet in the run
}

TEST(AnalyseTrip, TheRunCarriesEngineValueAndFuelFromTripToTrip)
{
    RunWorkingState run;
    // Leaves an engine value of 700 and a last positive fuel of 41.5 for the next trip.
    Analyse(Can("R700,L41.5"), run);
    // The carried 700 lets the very first L0 count, and it reads as the carried 41.5. L39 becomes
    // the arrival, and after R0 the L10 is ignored.
    const TripRecord second = Analyse(Can("L0") + Can("L39") + Can("R0") + Can("L10"), run);
    EXPECT_EQ(second.dFuelDeparture, 41.5);
    EXPECT_EQ(second.dFuelArrival, 39);
    RunWorkingState stopped;
    // Here the first trip ends with R0, so the next one starts with the engine value at zero and
    // its L39 does not count.
    Analyse(Can("R700,L41.5") + Can("R0"), stopped);
    EXPECT_EQ(Analyse(Can("L39"), stopped).dFuelDeparture, 0);
}

TEST(AnalyseTrip, AFileWithoutParameterSentencesLeavesFuelAndOdometerAtZero)
{
    const TripRecord t = Analyse(Fix(0, "140524") + Fix(1, "140524"));
    EXPECT_EQ(t.dFuelDeparture, 0);
    EXPECT_EQ(t.dFuelArrival, 0);
    EXPECT_EQ(t.dOdometerDeparture, 0);
    EXPECT_EQ(t.dDistanceOdometer, 0);
}

TEST(AnalyseTrip, OnlyValidFixesCountButEveryParameterSentenceDoes)
{
    // The fix with status V comes first and is fast, so counting it would show in both the
    // departure time and the speed. The valid one at 00:00:05 UTC is 02:00:05 in May.
    const TripRecord t = Analyse(Fix(0, "140524", 4910, 1636, 50.0, "V") + Fix(5, "140524") + Can("T7"));
    EXPECT_EQ(t.strDepartureTime, "02:00:05");
    EXPECT_EQ(t.dMaxSpeed, 0.0);
    EXPECT_EQ(t.dOdometerArrival, 7);
}

TEST(AnalyseTrip, AnEntryWhoseSentenceIsNotRmcIsPassedOver)
{
    // "$GPRMCX" only begins like an RMC sentence. The entry is dropped together with the
    // parameters on its line: had T99 been read, the departure odometer would be 99 and not 5.
    const TripRecord t = Analyse(Head("$GPRMCX,1 $PCAN,C,GET,T99,*") + Can("T5"));
    EXPECT_EQ(t.dOdometerDeparture, 5);
}

TEST(AnalyseTrip, AFileThatCannotBeOpenedLeavesTheTrip)
{
    TripRecord trip;
    trip.strRecordFile = "/nonexistent/a.clb";
    // A value set by the caller, which the failed analysis must not reset.
    trip.nSortKey = 42;
    RunWorkingState run;
    AnalyseTrip(trip, run, true, [](const SkippedFix& skipped) { ADD_FAILURE() << test::SkippedFixText(skipped); });
    EXPECT_EQ(trip.nSortKey, 42);
    // "?" is what the date holds as long as no fix has been applied. A missing file is also not
    // reported through the callback, which would fail the test.
    EXPECT_EQ(trip.strDepartureDate, "?");
    EXPECT_FALSE(trip.bHasFix);
}

// A fix of status A whose date or time is no date, put first, in the middle or
// last among three good fixes: the trip comes out as without it, and one
// warning names its line.
struct BadFixCase {
    const char* name;
    std::string entry;  // the bad fix's head line
    const char* shown;  // its date and time as the record file holds them
    const char* reason;
    bool bNeedsEarlierFix;  // a decode failure: only a fix before it leaves status A in force
};

// GoogleTest finds this overload by its name and prints the case with it; otherwise it would dump
// the raw bytes of the struct.
void PrintTo(const BadFixCase& c, std::ostream* os)
{
    *os << c.name;
}

// Far from the drive and fast, so that applying it would show everywhere.
std::string BadFix(const std::string& time, const std::string& date)
{
    // Status A makes it count as valid, so only its date or time can keep it out. 99 knots would
    // be about 183 km/h, far above the 10 to 12 knots of the good fixes.
    return Head(test::Rmc(time, "A", "3751.6500", "14507.3600", "99.0", date));
}

// Day 0 and month 13 have the full six digits, so they fail on range and not on length. The leap
// second's own sentence says V, yet a warning is expected, because the status A of the fix before
// it still holds.
const BadFixCase kBadFixes[] = {
    {"empty date (cold start)", BadFix("081403.000", ""), R"(date "" and time "081403.000")", "TooShort", false},
    {"short date", BadFix("081403.000", "1405"), R"(date "1405" and time "081403.000")", "TooShort", false},
    {"short time", BadFix("0814", "140524"), R"(date "140524" and time "0814")", "TooShort", false},
    {"day 0", BadFix("081403.000", "000524"), R"(date "000524" and time "081403.000")", "OutOfRange", false},
    {"month 13", BadFix("081403.000", "141324"), R"(date "141324" and time "081403.000")", "OutOfRange", false},
    // The decoder takes the new time text and keeps the rest of the fix before.
    {"hour 25", BadFix("250000.000", "140524"), R"(date "140524" and time "250000.000")", "OutOfRange", true},
    {"leap second", Head(test::Rmc("235960", "V", "1", "1", "1", "140524")), R"(date "140524" and time "235960")",
     "OutOfRange", true},
};

class BadFixTest : public ::testing::TestWithParam<BadFixCase> { };

// The bad entry is put in each possible place in turn, and both the trip and the warning are
// checked there.
TEST_P(BadFixTest, IsSkippedWithAWarningWhereverItStands)
{
    const BadFixCase& c = GetParam();
    const std::string good[] = {Fix(600, "140524", 4910.0, 1636.0, 10.0), Fix(601, "140524", 4910.01, 1636.0, 12.0),
                                Fix(602, "140524", 4910.02, 1636.0, 11.0)};
    const std::string can = test::Can("R800,T1000,L40");
    // The reference trip has no warning list, so a warning about one of the good fixes fails the
    // test.
    const TripRecord without = Analyse(good[0] + can + good[1] + good[2]);
    // Position 0 is before the first good fix and 3 after the last. Cases that need an earlier fix
    // start at 1.
    for (std::size_t at = c.bNeedsEarlierFix ? 1 : 0; at <= 3; ++at) {
        SCOPED_TRACE(at);
        std::string file;
        for (std::size_t i = 0; i < 3; ++i) {
            if (i == at)
                file += c.entry;
            file += good[i] + (i == 0 ? can : "");
        }
        // The loop inserts only in front of a good fix, so the place after the last one is handled
        // here.
        if (at == 3)
            file += c.entry;
        std::vector<std::string> warnings;
        const TripRecord with = Analyse(file, true, &warnings);
        // Includes the distance, so the leg after the bad entry must still start from the last
        // good fix.
        EXPECT_EQ(Filled(with), Filled(without));
        const int line = static_cast<int>(at) + 1 + (at >= 1 ? 1 : 0);  // the CAN line follows the first fix
        EXPECT_EQ(warnings,
                  std::vector<std::string>{"a.clb:" + std::to_string(line) + ": " + c.shown + " " + c.reason});
    }
}

// GoogleTest accepts only letters, digits and underscores in these names, and they must be unique
// within the suite. "day 0" becomes "day_0".
INSTANTIATE_TEST_SUITE_P(Kinds, BadFixTest, ::testing::ValuesIn(kBadFixes), [](const auto& info) {
    std::string name = info.param.name;
    // The cast below is needed because isalnum is undefined for a negative char.
    for (char& ch : name)
        ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
});

// Real receivers' sentences, one head line each: every GNSS talker gives its
// fix, south and west come out negative.
struct ReceiverCase {
    const char* name;
    std::string line;
    bool bHasFix;
    double dLat, dLon;  // signed decimal degrees
    const char* utc;    // "DD-MM-YYYY HH:MM:SS"
};

// Keeps GoogleTest's messages to the case name, as for the bad fixes.
void PrintTo(const ReceiverCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReceiverSentenceTest : public ::testing::TestWithParam<ReceiverCase> { };

TEST_P(ReceiverSentenceTest, GivesItsFix)
{
    // The line must not be empty, since its first character decides whether it already is a head
    // line. Times are left in UTC, so the expected texts match the sentences directly.
    const ReceiverCase& c = GetParam();
    // A bare sentence goes into a head line as the logger writes it.
    const TripRecord t = Analyse(c.line.front() == 'I' ? c.line + "\n" : Head(c.line), false);
    EXPECT_EQ(t.bHasFix, c.bHasFix);
    EXPECT_DOUBLE_EQ(t.dDepartureLat, c.dLat);
    EXPECT_DOUBLE_EQ(t.dDepartureLon, c.dLon);
    EXPECT_EQ(t.strDepartureDate + " " + t.strDepartureTime, c.utc);
}

// Rows without a fix expect zero coordinates and "? ?", the untouched date and time joined by a
// space. West and south rows negate the converted angle, not the raw degrees-and-minutes number.
// The year 2098 shows that two-digit years count from 2000. The names are already valid for
// GoogleTest and need no replacing.
INSTANTIATE_TEST_SUITE_P(
    Captures, ReceiverSentenceTest,
    ::testing::Values(ReceiverCase{"GN_BU353_GLONASS", test::kBu353Glonass, true, NmeaToDegrees(5541.1938),
                                   NmeaToDegrees(3737.2875), "26-05-2014 08:14:03"},
                      ReceiverCase{"GN_lost_fix", test::kBu353LostFix, false, 0, 0, "? ?"},
                      ReceiverCase{"GA_modem", test::kModemGalileo, true, NmeaToDegrees(2239.372067),
                                   NmeaToDegrees(11402.653048), "28-04-2025 07:16:34"},
                      ReceiverCase{"GB_modem", test::kModemBeiDou, true, NmeaToDegrees(2239.372067),
                                   NmeaToDegrees(11402.653048), "28-04-2025 07:16:34"},
                      ReceiverCase{"GP_west_Trimble", test::kTrimbleWestGp, true, NmeaToDegrees(4134.49821229),
                                   -NmeaToDegrees(9345.03351845), "18-03-2020 13:28:20"},
                      ReceiverCase{"GN_west_Trimble", test::kTrimbleWestGn, true, NmeaToDegrees(4134.49941239),
                                   -NmeaToDegrees(9345.03495785), "18-03-2020 13:28:27"},
                      ReceiverCase{"GP_south_Melbourne", test::kMelbourneSouth, true, -NmeaToDegrees(3751.65),
                                   NmeaToDegrees(14507.36), "13-09-2098 08:18:36"},
                      ReceiverCase{"GP_cold_start_Quectel", test::kQuectelColdStart, false, 0, 0, "? ?"},
                      ReceiverCase{"GP_logger", test::kLoggerLine, true, NmeaToDegrees(4910.4021),
                                   NmeaToDegrees(1631.9925), "14-05-2024 06:20:04"}),
    [](const auto& info) { return std::string(info.param.name); });

// The talker is the two letters after "$": only the GNSS ones carry a fix, and
// the first RMC sentence of the entry counts.
struct TalkerCase {
    const char* name;
    std::string entry;
    bool bHasFix;
};

void PrintTo(const TalkerCase& c, std::ostream* os)
{
    *os << c.name;
}

// Only the talker and the latitude vary; the latitude is there to tell two sentences on one line
// apart.
std::string TalkerFix(const std::string& talker, const std::string& lat = "4910.0000")
{
    return test::TalkerRmc(talker, "120000", "A", lat, "N", "01636.0000", "E", "0.0", "140524");
}

class TalkerTest : public ::testing::TestWithParam<TalkerCase> { };

TEST_P(TalkerTest, DecidesWhetherTheEntryHoldsAFix)
{
    const TalkerCase& c = GetParam();
    const TripRecord t = Analyse(c.entry);
    EXPECT_EQ(t.bHasFix, c.bHasFix);
    // Without a fix there is no position to compare, so the flag alone decides.
    if (c.bHasFix) {
        EXPECT_DOUBLE_EQ(t.dDepartureLat, NmeaToDegrees(4910.0));
    }
}

// In the entry with two sentences the second has latitude 3751, so taking it instead of the first
// fails the latitude check. In the last entry a GGA sentence stands first and must not stop the
// search for the RMC one.
INSTANTIATE_TEST_SUITE_P(
    Talkers, TalkerTest,
    ::testing::Values(TalkerCase{"GP", Head(TalkerFix("GP")), true}, TalkerCase{"GN", Head(TalkerFix("GN")), true},
                      TalkerCase{"GL", Head(TalkerFix("GL")), true}, TalkerCase{"GA", Head(TalkerFix("GA")), true},
                      TalkerCase{"GB", Head(TalkerFix("GB")), true}, TalkerCase{"BD", Head(TalkerFix("BD")), true},
                      TalkerCase{"GQ", Head(TalkerFix("GQ")), true}, TalkerCase{"GI", Head(TalkerFix("GI")), true},
                      TalkerCase{"other_talker_IN", Head(TalkerFix("IN")), false},
                      TalkerCase{"lower_case_gn", Head(TalkerFix("gn")), false},
                      TalkerCase{"proprietary_PG", Head(TalkerFix("PG")), false},
                      TalkerCase{"GNRMCX_is_passed_over", Head("$GNRMCX,1 $PCAN,C,GET,T99,*"), false},
                      TalkerCase{"first_of_two_counts", Head(TalkerFix("GN") + " " + TalkerFix("GP", "3751.0000")),
                                 true},
                      TalkerCase{"not_an_RMC_before_it", Head("$GNGGA,1,2 " + TalkerFix("GA")), true}),
    [](const auto& info) { return std::string(info.param.name); });

// Only a hemisphere field of exactly "S" or "W" negates its angle.
TEST(AnalyseTrip, SouthAndWestAreNegative)
{
    struct Hemispheres {
        const char* north;
        const char* east;
        double dLatSign, dLonSign;
    };
    // The second half holds near misses that must leave the angle positive: lower case, empty
    // fields, the two letters swapped, a doubled letter and a trailing space.
    const Hemispheres cases[] = {{"N", "E", 1, 1}, {"S", "E", -1, 1}, {"N", "W", 1, -1}, {"S", "W", -1, -1},
                                 {"s", "w", 1, 1}, {"", "", 1, 1},    {"W", "S", 1, 1},  {"SS", "W ", 1, 1}};
    for (const Hemispheres& h : cases) {
        SCOPED_TRACE(std::string(h.north) + "/" + h.east);
        const auto fix = [&](int second, const char* lat) {
            // Adding 10 keeps the seconds at two digits, so the times are 120010 and 120011.
            return Head(test::TalkerRmc("GP", "1200" + std::to_string(10 + second), "A", lat, h.north, "01636.0000",
                                        h.east, "0.0", "140524"));
        };
        // The fixes are 0.01 minutes of latitude apart, about 18 m, which is well below the one
        // kilometre limit for a leg.
        const TripRecord t = Analyse(fix(0, "3436.0000") + fix(1, "3436.0100"));
        EXPECT_DOUBLE_EQ(t.dDepartureLat, h.dLatSign * NmeaToDegrees(3436.0));
        EXPECT_DOUBLE_EQ(t.dArrivalLat, h.dLatSign * NmeaToDegrees(3436.01));
        EXPECT_DOUBLE_EQ(t.dDepartureLon, h.dLonSign * NmeaToDegrees(1636.0));
        // The distance must be the one between the signed positions, so the sign has to be applied
        // before the leg is measured.
        EXPECT_DOUBLE_EQ(t.dDistanceGps, GpsDistance(t.dArrivalLat, t.dArrivalLon, t.dDepartureLat, t.dDepartureLon));
        EXPECT_GT(t.dDistanceGps, 0.01);
    }
}

TEST(ApplyCanValues, NothingPresentChangesNothing)
{
    TripRecord trip;
    // Engine value 5 and last positive fuel 7. With the engine value above zero, an absent fuel
    // wrongly taken as a reading of 0 would turn into a departure fuel of 7, and an absent engine
    // value taken as 0 would overwrite the 5.
    RunWorkingState run{5, 7};
    ApplyCanValues(trip, CanValues{}, run);
    EXPECT_EQ(run.dLastR, 5);
    EXPECT_EQ(run.dLastPositiveFuel, 7);
    EXPECT_EQ(trip.dFuelDeparture, 0);
}

}  // namespace
}  // namespace jizdomat
