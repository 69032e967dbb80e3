// The place lookup of a Load run: order of the requests, the place texts and
// the failure mark; named places before the cache before the server, counted
// in requests the loopback server saw; a cache that cannot be used; stopping.
#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <vector>

#include "places/NamedPlaces.h"
#include "places/PlaceLookup.h"
#include "tests/geocoding/StoreFiles.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempFolder.h"

namespace jizdomat {
namespace {

// Names the asked position in the address; fails for latitudes below zero.
void AddressOfPosition(httplib::Server& server)
{
    // Any path is answered, so both server choices work against this one handler, and a test tells
    // them apart by the recorded request.
    server.Get(".*", [](const httplib::Request& req, httplib::Response& res) {
        const std::string lat = req.get_param_value("lat");
        if (lat.starts_with('-')) {
            res.status = 500;
            return;
        }
        // The coordinates are copied as they were sent, so the place text shows which position was
        // really asked: "Ulice 49.210000, 16.608000" for a latitude of 49.21. A text that comes
        // from the cache thus names the position first stored, not the one looked up.
        res.set_content("<reversegeocode><result>Ulice " + lat + ", " + req.get_param_value("lon") +
                            "</result><addressparts/></reversegeocode>",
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
    // Each latitude occurs once, so a request can be matched to its trip and end. One arrival (-7)
    // and one departure (-9) fail, in different trips, so each failure has a good place beside it.
    TripList trips{Trip(1, 2, 3, 4), Trip(5, 6, -7, 8), Trip(-9, 10, 11, 12)};
    std::vector<std::pair<int, int>> progress;
    PlaceLookupOptions options;
    options.progress = [&progress](int done, int total) { progress.emplace_back(done, total); };
    // The second base URL is there to fail: a request sent to it by mistake would turn up as "?"
    // and be missing from the server's list.
    const PlaceCounts counts = LookUpPlaces(trips, NominatimServer::OpenStreetMap,
                                            NominatimServers{server.BaseUrl(), "http://127.0.0.1:9/"}, options);

    const char* const lats[] = {"1.000000", "3.000000", "5.000000", "-7.000000", "-9.000000", "11.000000"};
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(requests[i].target.rfind("/reverse?format=xml&zoom=18&addressdetails=1&lat=", 0), 0u);
        // The closing "&" makes the match cover the whole number, six decimals and no more.
        EXPECT_NE(requests[i].target.find(std::string("&lat=") + lats[i] + "&"), std::string::npos) << i;
    }
    EXPECT_EQ(trips[0].strDeparturePlace, "Ulice 1.000000, 2.000000");
    EXPECT_EQ(trips[0].strArrivalPlace, "Ulice 3.000000, 4.000000");
    EXPECT_EQ(trips[1].strDeparturePlace, "Ulice 5.000000, 6.000000");
    EXPECT_EQ(trips[1].strArrivalPlace, "?") << "a failed arrival never takes the departure's text";
    EXPECT_EQ(trips[2].strDeparturePlace, "?");
    EXPECT_EQ(trips[2].strArrivalPlace, "Ulice 11.000000, 12.000000");
    // A failed lookup counts as done too, so the progress reaches its total even when places are
    // missing.
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 6}, {2, 6}, {3, 6}, {4, 6}, {5, 6}, {6, 6}}));
    EXPECT_EQ(counts.nServer, 4);
    EXPECT_EQ(counts.nFailed, 2);
    // The options hold no paths, so nothing may be written, not even in the folder for temporary
    // files.
    EXPECT_TRUE(temp.IsEmpty());
}

