// Lookups against a server that fails mid-answer, drips, never answers or
// sends far too much: each lookup ends in time with a failure status, leaves
// no temporary file, and the next lookup on the same client still works.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>

#include "nominatim/Nominatim.h"
#include "places/PlaceLookup.h"
#include "tests/support/CaseName.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempFolder.h"

namespace jizdomat {
namespace {

using test::Answer;
using test::LoopbackServer;
using test::TempFolder;
using Clock = std::chrono::steady_clock;

// A server that sends something every second is never quiet this long, so the drip case has to be
// ended by kDeadlineMs instead.
constexpr long kStallSeconds = 2;
constexpr long kDeadlineMs = 3000;  // the whole lookup, however the server drips

// One row of the table: the server gives answer to the first request only, and status is the exact
// HRESULT the lookup that meets it must return.
struct FaultCase {
    const char* name;
    Answer answer;
    HRESULT status;
};

constexpr HRESULT kTimedOut = HResultFromError(ERROR_WINHTTP_TIMEOUT);
constexpr HRESULT kTooLarge = HResultFromError(ERROR_FILE_TOO_LARGE);
constexpr HRESULT kResetStatus = HResultFromError(ERROR_WINHTTP_CONNECTION_ERROR);

// GoogleTest finds this by argument-dependent lookup and prints the case's name in messages
// instead of the struct's raw bytes.
void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << c.name;
}

class LookupFault : public ::testing::TestWithParam<FaultCase> { };

// Request 0 gets the fault and each later one a good answer, so the second lookup shows whether
// the first left the client usable.
TEST_P(LookupFault, FailsInTimeLeavesNoFileAndTheNextLookupWorks)
{
    TempFolder temp(TempFolder::AsTmpdir);
    const Answer fault = GetParam().answer;
    LoopbackServer server([fault](int request) { return request == 0 ? fault : Answer::Good; });
    NominatimServers servers{server.BaseUrl(), server.BaseUrl()};
    servers.nLookupDeadlineMs = kDeadlineMs;
    CNominatim client(servers);
    ASSERT_EQ(client.OpenSession(""), S_OK);
    ASSERT_EQ(client.m_Session.SetTimeouts(2000, kStallSeconds), S_OK);
    CNominatimQuery query;
    query.m_dLatitude = 49.195;
    query.m_dLongitude = 16.608;

    CNominatimPlace failed;
    const auto start = Clock::now();
    const HRESULT hr = client.ReverseGeocode(query, failed, 0);
    // Taken before CloseConnection, so the time covers the lookup alone.
    const auto took = Clock::now() - start;
    client.CloseConnection();
    EXPECT_EQ(hr, GetParam().status) << std::hex << hr;
    // Two seconds of slack for a busy machine: the lookup must end in under 3000 + 2000 = 5000 ms.
    EXPECT_LT(took, std::chrono::milliseconds(kDeadlineMs + 2000));
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(temp.Files().empty()) << temp.Files().front();

    CNominatimPlace place;
    EXPECT_EQ(client.ReverseGeocode(query, place, 0), S_OK);
    client.CloseConnection();
    // The number 1 also shows that the failed lookup used up request 0 alone, without a second
    // try.
    EXPECT_EQ(place.m_strDisplayName, LoopbackServer::PlaceName(1));
    EXPECT_TRUE(temp.Files().empty());
}

INSTANTIATE_TEST_SUITE_P(Server, LookupFault,
                         ::testing::Values(FaultCase{"ResetMidway", Answer::ResetMidway, kResetStatus},
                                           FaultCase{"DripsTwoBytesASecond", Answer::Drip, kTimedOut},
                                           FaultCase{"Silent", Answer::Silent, kTimedOut},
                                           FaultCase{"Huge", Answer::Huge, kTooLarge},
                                           FaultCase{"HugeUnannounced", Answer::HugeUnannounced, kTooLarge},
                                           FaultCase{"AnnouncesAGigabyte", Answer::AnnouncesGigabyte, kTooLarge}),
                         test::NameFromTable());

// Departures differ in latitude (49.10, 49.11, 49.12) and arrivals in longitude (16.60, 16.61,
// 16.62), so all six places are distinct and none can be answered by another's result.
TripList ThreeTrips()
{
    TripList trips(3);
    for (std::size_t i = 0; i < trips.size(); ++i) {
        trips[i].dDepartureLat = 49.1 + 0.01 * static_cast<double>(i);
        trips[i].dDepartureLon = 16.5;
        trips[i].dArrivalLat = 49.2;
        trips[i].dArrivalLon = 16.6 + 0.01 * static_cast<double>(i);
    }
    return trips;
}

// Faults that end at once: the place lookup marks the failed places and goes on.
TEST(LookUpPlacesAfterFaults, MarksFailedPlacesAndGoesOn)
{
    TempFolder temp(TempFolder::AsTmpdir);
    // Requests come as departure then arrival, trip by trip: 0 and 1 are both ends of trip 0, and
    // 4 is the departure of trip 2.
    LoopbackServer server([](int request) {
        switch (request) {
        case 0:
            return Answer::ResetMidway;
        case 1:
            return Answer::Huge;
        case 4:
            return Answer::ResetMidway;
        default:
            return Answer::Good;
        }
    });
    TripList trips = ThreeTrips();
    LookUpPlaces(trips, NominatimServer::OpenStreetMap, NominatimServers{server.BaseUrl(), server.BaseUrl()});

    // One request for each of the six places: a failed one is not asked again and does not stop
    // those after it.
    EXPECT_EQ(server.Requests().size(), 6u);
    EXPECT_EQ(trips[0].strDeparturePlace, "?");
    EXPECT_EQ(trips[0].strArrivalPlace, "?");
    EXPECT_EQ(trips[1].strDeparturePlace, LoopbackServer::PlaceName(2));
    EXPECT_EQ(trips[1].strArrivalPlace, LoopbackServer::PlaceName(3));
    EXPECT_EQ(trips[2].strDeparturePlace, "?");
    EXPECT_EQ(trips[2].strArrivalPlace, LoopbackServer::PlaceName(5));
    EXPECT_TRUE(temp.Files().empty());
}

}  // namespace
}  // namespace jizdomat
