// Named places: the store (UTF-8 names, replace by name, remove, what is
// refused, a damaged file left alone) and which place names a position.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <limits>

#include "places/NamedPlaces.h"
#include "tests/support/TempFolder.h"
#include "tests/geocoding/StoreFiles.h"

namespace jizdomat {
namespace {

using test::NorthBy;

constexpr double kLat = 49.195;
constexpr double kLon = 16.608;

class NamedPlacesTest : public ::testing::Test {
protected:
    std::string StorePath() const { return (m_temp.Path() / "data/KORDEX/JizdomatMini/named-places.sqlite").string(); }
    test::TempFolder m_temp{test::TempFolder::AsTmpdir};
};

TEST_F(NamedPlacesTest, AddReplacesByNameRemoveAndListByName)
{
    NamedPlaces store;
    EXPECT_EQ(store.Open(StorePath(), false), HResultFromError(ENOENT)) << "listing creates nothing";
    ASSERT_EQ(store.Open(StorePath(), true), S_OK);
    ASSERT_EQ(store.Add({"Kancelář", 49.2, 16.6, 80}), S_OK);
    ASSERT_EQ(store.Add({"Domov", kLat, kLon, 150}), S_OK);
    ASSERT_EQ(store.Add({"Kancelář", -33.5, -70.25, 40}), S_OK);
    EXPECT_EQ(store.Remove("Chata"), S_FALSE);

    std::vector<NamedPlace> places;
    ASSERT_EQ(store.List(places), S_OK);
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[0].strName, "Domov");
    EXPECT_EQ(places[1].strName, "Kancelář");
    EXPECT_EQ(places[1].dLat, -33.5);
    EXPECT_EQ(places[1].dLon, -70.25);
    EXPECT_EQ(places[1].dRadius, 40);

    EXPECT_EQ(store.Remove("Domov"), S_OK);
    ASSERT_EQ(store.List(places), S_OK);
    ASSERT_EQ(places.size(), 1u);
    EXPECT_EQ(test::FileMode(StorePath()), 0600u);
}

TEST_F(NamedPlacesTest, RefusesWhatIsNoPlace)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        NamedPlace place;
    } cases[] = {
        {"empty name", {"", kLat, kLon, 150}},
        {"latitude above 90", {"X", 90.5, kLon, 150}},
        {"longitude below -180", {"X", kLat, -180.5, 150}},
        {"latitude not a number", {"X", nan, kLon, 150}},
        {"longitude infinite", {"X", kLat, inf, 150}},
        {"radius 0", {"X", kLat, kLon, 0}},
        {"radius negative", {"X", kLat, kLon, -5}},
        {"radius infinite", {"X", kLat, kLon, inf}},
    };
    NamedPlaces store;
    ASSERT_EQ(store.Open(StorePath(), true), S_OK);
    for (const auto& c : cases)
        EXPECT_EQ(store.Add(c.place), E_INVALIDARG) << c.name;
    std::vector<NamedPlace> places;
    ASSERT_EQ(store.List(places), S_OK);
    EXPECT_TRUE(places.empty());
    EXPECT_TRUE(IsValidNamedPlace({"Pól", -90, 180, 0.5}));
}

TEST_F(NamedPlacesTest, NearestPlaceWhoseRadiusReachesThePosition)
{
    const std::vector<NamedPlace> places{
        {"Domov", kLat, kLon, 150},
        {"Soused", NorthBy(kLat, 80), kLon, 150},
        {"Daleko", NorthBy(kLat, 500), kLon, 20},
    };
    const struct {
        double metresNorth;
        const char* expected;
    } cases[] = {
        {0, "Domov"}, {30, "Domov"},   {50, "Soused"}, {200, "Soused"}, {229, "Soused"},
        {231, ""},    {-149, "Domov"}, {-151, ""},     {300, ""},       {490, "Daleko"},
    };
    for (const auto& c : cases) {
        const NamedPlace* found = NamedPlaceAt(places, NorthBy(kLat, c.metresNorth), kLon);
        EXPECT_EQ(found ? found->strName : std::string(), c.expected) << c.metresNorth << " m north";
    }
}

TEST_F(NamedPlacesTest, DamagedFileIsLeftAsItIs)
{
    std::filesystem::create_directories(std::filesystem::path(StorePath()).parent_path());
    test::WriteFileBytes(StorePath(), "Domov 49.195 16.608 150\n");
    NamedPlaces store;
    const HRESULT hr = store.Open(StorePath(), true);
    EXPECT_TRUE(IsDamagedStatus(hr)) << std::hex << hr;
    EXPECT_EQ(test::FileBytes(StorePath()), "Domov 49.195 16.608 150\n");
    EXPECT_FALSE(std::filesystem::exists(StorePath() + ".damaged"));
}

}  // namespace
}  // namespace jizdomat
