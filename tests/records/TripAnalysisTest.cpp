#include "records/TripAnalysis.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "tests/support/RecordLines.h"
#include "tests/support/TempFolder.h"
#include "records/Degrees.h"
#include "records/GpsDistance.h"
#include "records/RunError.h"

namespace jizdomat {
namespace {

using test::Can;
using test::Fix;
using test::Head;
using test::TempFolder;

// Analyses `content` as one trip of a run whose state is `run`.
TripRecord Analyse(const std::string& content, RunWorkingState& run, bool bAdjustTime = true)
{
    TempFolder folder;
    TripRecord trip;
    trip.strRecordFile = folder.Write("a.clb", content);
    AnalyseTrip(trip, run, bAdjustTime);
    return trip;
}

TripRecord Analyse(const std::string& content, bool bAdjustTime = true)
{
    RunWorkingState run;
    return Analyse(content, run, bAdjustTime);
}

TEST(AnalyseTrip, ASingleFixIsDepartureAndArrival)
{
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
    const Step steps[] = {
        {"310313", "005958", true, "31-03-2013 01:59:58"},
        {"310313", "005959", true, "31-03-2013 01:59:59"},
        {"310313", "010000", true, "31-03-2013 03:00:00"},
        {"310313", "010001", true, "31-03-2013 03:00:01"},
        {"310313", "010059.50", true, "31-03-2013 03:00:59"},
        {"310313", "010059", false, "31-03-2013 01:00:59"},
        {"010413", "010059", false, "01-04-2013 01:00:59"},
        {"010413", "010159", true, "01-04-2013 03:01:59"},
    };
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
    EXPECT_EQ(trip.strDepartureDate + " " + trip.strDepartureTime, "31-03-2013 01:59:58");
}

TEST(AnalyseTrip, LegsLongerThanOneKilometreCountNothing)
{
    // 0.5394 minutes of latitude is just under 1 km, 0.5450 just over.
    const double a = 4910.0, b = a + 0.5394, c = b + 0.5450, d = c + 0.0100;
    const TripRecord t = Analyse(Fix(0, "140524", a, 1636.0) + Fix(1, "140524", b, 1636.0) +
                                 Fix(2, "140524", c, 1636.0) + Fix(3, "140524", d, 1636.0));
    const double lon = NmeaToDegrees(1636.0);
    const double first = GpsDistance(NmeaToDegrees(b), lon, NmeaToDegrees(a), lon);
    const double last = GpsDistance(NmeaToDegrees(d), lon, NmeaToDegrees(c), lon);
    ASSERT_LT(first, 1.0);
    ASSERT_GT(GpsDistance(NmeaToDegrees(c), lon, NmeaToDegrees(b), lon), 1.01);
    EXPECT_DOUBLE_EQ(t.dDistanceGps, first + last);
    EXPECT_DOUBLE_EQ(t.dArrivalLat, NmeaToDegrees(d));
}

TEST(AnalyseTrip, AJitteringParkedCarAddsAlmostNothing)
{
    std::string file;
    for (int i = 0; i < 200; ++i)
        file += Fix(i, "140524", 4913.3216 - (i % 2) * 0.0001, 1631.5190 + (i % 3) * 0.0001);
    const TripRecord t = Analyse(file);
    EXPECT_FALSE(std::isnan(t.dDistanceGps));
    EXPECT_LT(t.dDistanceGps, 200 * 0.0005);  // well under a metre a fix
}

TEST(AnalyseTrip, SpeedIsTheHigherOfFixesAndCanValues)
{
    EXPECT_DOUBLE_EQ(Analyse(Fix(0, "140524", 4910, 1636, 10.0) + Can("S25")).dMaxSpeed, 25.0);
    EXPECT_DOUBLE_EQ(Analyse(Can("S12") + Fix(0, "140524", 4910, 1636, 10.0)).dMaxSpeed, 18.532);
}

TEST(AnalyseTrip, OdometerFromTheFirstPositiveAndTheLastReading)
{
    const TripRecord t = Analyse(Can("T0") + Can("T12345") + Can("T12350"));
    EXPECT_EQ(t.dOdometerDeparture, 12345);
    EXPECT_EQ(t.dOdometerArrival, 12350);
    EXPECT_EQ(t.dDistanceOdometer, 5);
    const TripRecord zero = Analyse(Can("T12345") + Can("T0"));
    EXPECT_EQ(zero.dOdometerArrival, 0);
    EXPECT_EQ(zero.dDistanceOdometer, -12345);
}

TEST(AnalyseTrip, FuelOnlyWhileTheEngineValueIsAboveZero)
{
    RunWorkingState run;
    const TripRecord t = Analyse(Can("L30") + Can("R0,L31") + Can("R800,L40") + Can("L0") + Can("R-5,L20") +
                                     Can("L38.5") + Can("R1,L0"),
                                 run);
    EXPECT_EQ(t.dFuelDeparture, 40);
    EXPECT_EQ(t.dFuelArrival, 40);  // the L of 0 took the last positive reading
    EXPECT_EQ(run.dLastR, 1);
    EXPECT_EQ(run.dLastPositiveFuel, 40);
    EXPECT_EQ(Analyse(Can("R5,L0") + Can("L0")).dFuelDeparture, 0);  // none yet in the run
}

TEST(AnalyseTrip, TheRunCarriesEngineValueAndFuelFromTripToTrip)
{
    RunWorkingState run;
    Analyse(Can("R700,L41.5"), run);
    const TripRecord second = Analyse(Can("L0") + Can("L39") + Can("R0") + Can("L10"), run);
    EXPECT_EQ(second.dFuelDeparture, 41.5);
    EXPECT_EQ(second.dFuelArrival, 39);
    RunWorkingState stopped;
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
    const TripRecord t = Analyse(Fix(0, "140524", 4910, 1636, 50.0, "V") + Fix(5, "140524") + Can("T7"));
    EXPECT_EQ(t.strDepartureTime, "02:00:05");
    EXPECT_EQ(t.dMaxSpeed, 0.0);
    EXPECT_EQ(t.dOdometerArrival, 7);
}

TEST(AnalyseTrip, AnEntryWhoseSentenceIsNotRmcIsPassedOver)
{
    const TripRecord t = Analyse(Head("$GPRMCX,1 $PCAN,C,GET,T99,*") + Can("T5"));
    EXPECT_EQ(t.dOdometerDeparture, 5);
}

TEST(AnalyseTrip, AFileThatCannotBeOpenedLeavesTheTrip)
{
    TripRecord trip;
    trip.strRecordFile = "/nonexistent/a.clb";
    trip.nSortKey = 42;
    RunWorkingState run;
    AnalyseTrip(trip, run, true);
    EXPECT_EQ(trip.nSortKey, 42);
    EXPECT_EQ(trip.strDepartureDate, "?");
    EXPECT_FALSE(trip.bHasFix);
}

struct ErrorCase {
    const char* name;
    std::string content;
    const char* where;  // ":line: kind"
};

// Test names show the case, not its bytes.
void PrintTo(const ErrorCase& c, std::ostream* os)
{
    *os << c.name;
}

class AnalyseTripErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(AnalyseTripErrorTest, EndsTheRunNamingFileAndLine)
{
    const ErrorCase& c = GetParam();
    TempFolder folder;
    TripRecord trip;
    trip.strRecordFile = folder.Write("bad.clb", c.content);
    RunWorkingState run;
    try {
        AnalyseTrip(trip, run, true);
        ADD_FAILURE() << c.name << ": no error";
    } catch (const RunError& e) {
        EXPECT_EQ(std::string(e.what()).rfind(trip.strRecordFile + c.where, 0), 0u) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fixes, AnalyseTripErrorTest,
    ::testing::Values(
        ErrorCase{"day 0", Fix(0, "140524") + "continuation\n" + Fix(0, "000113"), ":3: unspecified failure"},
        ErrorCase{"short date", Fix(0, "140524") + Head(test::Rmc("120000", "A", "1", "1", "1", "1401")),
                  ":2: invalid argument"},
        ErrorCase{"short time", Head(test::Rmc("1200", "A", "1", "1", "1", "140524")), ":1: invalid argument"},
        // The decoder keeps the new time text and the earlier status "A".
        ErrorCase{"leap second after a valid fix",
                  Fix(0, "140524") + Head(test::Rmc("235960", "V", "1", "1", "1", "140524")),
                  ":2: unspecified failure"},
        ErrorCase{"second 60 in the minute of the fix before",
                  Fix(0, "140524") + Head(test::Rmc("000060", "V", "1", "1", "1", "140524")),
                  ":2: unspecified failure"}),
    test::NameFromTable());

TEST(ApplyCanValues, NothingPresentChangesNothing)
{
    TripRecord trip;
    RunWorkingState run{5, 7};
    ApplyCanValues(trip, CanValues{}, run);
    EXPECT_EQ(run.dLastR, 5);
    EXPECT_EQ(run.dLastPositiveFuel, 7);
    EXPECT_EQ(trip.dFuelDeparture, 0);
}

}  // namespace
}  // namespace jizdomat
