// The Nominatim client against a loopback server: what it asks, how it reads
// the answer, its statuses, and that a lookup writes no file.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>

#include "nominatim/Nominatim.h"
#include "nominatim/RequestPacing.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempFolder.h"

namespace jizdomat {
namespace {

using test::LoopbackServer;

// Sends lookups of the real client to a local server and checks three things: the request the
// server recorded, the status the client returned and the place record it filled. A test sets the
// server's answer first, calls ReverseGeocode, closes the connection and then compares. Further
// tests watch the temporary folder, during a lookup as well as after it. The last two need no
// server and check which requests are spaced out in time and which count towards that.
constexpr HRESULT kFileCorrupt = static_cast<HRESULT>(0x80070570u);
// Returned when the server answers 500, even if the body would parse. A failing HRESULT has its
// top bit set, so the unsigned literal is cast to the signed type.
constexpr HRESULT kInvalidHeader = static_cast<HRESULT>(0x80072F79u);

// A server that gives every request the answer the test has set.
class AnswerServer {
public:
    // The handler runs on the server's threads while the test changes the answer on its own, hence
    // the lock around both fields.
    AnswerServer()
        : m_server([this](httplib::Server& s) {
              s.Get(".*", [this](const httplib::Request&, httplib::Response& res) {
                  std::lock_guard lock(m_mutex);
                  res.status = m_nStatus;
                  res.set_content(m_strBody, "text/xml; charset=UTF-8");
              });
          })
    {
    }
    // Status and body change under one lock, so a request never gets the status of one answer with
    // the body of another. It holds for later requests until the next call.
    void Answer(int status, std::string body)
    {
        std::lock_guard lock(m_mutex);
        m_nStatus = status;
        m_strBody = std::move(body);
    }
    std::string BaseUrl() const { return m_server.BaseUrl(); }
    std::vector<test::SeenRequest> Requests() { return m_server.Requests(); }

private:
    std::mutex m_mutex;
    int m_nStatus = 200;
    // The least that counts as a success: a result with text and an addressparts element, which
    // may be empty.
    std::string m_strBody = "<reversegeocode><result>somewhere</result><addressparts/></reversegeocode>";
    // Declared last on purpose. It listens as soon as it is built, so the fields its handler reads
    // must exist before it, and it is destroyed first, joining its thread while they still live.
    LoopbackServer m_server;
};

class NominatimTest : public ::testing::Test {
protected:
    test::TempFolder m_temp{test::TempFolder::AsTmpdir};
    AnswerServer m_server;
    // Built after the server, whose port it needs. Both slots point to the same server, so the
    // path in the request shows which slot was used.
    CNominatim m_client{NominatimServers{m_server.BaseUrl(), m_server.BaseUrl()}};
};

TEST_F(NominatimTest, RequestPathAndQueryForBothServers)
{
    struct Case {
        int nServer;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*adjust)(CNominatimQuery&);
        const char* target;
    } cases[] = {
        {0, [](CNominatimQuery&) {}, "/reverse?format=xml&zoom=18&addressdetails=1&lat=50.087451&lon=14.420671"},
        {1, [](CNominatimQuery&) {},
         "/nominatim/v1/reverse?format=xml&zoom=18&addressdetails=1&lat=50.087451&lon=14.420671"},
        {-1, [](CNominatimQuery&) {},
         "/nominatim/v1/reverse?format=xml&zoom=18&addressdetails=1&lat=50.087451&lon=14.420671"},
        {0,
         [](CNominatimQuery& q) {
             // Coordinates are written with six decimals, so -33.5 becomes -33.500000.
             q.m_dLatitude = -33.5;
             q.m_dLongitude = -70.25;
         },
         "/reverse?format=xml&zoom=18&addressdetails=1&lat=-33.500000&lon=-70.250000"},
        {0,
         [](CNominatimQuery& q) {
             q.m_nZoom = 10;
             q.m_nAddressDetails = 0;
         },
         "/reverse?format=xml&zoom=10&addressdetails=0&lat=50.087451&lon=14.420671"},
        {0,
         [](CNominatimQuery& q) {
             // An OSM object takes the place of the coordinates: lat and lon are set by the loop
             // below but do not appear in the request.
             q.m_nOsmType = 2;
             q.m_strOsmId = "123";
         },
         "/reverse?format=xml&zoom=18&addressdetails=1&osm_type=W&osm_id=123"},
        {0,
         [](CNominatimQuery& q) {
             // Type 5 has no letter, so the object is left out, yet the coordinates do not come
             // back in its place.
             q.m_nOsmType = 5;
             q.m_strOsmId = "123";
         },
         "/reverse?format=xml&zoom=18&addressdetails=1"},
        {0,
         [](CNominatimQuery& q) {
             // Values are percent-encoded as UTF-8. The "&" in the ID becomes %26 and so cannot
             // start a second lat parameter, and "í" becomes the two bytes C3 AD.
             q.m_strAcceptLanguage = "cs,en;q=0.5";
             q.m_nOsmType = 1;
             q.m_strOsmId = "1&lat=2";
             q.m_strEmail = "jízda@example.cz";
         },
         "/reverse?format=xml&zoom=18&addressdetails=1&accept-language=cs%2Cen%3Bq%3D0.5"
         "&osm_type=N&osm_id=1%26lat%3D2&email=j%C3%ADzda%40example.cz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        CNominatimQuery query;
        // Set before adjust runs, so that a case can override them.
        query.m_dLatitude = 50.087451;
        query.m_dLongitude = 14.420671;
        c.adjust(query);
        CNominatimPlace place;
        EXPECT_EQ(m_client.ReverseGeocode(query, place, c.nServer), S_OK);
        m_client.CloseConnection();
        // The server records a request before it answers, so after the call returns the last entry
        // is this lookup's.
        EXPECT_EQ(m_server.Requests().back().target, c.target);
    }
}

TEST_F(NominatimTest, BaseUrlWithAPathKeepsIt)
{
    // The base ends in "geo" without a slash, so the client has to put one before "reverse".
    CNominatim client(NominatimServers{m_server.BaseUrl() + "geo", ""});
    CNominatimPlace place;
    EXPECT_EQ(client.ReverseGeocode(CNominatimQuery{}, place, 0), S_OK);
    // rfind from position 0 tests for a prefix; the rest of the query does not matter here.
    EXPECT_EQ(m_server.Requests().back().target.rfind("/geo/reverse?format=xml", 0), 0u);
}

TEST_F(NominatimTest, OneSessionOneConnectionAndTheFirstUserAgent)
{
    CNominatimQuery query;
    CNominatimPlace place;
    // Neither the empty agent nor the one changed before the second lookup may reach the server.
    for (const char* agent : {"", "SomethingElse/2"}) {
        query.m_strUserAgent = agent;
        EXPECT_EQ(m_client.ReverseGeocode(query, place, 0), S_OK);
        m_client.CloseConnection();
    }
    const auto requests = m_server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& request : requests)
        EXPECT_EQ(request.Header("User-Agent"), "JizdomatMini/" JM_VERSION);
    // A new TCP connection would come from another client port. CloseConnection in the loop above
    // must therefore leave the connection usable for the next lookup.
    EXPECT_EQ(requests[0].nRemotePort, requests[1].nRemotePort) << "the second lookup reuses the connection";
}

// One answer of the server with the status and the record it must lead to.
struct AnswerCase {
    const char* name;
    int httpStatus;
    std::string body;
    HRESULT status;
    // The place record afterwards; fields a failed lookup leaves alone keep "old".
    const char* displayName;
    int osmType;
    const char* road;
    const char* village;
};

TEST_F(NominatimTest, AnswerParsingAndStatuses)
{
    // The name mixes Czech, Greek and Japanese, so a conversion through a one-byte character set
    // would show.
    const std::string full =
        R"(<?xml version="1.0" encoding="UTF-8"?>)"
        R"(<reversegeocode><result place_id="42" osm_type="way" osm_id="77">Náměstí Míru 1, Praha – Ελλάδα 日本</result>)"
        "<addressparts><house_number>1</house_number><road>Náměstí Míru</road><village>Vinohrady</village>"
        "<town>T</town><city>Praha</city><county>Hlavní město Praha</county><postcode>120 00</postcode>"
        "<country>Česko</country><country_code>cz</country_code></addressparts></reversegeocode>";
    // Differs only in osm_type, to show that case is ignored and that an unknown type gives 0.
    auto withType = [](const char* type) {
        return std::string("<reversegeocode><result osm_type=\"") + type +
               "\">X</result><addressparts><road>R</road></addressparts></reversegeocode>";
    };
    // Two kinds of failure differ in what they leave behind. XML that does not parse and a failing
    // HTTP status leave the record untouched. E_POINTER comes after parsing and may leave it
    // partly filled: without addressparts the name is "X" and the type 1, but road and village
    // stay "old".
    const AnswerCase cases[] = {
        {"full", 200, full, S_OK, "Náměstí Míru 1, Praha – Ελλάδα 日本", 2, "Náměstí Míru", "Vinohrady"},
        {"WAY", 200, withType("WAY"), S_OK, "X", 2, "R", ""},
        {"Node", 200, withType("Node"), S_OK, "X", 1, "R", ""},
        {"relation", 200, withType("relation"), S_OK, "X", 3, "R", ""},
        {"area", 200, withType("area"), S_OK, "X", 0, "R", ""},
        {"no osm_type", 200, "<reversegeocode><result>X</result><addressparts/></reversegeocode>", S_OK, "X", 0, "",
         ""},
        {"text of descendants, first result", 200,
         "<reversegeocode><result>Main <b>Street</b> 5</result><result>second</result>"
         "<addressparts><road>R</road></addressparts></reversegeocode>",
         S_OK, "Main Street 5", 0, "R", ""},
        {"no addressparts", 200, "<reversegeocode><result osm_type=\"node\">X</result></reversegeocode>", E_POINTER,
         "X", 1, "old", "old"},
        {"result without text", 200, "<reversegeocode><result/></reversegeocode>", E_POINTER, "", 0, "old", "old"},
        {"result of blanks only", 200,
         "<reversegeocode><result osm_type=\"way\"> \n </result><addressparts><road>R</road></addressparts>"
         "</reversegeocode>",
         E_POINTER, "", 2, "R", ""},
        {"error only", 200, "<reversegeocode><error>Unable to geocode</error></reversegeocode>", E_POINTER, "old", 9,
         "old", "old"},
        {"malformed", 200, "<reversegeocode><result>", kFileCorrupt, "old", 9, "old", "old"},
        {"empty", 200, "", kFileCorrupt, "old", 9, "old", "old"},
        {"server error", 500, full, kInvalidHeader, "old", 9, "old", "old"},
    };
    // One client serves the whole table, so a failed lookup must not spoil the next one.
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.Answer(c.httpStatus, c.body);
        CNominatimPlace place;
        // Marks for "not written": "old" comes from no answer in the table, and 9 is outside the 0
        // to 3 that parsing gives.
        place.m_strDisplayName = place.m_strRoad = place.m_strVillage = "old";
        place.m_nOsmType = 9;
        EXPECT_EQ(m_client.ReverseGeocode(CNominatimQuery{}, place, 0), c.status);
        m_client.CloseConnection();
        EXPECT_EQ(place.m_strDisplayName, c.displayName);
        EXPECT_EQ(place.m_nOsmType, c.osmType);
        EXPECT_EQ(place.m_strRoad, c.road);
        EXPECT_EQ(place.m_strVillage, c.village);
        EXPECT_TRUE(m_temp.IsEmpty()) << "a file outlived the lookup";
    }
    // The full answer, every field.
    m_server.Answer(200, full);
    CNominatimPlace place;
    ASSERT_EQ(m_client.ReverseGeocode(CNominatimQuery{}, place, 0), S_OK);
    EXPECT_EQ(place.m_strPlaceId, "42");
    EXPECT_EQ(place.m_strOsmId, "77");
    EXPECT_EQ(place.m_strHouseNumber, "1");
    // Village, town and city are all in the answer and each keeps its own field; none replaces
    // another.
    EXPECT_EQ(place.m_strTown, "T");
    EXPECT_EQ(place.m_strCity, "Praha");
    EXPECT_EQ(place.m_strCounty, "Hlavní město Praha");
    EXPECT_EQ(place.m_strPostcode, "120 00");
    EXPECT_EQ(place.m_strCountry, "Česko");
    EXPECT_EQ(place.m_strCountryCode, "cz");
}