TEST(PlaceLookup, ServerChoiceAndEmptyList)
{
    test::LoopbackServer server(AddressOfPosition);
    const NominatimServers servers{"http://127.0.0.1:9/", server.BaseUrl()};
    TripList none;
    LookUpPlaces(none, NominatimServer::MapQuest, servers);
    EXPECT_TRUE(server.Requests().empty());

    // Numbers outside the known choices, here -1 and 7, go to the same endpoint as 1.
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

constexpr double kHomeLat = 49.195;
constexpr double kLon = 16.608;
// About 1.7 km north of home, well outside the 150 m that the tests give the named place there.
constexpr double kShopLat = 49.21;

// Neither store exists when a test begins; only their paths are set. The cache file outlasts a
// single LookUp, so a test can call it again to act out a later run, while the warnings gather
// over all its calls.
class PlaceSourcesTest : public ::testing::Test {
protected:
    PlaceSourcesTest() : m_server(AddressOfPosition)
    {
        m_options.strCachePath = (m_temp.Path() / "cache/places.sqlite").string();
        m_strNamedPlacesPath = (m_temp.Path() / "data/named-places.sqlite").string();
        m_options.warn = [this](const std::string& message) { m_warnings.push_back(message); };
    }

    // The named places read as a Load reads them, before its lookups.
    PlaceCounts LookUp(TripList& trips)
    {
        // Read anew on each call, so places added with Name count from the next LookUp on. With an
        // empty path the file is not touched at all.
        m_options.namedPlaces = m_strNamedPlacesPath.empty()
                                    ? std::vector<NamedPlace>{}
                                    : ReadNamedPlacesFile(m_strNamedPlacesPath, m_options.warn);
        // "x" is no usable address, so a lookup sent to the wrong choice cannot be answered.
        return LookUpPlaces(trips, NominatimServer::OpenStreetMap, NominatimServers{m_server.BaseUrl(), "x"},
                            m_options);
    }
    void Name(const NamedPlace& place)
    {
        // The store goes out of scope at the end, which closes it before LookUp reads the same
        // file.
        NamedPlaces store;
        ASSERT_EQ(store.Open(m_strNamedPlacesPath, true), S_OK);
        ASSERT_EQ(store.Add(place), S_OK);
    }

    test::TempFolder m_temp{test::TempFolder::AsTmpdir};
    test::LoopbackServer m_server;
    PlaceLookupOptions m_options;
    std::string m_strNamedPlacesPath;
    std::vector<std::string> m_warnings;
};

TEST_F(PlaceSourcesTest, OfflinePlacesAfterNamedPlacesWithNoRequestAndNoCache)
{
    Name({"Domov", kHomeLat, kLon, 150});
    m_options.strOfflinePlacesPath = JM_GAZETTEER_FILE;
    // One place for each outcome: home has a name of its own, the next is near Brno, the third is
    // out at sea with no town to give, the last is in Prague. That makes 1 named, 2 offline and 1
    // failed.
    TripList trips{Trip(kHomeLat, kLon, 49.2238, 16.5201), Trip(55.0, 3.0, 50.0927, 14.45)};
    const PlaceCounts counts = LookUp(trips);
    EXPECT_EQ(trips[0].strDeparturePlace, "Domov");
    EXPECT_EQ(trips[0].strArrivalPlace, "Brno");
    EXPECT_EQ(trips[1].strDeparturePlace, "?");  // at sea
    EXPECT_EQ(trips[1].strArrivalPlace, "Praha – Karlín");
    EXPECT_EQ((std::vector<int>{counts.nNamed, counts.nOffline, counts.nCached, counts.nServer, counts.nFailed}),
              (std::vector<int>{1, 2, 0, 0, 1}));
    EXPECT_TRUE(m_server.Requests().empty());
    // A cache path is set, yet the file is not even created: offline places take the cache's turn
    // as well as the server's.
    EXPECT_FALSE(std::filesystem::exists(m_options.strCachePath));
    EXPECT_TRUE(m_warnings.empty());

    // A file that is not there: one warning naming it, and every place is "?".
    m_options.strOfflinePlacesPath = (m_temp.Path() / "missing.jmplaces").string();
    // Both ends are the same position, far from the named home, so two lookups fail for one reason
    // and the single warning is not just a matter of a single lookup.
    TripList lost{Trip(49.2238, 16.5201, 49.2238, 16.5201)};
    LookUp(lost);
    EXPECT_EQ(lost[0].strDeparturePlace, "?");
    EXPECT_EQ(lost[0].strArrivalPlace, "?");
    ASSERT_EQ(m_warnings.size(), 1u);
    EXPECT_NE(m_warnings[0].find(m_options.strOfflinePlacesPath), std::string::npos) << m_warnings[0];
}

// The "?" places of trips written before are asked after the new trips' own,
// counted in the progress, and answered in their own list; the trips keep theirs.
TEST_F(PlaceSourcesTest, PlacesAskedAgainComeAfterTheTripsInTheirOwnList)
{
    TripList trips{Trip(kHomeLat, kLon, kHomeLat, kLon)};
    std::vector<PlaceAskedAgain> again{{kShopLat, kLon}, {-1, 2}};
    std::vector<std::pair<int, int>> progress;
    m_options.progress = [&progress](int done, int total) { progress.emplace_back(done, total); };
    // Called directly, so no named places are read and home goes to the server. The arrival there
    // then comes from the cache, the shop from the server, and latitude -1 fails: 1 cached, 2 from
    // the server, 1 failed.
    const PlaceCounts counts = LookUpPlaces(trips, again, NominatimServer::OpenStreetMap,
                                            NominatimServers{m_server.BaseUrl(), "x"}, m_options);
    EXPECT_EQ(trips[0].strDeparturePlace, "Ulice 49.195000, 16.608000");
    EXPECT_EQ(trips[0].strArrivalPlace, "Ulice 49.195000, 16.608000");
    EXPECT_EQ(again[0].strPlace, "Ulice 49.210000, 16.608000");
    EXPECT_EQ(again[1].strPlace, "?");
    EXPECT_EQ((std::vector<int>{counts.nCached, counts.nServer, counts.nFailed}), (std::vector<int>{1, 2, 1}));
    // The total covers both lists: two ends of the trip and two places asked again.
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));
    const auto requests = m_server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    // The arrival at home made no request, so the second one is already the first place of the
    // other list.
    EXPECT_NE(requests[1].target.find("lat=49.21"), std::string::npos) << requests[1].target;
}

