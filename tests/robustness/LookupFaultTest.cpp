// Lookups against a server that fails mid-answer, drips, never answers or
// sends far too much: each lookup ends in time with a failure status, leaves
// no temporary file, and the next lookup on the same client still works.
#include <gtest/gtest.h>

#include <chrono>

#include "geocoding/Nominatim.h"
#include "geocoding/PlaceLookup.h"
#include "MisbehavingServer.h"
#include "PrivateTempFolder.h"

namespace jizdomat {
namespace {

using testing::Answer;
using testing::MisbehavingServer;
using testing::PrivateTempFolder;
using Clock = std::chrono::steady_clock;

constexpr long kStallSeconds = 2;
constexpr long kDeadlineMs = 3000;  // the whole lookup, however the server drips

struct FaultCase {
    const char* name;
    Answer answer;
    HRESULT status;
};

constexpr HRESULT kTimedOut = HResultFromError(ERROR_WINHTTP_TIMEOUT);
constexpr HRESULT kTooLarge = HResultFromError(ERROR_FILE_TOO_LARGE);
constexpr HRESULT kResetStatus = HResultFromError(ERROR_WINHTTP_CONNECTION_ERROR);

class LookupFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(LookupFault, FailsInTimeLeavesNoFileAndTheNextLookupWorks)
{
    PrivateTempFolder temp;
    const Answer fault = GetParam().answer;
    MisbehavingServer server([fault](int request) { return request == 0 ? fault : Answer::Good; });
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
    const auto took = Clock::now() - start;
    client.CloseConnection();
    EXPECT_EQ(hr, GetParam().status) << std::hex << hr;
    EXPECT_LT(took, std::chrono::milliseconds(kDeadlineMs + 2000));
    EXPECT_TRUE(temp.Files().empty()) << temp.Files().front();

    CNominatimPlace place;
    EXPECT_EQ(client.ReverseGeocode(query, place, 0), S_OK);
    client.CloseConnection();
    EXPECT_EQ(place.m_strDisplayName, MisbehavingServer::PlaceName(1));
    EXPECT_TRUE(temp.Files().empty());
}

INSTANTIATE_TEST_SUITE_P(Server, LookupFault,
                         ::testing::Values(FaultCase{"ResetMidway", Answer::ResetMidway, kResetStatus},
                                           FaultCase{"DripsTwoBytesASecond", Answer::Drip, kTimedOut},
                                           FaultCase{"Silent", Answer::Silent, kTimedOut},
                                           FaultCase{"Huge", Answer::Huge, kTooLarge},
                                           FaultCase{"HugeUnannounced", Answer::HugeUnannounced, kTooLarge},
                                           FaultCase{"AnnouncesAGigabyte", Answer::AnnouncesGigabyte, kTooLarge}),
                         [](const auto& info) { return std::string(info.param.name); });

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
    PrivateTempFolder temp;
    MisbehavingServer server([](int request) {
        switch (request) {
        case 0: return Answer::ResetMidway;
        case 1: return Answer::Huge;
        case 4: return Answer::ResetMidway;
        default: return Answer::Good;
        }
    });
    TripList trips = ThreeTrips();
    LookUpPlaces(trips, NominatimServer::OpenStreetMap, NominatimServers{server.BaseUrl(), server.BaseUrl()});

    EXPECT_EQ(server.Requests(), 6);
    EXPECT_EQ(trips[0].strDeparturePlace, "?");
    EXPECT_EQ(trips[0].strArrivalPlace, "?");
    EXPECT_EQ(trips[1].strDeparturePlace, MisbehavingServer::PlaceName(2));
    EXPECT_EQ(trips[1].strArrivalPlace, MisbehavingServer::PlaceName(3));
    EXPECT_EQ(trips[2].strDeparturePlace, "?");
    EXPECT_EQ(trips[2].strArrivalPlace, MisbehavingServer::PlaceName(5));
    EXPECT_TRUE(temp.Files().empty());
}

}  // namespace
}  // namespace jizdomat
