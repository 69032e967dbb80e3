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

// Runs the store of named places against real SQLite files in a temporary folder, and the lookup
// that picks a place for a position against a plain list. The store tests open the file first,
// then add, remove and list, and compare statuses exactly. For damaged and former files the test
// writes the file itself before the store sees it. One test starts four processes on the same
// former file, to show that upgrading it stands up to competition.
constexpr double kLat = 49.195;
constexpr double kLon = 16.608;

// gtest builds a new fixture for each test, so no test sees another's file.
class NamedPlacesTest : public ::testing::Test {
protected:
    std::string StorePath() const { return (m_temp.Path() / "data/KORDEX/JizdomatMini/named-places.sqlite").string(); }
    test::TempFolder m_temp{test::TempFolder::AsTmpdir};
};

// Three adds under two names must leave two rows, the second "Kancelář" with the values of the
// later add.
TEST_F(NamedPlacesTest, AddReplacesByNameRemoveAndListByName)
{
    NamedPlaces store;
    // Must come before the opening with true, which creates the file and would hide what this
    // checks.
    EXPECT_EQ(store.Open(StorePath(), false), HResultFromError(ENOENT)) << "listing creates nothing";
    ASSERT_EQ(store.Open(StorePath(), true), S_OK);
    ASSERT_EQ(store.Add({"Kancelář", 49.2, 16.6, 80}), S_OK);
    ASSERT_EQ(store.Add({"Domov", kLat, kLon, 150}), S_OK);
    ASSERT_EQ(store.Add({"Kancelář", -33.5, -70.25, 40}), S_OK);
    // S_FALSE is a success code, so only an exact comparison tells "nothing to remove" from S_OK.
    EXPECT_EQ(store.Remove("Chata"), S_FALSE);

    std::vector<NamedPlace> places;
    ASSERT_EQ(store.List(places), S_OK);
    ASSERT_EQ(places.size(), 2u);
    // "Kancelář" was added first, so this order comes from the name and not from insertion.
    EXPECT_EQ(places[0].strName, "Domov");
    EXPECT_EQ(places[1].strName, "Kancelář");
    EXPECT_EQ(places[1].dLat, -33.5);
    EXPECT_EQ(places[1].dLon, -70.25);
    EXPECT_EQ(places[1].dRadius, 40);

    EXPECT_EQ(store.Remove("Domov"), S_OK);
    ASSERT_EQ(store.List(places), S_OK);
    ASSERT_EQ(places.size(), 1u);
    // Read and write for the owner, nothing for group and others.
    EXPECT_EQ(test::FileMode(StorePath()), 0600u);
}

TEST_F(NamedPlacesTest, RefusesWhatIsNoPlace)
{
    // NaN compares false with every number, so a check written as "below -90 or above 90" would
    // let it through. Infinity likewise passes a bare "greater than 0" for the radius.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        // Each case spoils one field and keeps the others valid, so a refusal can only come from
        // that field.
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
    // A refused Add must leave no row behind.
    std::vector<NamedPlace> places;
    ASSERT_EQ(store.List(places), S_OK);
    EXPECT_TRUE(places.empty());
    // The limits themselves are valid, and a radius may be a fraction of a metre.
    EXPECT_TRUE(IsValidNamedPlace({"Pól", -90, 180, 0.5}));
}

TEST_F(NamedPlacesTest, NearestPlaceWhoseRadiusReachesThePosition)
{
    // Metres north of Domov, the circles cover -150 to 150, -70 to 230 and 480 to 520.
    const std::vector<NamedPlace> places{
        {"Domov", kLat, kLon, 150},
        {"Soused", NorthBy(kLat, 80), kLon, 150},
        {"Daleko", NorthBy(kLat, 500), kLon, 20},
    };
    // Where two circles overlap, the nearer centre wins: at 30 m Domov is 30 m away and Soused 50,
    // at 50 m it is 50 against 30. At 229 m Soused is 149 m away and still reaches, at 231 m it no
    // longer does.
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
    // Even an opening that may create the file must not replace this one.
    const HRESULT hr = store.Open(StorePath(), true);
    EXPECT_TRUE(IsDamagedStatus(hr)) << std::hex << hr;
    EXPECT_EQ(test::FileBytes(StorePath()), "Domov 49.195 16.608 150\n");
    EXPECT_FALSE(std::filesystem::exists(StorePath() + ".damaged"));
}

// A file as the program kept it before places had a purpose and a kind.
void WriteFormerSchemaFile(const std::string& path)
{
    // The store has not run yet, so the folders are made here.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA journal_mode=WAL;"
                           "CREATE TABLE named_place (name TEXT PRIMARY KEY NOT NULL, lat REAL NOT NULL,"
                           " lon REAL NOT NULL, radius REAL NOT NULL);"
                           "INSERT INTO named_place VALUES ('Domov', 49.195, 16.608, 150);"
                           "INSERT INTO named_place VALUES ('Kancelář', 49.2, 16.6, 80);"
                           "PRAGMA user_version = 1;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Closing the last connection moves the WAL into the main file, so the store starts from one
    // complete file.
    sqlite3_close(db);
}

// Its places stay, with neither purpose nor kind, and take both from then on.
TEST_F(NamedPlacesTest, FileOfTheFormerSchemaIsMigratedNotRebuilt)
{
    WriteFormerSchemaFile(StorePath());
    NamedPlaces store;
    // The false forbids creating a file, not using a former one: the Add below still writes
    // through this opening.
    ASSERT_EQ(store.Open(StorePath(), false), S_OK);
    std::vector<NamedPlace> places;
    ASSERT_EQ(store.List(places), S_OK);
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[0].strName, "Domov");
    EXPECT_EQ(places[0].dRadius, 150);
    EXPECT_EQ(places[0].strPurpose, "");
    EXPECT_EQ(places[0].kind, TripKind::None);

    NamedPlace office = places[1];
    office.strPurpose = "Kancelář firmy";
    office.kind = TripKind::Business;
    ASSERT_EQ(store.Add(office), S_OK);
    // A second store reads the values back from the file, not from the first store's memory.
    NamedPlaces again;
    ASSERT_EQ(again.Open(StorePath(), false), S_OK) << "opened again at the new version";
    ASSERT_EQ(again.List(places), S_OK);
    EXPECT_EQ(places[1].strPurpose, "Kancelář firmy");
    EXPECT_EQ(places[1].kind, TripKind::Business);
    EXPECT_EQ(places[0].dLat, 49.195);
}

// Several programs opening the former file at once (the dialog and two command
// lines): each upgrades it or finds it upgraded, none fails, no place is lost.
TEST_F(NamedPlacesTest, ProcessesOpeningTheFormerFileAtOnceAllSucceed)
{
    WriteFormerSchemaFile(StorePath());
    std::vector<pid_t> children;
    for (int i = 0; i < 4; ++i) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            // Opened after the fork, because a SQLite connection must not be carried from parent
            // to child.
            NamedPlaces store;
            std::vector<NamedPlace> places;
            const bool ok = store.Open(StorePath(), false) == S_OK && store.List(places) == S_OK && places.size() == 2;
            // _exit leaves without the fixture's teardown and without going on to fork or run
            // further tests in the child.
            _exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // The exit code has a meaning only after a normal exit, so a child killed by a signal
        // fails here too.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a process could not open the file";
    }
    NamedPlaces store;
    std::vector<NamedPlace> places;
    ASSERT_EQ(store.Open(StorePath(), false), S_OK);
    ASSERT_EQ(store.List(places), S_OK);
    EXPECT_EQ(places.size(), 2u);
}

}  // namespace
}  // namespace jizdomat