TEST_F(PlaceSourcesTest, NamedPlaceThenCacheThenServer)
{
    Name({"Domov", kHomeLat, kLon, 150});
    // Home to the shop, back home parked 90 m away, to the shop again 12 m from the last stop there.
    TripList trips{Trip(kHomeLat, kLon, kShopLat, kLon),
                   Trip(test::NorthBy(kShopLat, 5), kLon, test::NorthBy(kHomeLat, 90), kLon),
                   Trip(test::NorthBy(kHomeLat, 90), kLon, test::NorthBy(kShopLat, 12), kLon)};
    PlaceCounts counts = LookUp(trips);
    // Of six places only the first stop at the shop reaches the server. Home twice at 0 and 90 m
    // and once as an arrival at 90 m lies within the 150 m of the named place; the stops 5 and 12
    // m from the shop take the stored answer.
    EXPECT_EQ(m_server.Requests().size(), 1u);
    EXPECT_EQ(trips[0].strDeparturePlace, "Domov");
    EXPECT_EQ(trips[0].strArrivalPlace, "Ulice 49.210000, 16.608000");
    EXPECT_EQ(trips[1].strDeparturePlace, "Ulice 49.210000, 16.608000");
    EXPECT_EQ(trips[1].strArrivalPlace, "Domov");
    EXPECT_EQ(trips[2].strArrivalPlace, "Ulice 49.210000, 16.608000");
    EXPECT_EQ((std::vector<int>{counts.nNamed, counts.nCached, counts.nServer, counts.nFailed}),
              (std::vector<int>{3, 2, 1, 0}));

    // The next run asks nothing; with reuse 0 only the very same position is reused.
    TripList again{Trip(kShopLat, kLon, test::NorthBy(kShopLat, 5), kLon)};
    counts = LookUp(again);
    EXPECT_EQ(counts.nCached, 2);
    m_options.dReuseMeters = 0;
    // The list still carries the texts of the run before, but they do not count as answers: both
    // places are looked up again. The shop matches exactly and is reused, while the stop 5 m away
    // now needs a request.
    counts = LookUp(again);
    EXPECT_EQ((std::vector<int>{counts.nCached, counts.nServer}), (std::vector<int>{1, 1}));
    EXPECT_EQ(m_server.Requests().size(), 2u);
    EXPECT_TRUE(m_warnings.empty());
}

TEST_F(PlaceSourcesTest, FailedLookupsAreNotKept)
{
    TripList trips{Trip(-1, 2, -1, 2)};
    for (int run = 0; run < 2; ++run)
        EXPECT_EQ(LookUp(trips).nFailed, 2);
    // Two ends in two runs make four requests for one position, so a failure is remembered neither
    // within a run nor after it, and a place can still get its name later.
    EXPECT_EQ(m_server.Requests().size(), 4u);
    EXPECT_EQ(trips[0].strArrivalPlace, "?");
}

TEST_F(PlaceSourcesTest, ChoicesSharingABaseUrlKeepTheirOwnAnswers)
{
    // Both choices at one base URL: each asks its own endpoint, so neither
    // takes the other's answer from the cache.
    const NominatimServers servers{m_server.BaseUrl(), m_server.BaseUrl()};
    for (const NominatimServer server : {NominatimServer::OpenStreetMap, NominatimServer::MapQuest}) {
        TripList trips{Trip(kHomeLat, kLon, kHomeLat, kLon)};
        const PlaceCounts counts = LookUpPlaces(trips, server, servers, m_options);
        // In each pass the departure asks the server and the arrival reuses that answer. Were the
        // cache keyed by the base URL alone, the second pass would count 2 cached and 0 from the
        // server.
        EXPECT_EQ((std::vector<int>{counts.nCached, counts.nServer}), (std::vector<int>{1, 1}));
    }
    const auto requests = m_server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target.rfind("/reverse?", 0), 0u);
    EXPECT_EQ(requests[1].target.rfind("/nominatim/v1/reverse?", 0), 0u);
}

