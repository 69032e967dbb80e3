// The place lookup against a server that accepts and never answers: the
// lookup ends at its deadline, here a short one, and the run goes on.
#include <gtest/gtest.h>

#include "places/PlaceLookup.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempFolder.h"

namespace jizdomat {
namespace {

using test::Answer;
using test::LoopbackServer;

TEST(StalledLookup, EndsAtItsDeadlineAndTheRunGoesOn)
{
    test::TempFolder temp(test::TempFolder::AsTmpdir);
    LoopbackServer server([](int request) { return request == 0 ? Answer::Silent : Answer::Good; });
    NominatimServers servers{server.BaseUrl(), server.BaseUrl()};
    servers.nLookupDeadlineMs = 3000;  // short, yet ample for an answered lookup in a sanitized build
    TripList trips(2);
    LookUpPlaces(trips, NominatimServer::MapQuest, servers);

    // One lookup given up, three answered.
    EXPECT_EQ(server.Requests().size(), 4u);
    EXPECT_EQ(trips[0].strDeparturePlace, "?");
    EXPECT_EQ(trips[0].strArrivalPlace, LoopbackServer::PlaceName(1));
    EXPECT_EQ(trips[1].strDeparturePlace, LoopbackServer::PlaceName(2));
    EXPECT_EQ(trips[1].strArrivalPlace, LoopbackServer::PlaceName(3));
    EXPECT_TRUE(temp.Files().empty());
}

}  // namespace
}  // namespace jizdomat
