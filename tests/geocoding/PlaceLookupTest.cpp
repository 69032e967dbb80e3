// The place lookup of a Load run: order of the requests, the place texts and
// the failure mark.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "geocoding/PlaceLookup.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempFolder.h"

namespace jizdomat {
namespace {

// Names the asked position in the address; fails for latitudes below zero.
void AddressOfPosition(httplib::Server& server)
{
    server.Get(".*", [](const httplib::Request& req, httplib::Response& res) {
        const std::string lat = req.get_param_value("lat");
        if (lat.starts_with('-')) {
            res.status = 500;
            return;
        }
        res.set_content("<reversegeocode><result>Ulice " + lat + ", " + req.get_param_value("lon")
                            + "</result><addressparts/></reversegeocode>",
                        "text/xml");
    });
}

TripRecord Trip(double depLat, double depLon, double arrLat, double arrLon)
{
    TripRecord trip;
    trip.dDepartureLat = depLat;
    trip.dDepartureLon = depLon;
    trip.dArrivalLat = arrLat;
    trip.dArrivalLon = arrLon;
    return trip;
}

TEST(PlaceLookup, ThreeTripsSixRequestsDepartureThenArrival)
{
    test::TempFolder temp(test::TempFolder::AsTmpdir);
    test::LoopbackServer server(AddressOfPosition);
    TripList trips{Trip(1, 2, 3, 4), Trip(5, 6, -7, 8), Trip(-9, 10, 11, 12)};
    std::vector<std::pair<int, int>> progress;
    LookUpPlaces(trips, NominatimServer::OpenStreetMap, NominatimServers{server.BaseUrl(), "http://127.0.0.1:9/"},
                 [&progress](int done, int total) { progress.emplace_back(done, total); });

    const char* const lats[] = {"1.000000", "3.000000", "5.000000", "-7.000000", "-9.000000", "11.000000"};
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(requests[i].target.rfind("/reverse?format=xml&zoom=18&addressdetails=1&lat=", 0), 0u);
        EXPECT_NE(requests[i].target.find(std::string("&lat=") + lats[i] + "&"), std::string::npos) << i;
    }
    EXPECT_EQ(trips[0].strDeparturePlace, "Ulice 1.000000, 2.000000");
    EXPECT_EQ(trips[0].strArrivalPlace, "Ulice 3.000000, 4.000000");
    EXPECT_EQ(trips[1].strDeparturePlace, "Ulice 5.000000, 6.000000");
    EXPECT_EQ(trips[1].strArrivalPlace, "?") << "a failed arrival never takes the departure's text";
    EXPECT_EQ(trips[2].strDeparturePlace, "?");
    EXPECT_EQ(trips[2].strArrivalPlace, "Ulice 11.000000, 12.000000");
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 6}, {2, 6}, {3, 6}, {4, 6}, {5, 6}, {6, 6}}));
    EXPECT_TRUE(temp.IsEmpty());
}

TEST(PlaceLookup, ServerChoiceAndEmptyList)
{
    test::LoopbackServer server(AddressOfPosition);
    const NominatimServers servers{"http://127.0.0.1:9/", server.BaseUrl()};
    TripList none;
    LookUpPlaces(none, NominatimServer::MapQuest, servers);
    EXPECT_TRUE(server.Requests().empty());

    for (int nServer : {1, -1, 7}) {
        TripList trips{Trip(1, 2, 3, 4)};
        LookUpPlaces(trips, ServerFromNumber(nServer), servers);
        EXPECT_EQ(trips[0].strArrivalPlace, "Ulice 3.000000, 4.000000") << nServer;
        EXPECT_EQ(server.Requests().back().target.rfind("/nominatim/v1/reverse?", 0), 0u) << nServer;
    }
    // Choice 0 goes to the other base URL, where nothing listens: both places are marked.
    TripList trips{Trip(1, 2, 3, 4)};
    LookUpPlaces(trips, NominatimServer::OpenStreetMap, servers);
    EXPECT_EQ(trips[0].strDeparturePlace, "?");
    EXPECT_EQ(trips[0].strArrivalPlace, "?");
}

}  // namespace
}  // namespace jizdomat