TEST_F(NominatimTest, NoFileLeftAndNoTemporaryFolderNeeded)
{
    struct Case {
        const char* name;
        NominatimServers servers;
        // Points TMPDIR at a folder that does not exist for the time of the lookup.
        bool bTempFolderGone;
        HRESULT status;
    } cases[] = {
        {"no server listening", {"http://127.0.0.1:9/", ""}, false, HResultFromError(12029)},
        {"not a URL", {"::", ""}, false, HResultFromError(12005)},
        {"no temporary folder", {m_server.BaseUrl(), ""}, true, S_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Kept so that the variable can be set back after each case and the next one starts from a
        // folder that exists.
        std::string folder = m_temp.Path().string();
        if (c.bTempFolderGone)
            ::setenv("TMPDIR", (m_temp.Path() / "gone").c_str(), 1);
        // Created after TMPDIR is changed, so that reading the variable at construction would be
        // caught as well.
        CNominatim client(c.servers);
        CNominatimPlace place;
        EXPECT_EQ(client.ReverseGeocode(CNominatimQuery{}, place, 0), c.status);
        ::setenv("TMPDIR", folder.c_str(), 1);
        EXPECT_TRUE(m_temp.IsEmpty());
    }
}

// Looked at by the server while it answers: a run killed in the middle of a
// lookup leaves nothing behind, as there is nothing on disk to leave.
TEST_F(NominatimTest, NoFileIsWrittenWhileTheAnswerComes)
{
    // Written on a server thread and read by the test. It starts as false, so the test also fails
    // if the handler never ran.
    std::atomic<bool> emptyWhileAnswering{false};
    LoopbackServer server([&](httplib::Server& s) {
        s.Get(".*", [&](const httplib::Request&, httplib::Response& res) {
            // At this moment the client has sent its request and waits for the answer, so a file
            // opened for the download in advance would be seen.
            emptyWhileAnswering = m_temp.IsEmpty();
            res.set_content("<reversegeocode><result>tady</result><addressparts/></reversegeocode>", "text/xml");
        });
    });
    CNominatim client(NominatimServers{server.BaseUrl(), ""});
    CNominatimPlace place;
    ASSERT_EQ(client.ReverseGeocode(CNominatimQuery{}, place, 0), S_OK);
    EXPECT_EQ(place.m_strDisplayName, "tady");
    EXPECT_TRUE(emptyWhileAnswering);
}

TEST(RequestPacing, OnlyThePublicOsmHostIsPaced)
{
    // The whole host name counts, in either case; scheme and port do not. The last row only begins
    // with the public name and is another host.
    const std::pair<const char*, bool> cases[] = {
        {"https://nominatim.openstreetmap.org/", true},
        {"http://NOMINATIM.openstreetmap.org:80/", true},
        {"https://open.mapquestapi.com/", false},
        {"http://127.0.0.1:8080/", false},
        {"http://nominatim.openstreetmap.org.example/", false},
    };
    for (const auto& [url, paced] : cases)
        EXPECT_EQ(IsPublicOsmServer(url), paced) << url;

    // An hour's gap: a turn that were wrongly held back would hang the test.
    RequestPacer pacer(std::chrono::hours(1));
    // There is no next turn until a request has been counted.
    EXPECT_FALSE(pacer.NextTurn());
    // Returns at once and does not count a request by itself, as the next line shows.
    pacer.WaitForTurn();
    EXPECT_FALSE(pacer.NextTurn()) << "a request that never reached the server holds back none";
    const auto sent = RequestPacer::Clock::now();
    pacer.CountRequest(sent);
    // The gap runs from the time the request was sent: one counted at 10:00 puts the next turn at
    // 11:00.
    EXPECT_EQ(pacer.NextTurn(), sent + std::chrono::hours(1));
}

TEST(RequestPacing, OnlyRequestsThatLeftTheComputerCount)
{
    // The first two errors happen before a connection exists, so nothing was sent. After a timeout
    // or a broken connection the server may have had the request, so those count like a success.
    const std::pair<std::uint32_t, bool> cases[] = {
        {ERROR_WINHTTP_NAME_NOT_RESOLVED, false},
        {ERROR_WINHTTP_CANNOT_CONNECT, false},
        {0, true},
        {ERROR_WINHTTP_TIMEOUT, true},
        {ERROR_WINHTTP_CONNECTION_ERROR, true},
        {ERROR_WINHTTP_INVALID_SERVER_RESPONSE, true},
        {ERROR_WINHTTP_SECURE_FAILURE, true},
    };
    for (const auto& [error, reached] : cases)
        EXPECT_EQ(RequestReachedServer(HResultFromError(error)), reached) << error;
}

}  // namespace
}  // namespace jizdomat