TEST_F(PlaceSourcesTest, WithoutPathsNothingIsReadOrWritten)
{
    m_options.strCachePath.clear();
    m_strNamedPlacesPath.clear();
    TripList trips{Trip(1, 2, 1, 2)};
    // Both ends are the same position and still cost two requests: without a cache file, answers
    // are not shared even within the run.
    EXPECT_EQ(LookUp(trips).nServer, 2);
    EXPECT_EQ(m_server.Requests().size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(m_temp.Path() / "cache"));
}

TEST_F(PlaceSourcesTest, UnusableStoresWarnOnceAndTheRunGoesOn)
{
    // The cache's folder cannot be made; the named places are no database.
    test::WriteFileBytes(m_temp.Path() / "cache", "a file");
    std::filesystem::create_directories(m_temp.Path() / "data");
    test::WriteFileBytes(m_strNamedPlacesPath, "Domov 49.195 16.608\n");
    TripList trips{Trip(kHomeLat, kLon, kHomeLat, kLon)};
    // The one position is asked twice, since the first answer had nowhere to be kept.
    EXPECT_EQ(LookUp(trips).nServer, 2);
    // The order is fixed by LookUp, which reads the named places before the first lookup can need
    // the cache. The cache is reported once, though two places wanted it.
    ASSERT_EQ(m_warnings.size(), 2u);
    EXPECT_NE(m_warnings[0].find(m_strNamedPlacesPath), std::string::npos) << m_warnings[0];
    EXPECT_NE(m_warnings[0].find("soubor zůstává, jak je"), std::string::npos) << m_warnings[0];
    EXPECT_NE(m_warnings[1].find(m_options.strCachePath), std::string::npos) << m_warnings[1];
    // Unlike a damaged cache, which is set aside and started anew, this file holds places the user
    // named and no server could give back, so it must stay unchanged.
    EXPECT_EQ(test::FileBytes(m_strNamedPlacesPath), "Domov 49.195 16.608\n");
}

TEST_F(PlaceSourcesTest, CacheLockedByAnotherProcessIsLeftAfterOneWarning)
{
    // Puts home in the cache before the lock is taken, so the second run has something to read.
    TripList first{Trip(kHomeLat, kLon, kHomeLat, kLon)};
    LookUp(first);
    test::LockingProcess other(m_options.strCachePath, "DELETE FROM place");
    ASSERT_TRUE(other.Held());
    // Reading goes on beside the other's write; the first store waits, then the cache is left.
    TripList trips{Trip(kHomeLat, kLon, 1, 2), Trip(3, 4, 5, 6)};
    const PlaceCounts counts = LookUp(trips);
    // Home is read from the cache. The answer for (1, 2) cannot be stored, and the two places
    // after it come straight from the server, so a long list does not wait for the lock at each
    // place.
    EXPECT_EQ((std::vector<int>{counts.nCached, counts.nServer}), (std::vector<int>{1, 3}));
    EXPECT_EQ(trips[0].strDeparturePlace, "Ulice 49.195000, 16.608000");
    EXPECT_EQ(trips[1].strArrivalPlace, "Ulice 5.000000, 6.000000");
    EXPECT_EQ(m_warnings.size(), 1u);
}

TEST_F(PlaceSourcesTest, StopEndsTheStepBetweenLookupsKeepingWhatWasAnswered)
{
    TripList trips{Trip(1, 2, 3, 4), Trip(5, 6, 7, 8)};
    int done = 0;
    m_options.progress = [&done](int n, int) { done = n; };
    // Turns true once the third lookup has been reported, so the stop falls between the third and
    // the fourth, in the middle of the second trip.
    m_options.stopRequested = [&done] { return done == 3; };
    const PlaceCounts counts = LookUp(trips);
    EXPECT_EQ(counts.nServer, 3);
    EXPECT_EQ(m_server.Requests().size(), 3u);
    // The counter still stands at 3, so with the condition left in place the next run would be
    // told to stop before its first lookup.
    m_options.stopRequested = {};
    // The three answers must have been stored as they came, not at the end of the run. The fourth
    // place, unanswered so far, goes to the server now.
    EXPECT_EQ(LookUp(trips).nCached, 3) << "the answers received before the stop are kept";
}

}  // namespace
}  // namespace jizdomat
