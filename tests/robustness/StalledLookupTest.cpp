// The place lookup with the client's own time-outs: a server that accepts and
// never answers costs one stall time-out (30 s), then the run goes on. Slow by
// design, so it runs in the ordinary build only.
#include <gtest/gtest.h>

#include <chrono>

#include "places/PlaceLookup.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempFolder.h"

namespace jizdomat {
namespace {

using test::Answer;
using test::LoopbackServer;

TEST(StalledLookup, EndsAfterTheStallTimeOutAndTheRunGoesOn)
{
    test::TempFolder temp(test::TempFolder::AsTmpdir);
    LoopbackServer server([](int request) { return request == 0 ? Answer::Silent : Answer::Good; });
    TripList trips(2);
    const auto start = std::chrono::steady_clock::now();
    LookUpPlaces(trips, NominatimServer::MapQuest, NominatimServers{server.BaseUrl(), server.BaseUrl()});
    const auto took = std::chrono::steady_clock::now() - start;

    // One stall time-out of 30 s and three quick answers; the bound only
    // catches a lookup that never gives up, however slow the machine.
    EXPECT_LT(took, std::chrono::seconds(100));
    EXPECT_EQ(server.Requests().size(), 4u);
    EXPECT_EQ(trips[0].strDeparturePlace, "?");
    EXPECT_EQ(trips[0].strArrivalPlace, LoopbackServer::PlaceName(1));
    EXPECT_EQ(trips[1].strArrivalPlace, LoopbackServer::PlaceName(3));
    EXPECT_TRUE(temp.Files().empty());
}

}  // namespace
}  // namespace jizdomat
