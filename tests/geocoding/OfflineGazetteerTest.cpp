// The offline places: the shipped file (GeoNames' cities500) answering a table
// of positions with the texts a trip book shows, and files that are missing,
// cut short, random or hostile, which are refused whole and never read past.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "places/OfflineGazetteer.h"
#include "places/OfflinePlaceText.h"
#include "tests/support/CaseName.h"
#include "tests/support/TempFolder.h"

namespace jizdomat {
namespace {

const HRESULT kDamaged = HResultFromError(ERROR_FILE_CORRUPT);

std::string ShippedBytes()
{
    std::ifstream in(JM_GAZETTEER_FILE, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct PositionCase {
    const char* name;
    double lat;
    double lon;
    const char* text;
};

class ShippedPlaces : public testing::TestWithParam<PositionCase> {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(s_gazetteer.Open(JM_GAZETTEER_FILE), S_OK) << JM_GAZETTEER_FILE; }
    static OfflineGazetteer s_gazetteer;
};
OfflineGazetteer ShippedPlaces::s_gazetteer;

TEST_P(ShippedPlaces, GiveTheTripBookText)
{
    const PositionCase& c = GetParam();
    EXPECT_EQ(OfflinePlaceText(s_gazetteer.PlaceAt(c.lat, c.lon)), c.text);
}

const PositionCase kPositions[] = {
    // Centres
    {"Prague Old Town Square", 50.08753, 14.42133, "Praha"},
    {"Brno Freedom Square", 49.19425, 16.60842, "Brno"},
    {"Ostrava centre", 49.8353, 18.2924, "Ostrava"},
    {"Plzen centre", 49.7475, 13.3776, "Plzeň"},
    // Inside a city, far from its point, near a village's
    {"Brno Bystrc", 49.2238, 16.5201, "Brno"},
    {"Prague Karlin section", 50.0927, 14.4500, "Praha – Karlín"},
    {"Prague Modrany section", 50.0066, 14.4090, "Praha – Modřany"},
    {"Bohumin old town section", 49.9130, 18.3420, "Bohumín – Starý Bohumín"},
    // Villages and the country between towns
    {"village Vez", 49.5639, 15.4591, "Věž"},
    {"west of the village Vez", 49.5633, 15.4256, "Věž (2 km Z)"},
    {"field between Kolin and Kutna Hora", 49.9827, 15.2255, "Červené Pečky (1 km V)"},
    // Sea
    {"North Sea", 55.0, 3.0, "?"},
    {"Baltic off Rugen", 54.9, 14.2, "?"},
    // Poles and the antimeridian
    {"north pole", 90.0, 0.0, "?"},
    {"south pole", -90.0, 45.0, "?"},
    {"Longyearbyen", 78.2233, 15.6469, "Longyearbyen, SJ"},
    {"McMurdo", -77.84, 166.7, "McMurdo Station, AQ (1 km SV)"},
    {"Labasa on Vanua Levu", -16.4332, 179.3645, "Labasa, FJ"},
    {"Pacific on the antimeridian", 0.0, 180.0, "?"},
    {"Pacific west of the antimeridian", 0.0, -180.0, "?"},
    // Abroad
    {"Vienna centre", 48.2085, 16.3721, "Vienna – Innere Stadt, AT"},
    {"Bratislava old town", 48.1440, 17.1100, "Bratislava – Staré Mesto, SK"},
    {"Dresden centre", 51.0504, 13.7373, "Dresden, DE"},
};
INSTANTIATE_TEST_SUITE_P(Positions, ShippedPlaces, testing::ValuesIn(kPositions), test::NameFromTable());

// A small places file written by the test: each place's latitude, longitude,
// radius in metres, country and name.
struct TestPlace {
    double lat, lon;
    std::uint16_t radius;
    const char* country;
    std::string name;
};

void Put32(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::uint32_t BandOf(double lat)
{
    return std::min<std::uint32_t>(719, static_cast<std::uint32_t>(std::floor((lat + 90) * 4)));
}

std::string PlacesFile(std::vector<TestPlace> places)
{
    std::sort(places.begin(), places.end(), [](const TestPlace& a, const TestPlace& b) {
        return std::pair(BandOf(a.lat), std::lround(a.lon * 1e5)) < std::pair(BandOf(b.lat), std::lround(b.lon * 1e5));
    });
    std::string names, body;
    std::vector<std::uint32_t> starts(721, 0);
    for (const TestPlace& p : places) {
        ++starts[BandOf(p.lat) + 1];
        Put32(body, static_cast<std::uint32_t>(std::lround(p.lat * 1e5)));
        Put32(body, static_cast<std::uint32_t>(std::lround(p.lon * 1e5)));
        Put32(body, static_cast<std::uint32_t>(names.size()));
        body += static_cast<char>(p.radius & 0xFF);
        body += static_cast<char>(p.radius >> 8);
        body += p.country;
        names += static_cast<char>(p.name.size());
        names += p.name;
    }
    for (int i = 0; i < 720; ++i)
        starts[i + 1] += starts[i];
    std::string file = "JMPLACES";
    Put32(file, 1);
    Put32(file, static_cast<std::uint32_t>(places.size()));
    Put32(file, 720);
    Put32(file, static_cast<std::uint32_t>(names.size()));
    for (std::uint32_t s : starts)
        Put32(file, s);
    return file + body + names;
}

std::string OfflineText(const std::string& bytes, double lat, double lon)
{
    OfflineGazetteer gazetteer;
    EXPECT_EQ(gazetteer.OpenBytes(bytes.data(), bytes.size()), S_OK);
    return OfflinePlaceText(gazetteer.PlaceAt(lat, lon));
}

TEST(OfflinePlaces, DistanceInWholeKilometresAndEightCompassPointsFromThePlace)
{
    const std::string file = PlacesFile({{50.0, 15.0, 500, "CZ", "Obec"}});
    const double kmLat = 1 / 111.195;
    const double kmLon = kmLat / std::cos(50.0 * M_PI / 180);
    EXPECT_EQ(OfflineText(file, 50.0 + 0.4 * kmLat, 15.0), "Obec");
    EXPECT_EQ(OfflineText(file, 50.0 + 0.6 * kmLat, 15.0), "Obec (1 km S)");
    EXPECT_EQ(OfflineText(file, 50.0 + 2.1 * kmLat, 15.0 + 2.1 * kmLon), "Obec (3 km SV)");
    EXPECT_EQ(OfflineText(file, 50.0, 15.0 + 5 * kmLon), "Obec (5 km V)");
    EXPECT_EQ(OfflineText(file, 50.0 - 3 * kmLat, 15.0 + 3 * kmLon), "Obec (4 km JV)");
    EXPECT_EQ(OfflineText(file, 50.0 - 12 * kmLat, 15.0), "Obec (12 km J)");
    EXPECT_EQ(OfflineText(file, 50.0 - 2 * kmLat, 15.0 - 2 * kmLon), "Obec (3 km JZ)");
    EXPECT_EQ(OfflineText(file, 50.0, 15.0 - 29 * kmLon), "Obec (29 km Z)");
    EXPECT_EQ(OfflineText(file, 50.0 + 7 * kmLat, 15.0 - 7 * kmLon), "Obec (10 km SZ)");
    EXPECT_EQ(OfflineText(file, 50.0, 15.0 - 31 * kmLon), "?");
}

TEST(OfflinePlaces, ABigPlaceCoversItsGroundAndTheSmallestCircleWins)
{
    const std::string file = PlacesFile({{49.0, 16.0, 8000, "CZ", "Město"},
                                         {49.0, 16.115, 300, "CZ", "Ves"},
                                         {49.05, 16.0, 300, "CZ", "Samota"},
                                         {49.0, 15.98, 1000, "CZ", "Město – Čtvrť"}});
    EXPECT_EQ(OfflineText(file, 49.0, 16.105), "Město");          // 0.7 km from Ves, 7.7 km from Město
    EXPECT_EQ(OfflineText(file, 49.05, 16.0), "Samota");          // within both: the smaller
    EXPECT_EQ(OfflineText(file, 49.0, 15.981), "Město – Čtvrť");  // the section before its city
    EXPECT_EQ(OfflineText(file, 49.0, 16.13), "Ves (1 km V)");    // nearer Ves's circle than Město's
}

TEST(OfflinePlaces, AcrossTheAntimeridianAndAroundAPole)
{
    const std::string file = PlacesFile({{-16.8, 179.95, 1000, "FJ", "West, FJ"},
                                         {-16.8, -179.95, 1000, "FJ", "East, FJ"},
                                         {89.9, 100.0, 1000, "??", "Pól"}});
    EXPECT_EQ(OfflineText(file, -16.8, -179.99), "East, FJ (4 km Z)");
    EXPECT_EQ(OfflineText(file, -16.8, 179.99), "West, FJ (4 km V)");
    EXPECT_EQ(OfflineText(file, -16.8, 180.0), "West, FJ (5 km V)");
    EXPECT_EQ(OfflineText(file, 89.95, -80.0), "Pól (17 km S)");  // over the pole
    EXPECT_EQ(OfflineText(file, 90.0, 0.0), "Pól (11 km S)");
}

TEST(OfflinePlaces, AMissingFileIsNamedByItsStatus)
{
    test::TempFolder temp;
    OfflineGazetteer gazetteer;
    const HRESULT hr = gazetteer.Open((temp / "missing.jmplaces").string());
    EXPECT_EQ(hr, HResultFromError(ENOENT));
    EXPECT_EQ(DescribeGazetteerStatus(hr), "no such file");
    EXPECT_FALSE(gazetteer.IsOpen());
    EXPECT_EQ(OfflinePlaceText(gazetteer.PlaceAt(50, 14)), "?");
    EXPECT_EQ(gazetteer.Open(temp.Path().string()), kDamaged);  // a folder
}

TEST(OfflinePlaces, EveryShortenedShippedFileIsRefused)
{
    const std::string whole = ShippedBytes();
    ASSERT_GT(whole.size(), 1000000u);
    test::TempFolder temp;
    for (const std::size_t size :
         {std::size_t(0), std::size_t(7), std::size_t(24), std::size_t(2908), whole.size() / 2, whole.size() - 1}) {
        const std::string path = temp.Write("cut.jmplaces", whole.substr(0, size));
        OfflineGazetteer gazetteer;
        EXPECT_EQ(gazetteer.Open(path), kDamaged) << size;
        EXPECT_FALSE(gazetteer.PlaceAt(50, 14)) << size;
    }
}

TEST(OfflinePlaces, RandomAndAlteredBytesAreRefusedOrReadSafely)
{
    const std::string whole = ShippedBytes();
    std::mt19937 random(19);
    for (int round = 0; round < 200; ++round) {
        std::string bytes;
        if (round < 20) {
            bytes.resize(random() % 5000);
            for (char& c : bytes)
                c = static_cast<char>(random());
            if (round % 2 == 0 && bytes.size() >= 8)
                std::memcpy(bytes.data(), "JMPLACES", 8);
            OfflineGazetteer gazetteer;
            EXPECT_EQ(gazetteer.OpenBytes(bytes.data(), bytes.size()), kDamaged);
            continue;
        }
        // A byte changed in the shipped file: refused, or every lookup still answers from inside it.
        bytes = whole;
        bytes[random() % bytes.size()] ^= static_cast<char>(1 + random() % 255);
        OfflineGazetteer gazetteer;
        if (gazetteer.OpenBytes(bytes.data(), bytes.size()) == S_OK) {
            for (int i = 0; i < 20; ++i)
                (void)OfflinePlaceText(
                    gazetteer.PlaceAt(35 + (random() % 3000) / 100.0, -10 + (random() % 5000) / 100.0));
        }
    }
}

TEST(OfflinePlaces, NamesThatAreNotCleanUtf8AreRefused)
{
    for (const std::string& name : {std::string("\xC3"), std::string("a\nb"), std::string("\xED\xA0\x80"),
                                    std::string("\xC0\xAF"), std::string()}) {
        const std::string file = PlacesFile({{50.0, 15.0, 500, "CZ", name}});
        OfflineGazetteer gazetteer;
        EXPECT_EQ(gazetteer.OpenBytes(file.data(), file.size()), kDamaged) << name;
    }
    const std::string bad = PlacesFile({{50.0, 15.0, 500, "c\x01", "Obec"}});
    OfflineGazetteer gazetteer;
    EXPECT_EQ(gazetteer.OpenBytes(bad.data(), bad.size()), kDamaged);
}

}  // namespace
}  // namespace jizdomat
