/*
 * Checks that analysing a list of trips in one call, on several threads, gives the host the same
 * messages in the same order as analysing them one by one. The reference comes from a plain loop
 * over AnalyseTrip that shares one RunWorkingState, since fuel values can carry over from one trip
 * to the next. Both sides are turned into text lines and compared whole. A second test throws from
 * the host's begin callback and expects the run to end there.
 */
#include "records/RunAnalysis.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "SkippedFixText.h"
#include "tests/support/RecordLines.h"
#include "tests/support/TempFolder.h"

namespace jizdomat {
namespace {

using test::Can;
using test::Fix;
using test::TempFolder;

// What the host hears, one line per call, with every field the analysis fills.
std::string Told(const std::string& what, const TripRecord& t)
{
    std::ostringstream out;
    // 17 significant digits tell any two different doubles apart, so equal text means equal values
    // and not merely close ones.
    out.precision(17);
    out << what << ' ' << t.strRecordFile << ' ' << t.strDepartureDate << ' ' << t.strDepartureTime << ' '
        << t.dDepartureLat << ' ' << t.dDepartureLon << ' ' << t.strArrivalDate << ' ' << t.strArrivalTime << ' '
        << t.dArrivalLat << ' ' << t.dArrivalLon << ' ' << t.bHasFix << ' ' << t.dDistanceGps << ' ' << t.dMaxSpeed
        << ' ' << t.dFuelDeparture << ' ' << t.dFuelArrival << ' ' << t.dOdometerDeparture << ' ' << t.dOdometerArrival
        << ' ' << t.dDistanceOdometer;
    return out.str();
}

// Trips whose fuel depends on the trips before them and trips whose does not,
// in every order: fuel read before the trip's first engine value, a reading
// of zero before its first positive one, no parameters at all, a fix skipped
// with a warning, and a file that is gone.
TripList MixedRun(TempFolder& folder)
{
    // The order matters, because each file starts with the engine value and fuel left by the one
    // before. For example, R-5 near the end leaves a value not above zero, so the L7.0 that opens
    // the next file must not count.
    const std::vector<std::string> contents = {
        test::Drive("140524", 8 * 3600),
        Fix(9 * 3600, "140524") + Can("L33.5") + Can("R0") + Can("L31.0"),  // fuel before the engine value
        Fix(10 * 3600, "140524") + Can("R900,L0") + Can("R900,L29.5"),      // zero before a positive level
        test::Drive("140524", 11 * 3600, 5),
        Fix(12 * 3600, "140524") + Fix(12 * 3600 + 1, "000524") + Fix(12 * 3600 + 2, "140524"),
        "",                                                       // sets neither value
        Fix(13 * 3600, "140524") + Can("L0") + Can("R900,L5.0"),  // reads both carried on
        Fix(14 * 3600, "140524") + Can("R-5,L12.0") + Can("L0"),
        Can("L7.0") + test::Drive("150524", 8 * 3600, 3),
        test::Drive("150524", 9 * 3600, 4),
    };
    TripList trips;
    for (std::size_t i = 0; i < contents.size(); ++i) {
        TripRecord trip;
        trip.strRecordFile = folder.Write("t" + std::to_string(i) + ".clb", contents[i]);
        trips.push_back(trip);
    }
    // The copy is taken before any analysis, so it carries no results, and only its path is
    // replaced.
    trips.push_back(trips.front());
    trips.back().strRecordFile = folder.Path().string() + "/gone.clb";
    return trips;
}

TEST(AnalyseRun, TellsWhatAnalysingOneTripAfterTheOtherTells)
{
    TempFolder folder;
    const TripList run = MixedRun(folder);
    // Every prefix is tried, from the empty list to all 11 trips, so each trip is once the last
    // one.
    for (std::size_t nTrips = 0; nTrips <= run.size(); ++nTrips) {
        // 12 threads are more than there are trips, and 0 must give the same result as the other
        // counts.
        for (const std::size_t nThreads : {0, 1, 3, 12}) {
            TripList expectedTrips(run.begin(), run.begin() + static_cast<long>(nTrips));
            std::vector<std::string> expected;
            // One state for the whole loop; a new one per trip would lose the carried fuel.
            RunWorkingState state;
            for (TripRecord& trip : expectedTrips) {
                expected.push_back(Told("begin", trip));
                AnalyseTrip(trip, state, true,
                            [&](const SkippedFix& s) { expected.push_back(test::SkippedFixText(s)); });
                expected.push_back(Told("end", trip));
            }

            TripList trips(run.begin(), run.begin() + static_cast<long>(nTrips));
            std::vector<std::string> told;
            AnalyseRun(trips, true,
                       {[&](const TripRecord& t) { told.push_back(Told("begin", t)); },
                        [&](const SkippedFix& s) { told.push_back(test::SkippedFixText(s)); },
                        [&](const TripRecord& t) { told.push_back(Told("end", t)); }},
                       nThreads);
            EXPECT_EQ(told, expected) << nTrips << " trips, " << nThreads << " threads";
            // The records left in the list must match too, not only what the callbacks saw.
            for (std::size_t i = 0; i < nTrips; ++i)
                EXPECT_EQ(Told("", trips[i]), Told("", expectedTrips[i]));
        }
    }
}

TEST(AnalyseRun, AHostThatThrowsStopsTheRun)
{
    TempFolder folder;
    TripList trips = MixedRun(folder);
    // The same list serves all rounds, so later rounds may start from filled records; only the
    // number of begin calls is checked.
    for (const std::size_t nThreads : {1, 5}) {
        for (std::size_t stopAt = 0; stopAt < trips.size(); ++stopAt) {
            std::size_t nBegun = 0;
            const auto run = [&] {
                AnalyseRun(trips, true,
                           {[&](const TripRecord&) {
                                // The count goes up before the throw: with stopAt 2 the third call
                                // throws and nBegun is 3.
                                if (nBegun++ == stopAt)
                                    throw std::runtime_error("stopped");
                            },
                            [](const SkippedFix&) {}, [](const TripRecord&) {}},
                           nThreads);
            };
            EXPECT_THROW(run(), std::runtime_error);
            // No further trip may be announced once the host has thrown, even if other threads are
            // still working.
            EXPECT_EQ(nBegun, stopAt + 1);
        }
    }
}

}  // namespace
}  // namespace jizdomat
