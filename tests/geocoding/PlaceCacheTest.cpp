// The place cache: which stored place a lookup may reuse (distance, server,
// age), files private to the user, and a cache that is damaged, locked by
// another process or shared by two at once.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "places/PlaceCache.h"
#include "places/PlaceDistance.h"
#include "tests/support/TempFolder.h"
#include "tests/geocoding/StoreFiles.h"

namespace jizdomat {
namespace {

using test::NorthBy;

constexpr double kLat = 49.195;
constexpr double kLon = 16.608;
// A fixed clock, handed to Store and Find in these tests, keeps the ages exact whatever day the
// tests run.
constexpr std::time_t kNow = 1'800'000'000;
constexpr std::time_t kDay = 24 * 3600;
const std::string kOsm = "https://nominatim.openstreetmap.org/";
const std::string kOwn = "http://127.0.0.1:8080/";

// Only the display name varies. The road and the OSM type are set as well, so that a test can tell
// whether the cache brings back more than the name.
CNominatimPlace Place(const std::string& text)
{
    CNominatimPlace place;
    place.m_strDisplayName = text;
    place.m_strRoad = "Hlavní";
    place.m_nOsmType = 2;
    return place;
}

class PlaceCacheTest : public ::testing::Test {
protected:
    // The three folders under the temporary one do not exist at first, so Open has to make them. A
    // test that writes a file here before any Open must make them itself.
    std::string CachePath() const { return (m_temp.Path() / "cache/KORDEX/JizdomatMini/places.sqlite").string(); }

    // The text the cache gives for a position, or "" when it has none.
    std::string Found(PlaceCache& cache, const std::string& baseUrl, double lat, double lon, double reuse,
                      std::time_t now = kNow)
    {
        CNominatimPlace place;
        const HRESULT hr = cache.Find(baseUrl, lat, lon, reuse, now, place);
        // S_FALSE is a plain miss. Any other status fails the test here, because it also comes
        // back as "" and would otherwise satisfy a case that expects no place.
        EXPECT_TRUE(hr == S_OK || hr == S_FALSE) << std::hex << hr;
        return hr == S_OK ? place.m_strDisplayName : std::string();
    }

    test::TempFolder m_temp{test::TempFolder::AsTmpdir};
};

TEST_F(PlaceCacheTest, ReusesTheSameServersPlaceWithinTheDistanceForAYear)
{
    PlaceCache cache;
    ASSERT_EQ(cache.Open(CachePath()), S_OK);
    // Ten days old at kNow, so the cases below reach the age limit by moving only the clock: 354
    // days later the place is 364 days old, 356 days later it is 366.
    ASSERT_EQ(cache.Store(kOsm, kLat, kLon, Place("Domov"), kNow - 10 * kDay), S_OK);
    // About 1.1 km south of the first place, so with a reuse distance of 30 m neither can answer
    // for the other.
    ASSERT_EQ(cache.Store(kOsm, kLat - 0.01, kLon, Place("Old"), kNow - 366 * kDay), S_OK);

    // A degree of longitude shrinks with the cosine of the latitude, here about 0.65, so 25 m east
    // takes as many degrees as some 38 m north. A search that treated both axes alike would miss
    // this place within 30 m.
    const double eastBy25 = kLon + 25 * test::kDegreesPerMetre / std::cos(kLat * 3.14159265359 / 180);
    const struct {
        const char* name;
        std::string baseUrl;
        double lat, lon, reuse;
        std::time_t now;
        const char* expected;
    } cases[] = {
        {"very same position, reuse 0", kOsm, kLat, kLon, 0, kNow, "Domov"},
        {"a metre away, reuse 0", kOsm, NorthBy(kLat, 1), kLon, 0, kNow, ""},
        {"29 m north within 30", kOsm, NorthBy(kLat, 29), kLon, 30, kNow, "Domov"},
        {"31 m north beyond 30", kOsm, NorthBy(kLat, 31), kLon, 30, kNow, ""},
        {"25 m east within 30", kOsm, kLat, eastBy25, 30, kNow, "Domov"},
        {"another server's base URL", kOwn, kLat, kLon, 30, kNow, ""},
        {"stored 364 days before", kOsm, kLat, kLon, 0, kNow + 354 * kDay, "Domov"},
        {"stored 366 days before", kOsm, kLat, kLon, 0, kNow + 356 * kDay, ""},
        {"over a year old nearby", kOsm, kLat - 0.01, kLon, 30, kNow, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Found(cache, c.baseUrl, c.lat, c.lon, c.reuse, c.now), c.expected) << c.name;
}

// Longitudes 179.9999 and -179.9999 differ by 359.9998 as numbers but by 0.0002 degrees the short
// way round. At 89.9999 degrees each point is about 11 m from the pole, so two of them on opposite
// meridians are 22 m apart. A search by a plain range of longitudes finds neither pair.
TEST_F(PlaceCacheTest, ReuseReachesAcrossTheAntimeridianAndThePoles)
{
    // Each pair lies about 22 m apart; the one stored first answers the other.
    const struct {
        const char* name;
        double storedLat, storedLon, lat, lon;
    } cases[] = {
        {"west of the antimeridian from the east", -16.5, 179.9999, -16.5, -179.9999},
        {"east of the antimeridian from the west", 65.0, -179.9999, 65.0, 179.9999},
        {"across the north pole", 89.9999, 0.0, 89.9999, 180.0},
        {"across the south pole", -89.9999, -90.0, -89.9999, 90.0},
        {"near the pole, other longitude", 89.9998, 10.0, 89.9998, 60.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Checks the table itself: a mistyped pair stops here and is not taken for a fault of the
        // cache.
        ASSERT_LT(DistanceMeters(c.storedLat, c.storedLon, c.lat, c.lon), 30);
        // Each case needs an empty cache. Otherwise the place stored by the north pole in the
        // third case would answer the fourth case's lookup in the other hemisphere, about 16 m
        // away. The log and the shared-memory index go too, since SQLite would read a leftover log
        // along with the database.
        for (const char* suffix : {"", "-wal", "-shm"})
            std::filesystem::remove(CachePath() + suffix);
        PlaceCache cache;
        ASSERT_EQ(cache.Open(CachePath()), S_OK);
        ASSERT_EQ(cache.Store(kOsm, c.storedLat, c.storedLon, Place("Tam"), kNow), S_OK);
        EXPECT_EQ(Found(cache, kOsm, c.lat, c.lon, 30), "Tam");
        // Catches a search that loses the sign of the latitude.
        EXPECT_EQ(Found(cache, kOsm, -c.lat, c.lon, 30), "") << "the other hemisphere";
    }
}

TEST_F(PlaceCacheTest, NearestPlaceWinsAndTheWholeRecordComesBack)
{
    PlaceCache cache;
    ASSERT_EQ(cache.Open(CachePath()), S_OK);
    // Both this place and the next lie within the 30 m asked for. The farther one is stored first,
    // and they lie on opposite sides, so the distance has to be compared without its sign.
    ASSERT_EQ(cache.Store(kOsm, NorthBy(kLat, 20), kLon, Place("Twenty"), kNow), S_OK);
    ASSERT_EQ(cache.Store(kOsm, NorthBy(kLat, -8), kLon, Place("Eight"), kNow), S_OK);
    // At distance 0 this would win if the base URL were left out of the search.
    ASSERT_EQ(cache.Store(kOwn, kLat, kLon, Place("Own server"), kNow), S_OK);
    CNominatimPlace place;
    ASSERT_EQ(cache.Find(kOsm, kLat, kLon, 30, kNow, place), S_OK);
    EXPECT_EQ(place.m_strDisplayName, "Eight");
    EXPECT_EQ(place.m_strRoad, "Hlavní");
    EXPECT_EQ(place.m_nOsmType, 2);

    // Storing the very same position again replaces the answer.
    ASSERT_EQ(cache.Store(kOsm, NorthBy(kLat, -8), kLon, Place("Eight again"), kNow), S_OK);
    // If the second Store added a row instead of replacing one, two places would tie at 8 m and
    // the old text could still come back.
    EXPECT_EQ(Found(cache, kOsm, kLat, kLon, 30), "Eight again");

    ASSERT_EQ(cache.Clear(), S_OK);
    EXPECT_EQ(Found(cache, kOsm, kLat, kLon, 30), "");
    // Closing the last connection lets SQLite move its log into the database file, so the bytes
    // read next are the final state. Deleted rows can leave their text in free pages, which no
    // query shows, hence the search through the raw file.
    cache.Close();
    EXPECT_EQ(test::FileBytes(CachePath()).find("Twenty"), std::string::npos) << "a cleared place stays on disk";
}

TEST_F(PlaceCacheTest, MakesItsFoldersAndFilesPrivate)
{
    PlaceCache cache;
    ASSERT_EQ(cache.Open(CachePath()), S_OK);
    ASSERT_EQ(cache.Store(kOsm, kLat, kLon, Place("Domov"), kNow), S_OK);
    for (const char* folder : {"cache", "cache/KORDEX", "cache/KORDEX/JizdomatMini"})
        EXPECT_EQ(test::FileMode(m_temp.Path() / folder), 0700u) << folder;
    // The cache must still be open here: SQLite removes the log and the shared-memory index when
    // the last connection closes, and the count would then be 1.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_temp.Path() / "cache/KORDEX/JizdomatMini")) {
        EXPECT_EQ(test::FileMode(entry.path()), 0600u) << entry.path();
        ++files;
    }
    EXPECT_EQ(files, 3) << "the database, its log and its shared-memory index";
}

TEST_F(PlaceCacheTest, FolderThatCannotBeMadeIsAStatus)
{
    // A regular file in place of the first folder stops its creation even for root, whom
    // permission bits would not hold back.
    test::WriteFileBytes(m_temp.Path() / "cache", "a file where the folder should be");
    PlaceCache cache;
    EXPECT_TRUE(Failed(cache.Open(CachePath())));
    EXPECT_FALSE(cache.IsOpen());
}

TEST_F(PlaceCacheTest, DamagedFileIsSetAsideAndStartedAnew)
{
    // A cache big enough that a page in its middle belongs to the table.
    {
        PlaceCache cache;
        ASSERT_EQ(cache.Open(CachePath()), S_OK);
        // Steps of 0.001 degrees are about 111 m, so a lookup within 30 m can match one place at
        // most. The first lies exactly at kLat, where the cases below look.
        for (int i = 0; i < 400; ++i)
            ASSERT_EQ(cache.Store(kOsm, kLat + i * 0.001, kLon, Place("Ulice " + std::to_string(i)), kNow), S_OK);
    }
    const std::string sound = test::FileBytes(CachePath());
    // Makes sure that the page overwritten next, bytes 12288 to 16383, lies inside the file with
    // more pages after it.
    ASSERT_GT(sound.size(), 5 * 4096u);
    std::string brokenPage = sound;
    // The first page keeps its valid SQLite header and the file its length, so this damage shows
    // only to a check that reads further than the header.
    brokenPage.replace(3 * 4096, 4096, std::string(4096, '\x5a'));

    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"not a database", "Just a text file, not SQLite.\n"},
        {"a page overwritten", brokenPage},
    };
    for (const auto& c : cases) {
        // The file set aside by the case before must go, so that the comparison below sees this
        // case's bytes.
        std::filesystem::remove(CachePath() + ".damaged");
        test::WriteFileBytes(CachePath(), c.bytes);
        PlaceCache cache;
        ASSERT_EQ(cache.Open(CachePath()), S_OK) << c.name;
        EXPECT_EQ(cache.SetAsidePath(), CachePath() + ".damaged") << c.name;
        EXPECT_EQ(test::FileBytes(CachePath() + ".damaged"), c.bytes) << c.name;
        // The sound file held "Ulice 0" at this very position, so an empty answer shows that the
        // new cache took nothing over from the overwritten one.
        EXPECT_EQ(Found(cache, kOsm, kLat, kLon, 30), "") << c.name;
        EXPECT_EQ(cache.Store(kOsm, kLat, kLon, Place("Domov"), kNow), S_OK) << c.name;
        EXPECT_EQ(Found(cache, kOsm, kLat, kLon, 30), "Domov") << c.name;
    }
}

// A database that some other program keeps at the cache's path, made by SQLite itself.
std::string ForeignDatabase(const std::filesystem::path& folder, const char* sql)
{
    // Built under another name and removed again, so the caller gets plain bytes to put at the
    // cache's path.
    const std::string path = (folder / "foreign.sqlite").string();
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    // Closed before the file is read, so that the bytes are those of a finished database.
    sqlite3_close(db);
    const std::string bytes = test::FileBytes(path);
    std::filesystem::remove(path);
    return bytes;
}

TEST_F(PlaceCacheTest, AnotherProgramsDatabaseIsSetAsideOnceUntouched)
{
    // SQLite leaves user_version to the application and starts it at 0, the value a brand-new file
    // has too. A foreign file is therefore known by its tables in the first case, by either sign
    // in the second, and by the number alone in the third.
    const struct {
        const char* name;
        const char* sql;
    } cases[] = {
        {"tables, no version", "CREATE TABLE song (title TEXT); INSERT INTO song VALUES ('Holubí dům')"},
        {"a version of its own", "CREATE TABLE song (title TEXT); PRAGMA user_version = 7"},
        {"only a version", "PRAGMA user_version = 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = ForeignDatabase(m_temp.Path(), c.sql);
        std::filesystem::remove(CachePath() + ".damaged");
        // On the first pass no cache has been opened yet, so the folders are not there for the
        // write below.
        std::filesystem::create_directories(std::filesystem::path(CachePath()).parent_path());
        test::WriteFileBytes(CachePath(), bytes);
        {
            PlaceCache cache;
            ASSERT_EQ(cache.Open(CachePath()), S_OK);
            EXPECT_EQ(cache.SetAsidePath(), CachePath() + ".damaged");
            EXPECT_EQ(cache.Store(kOsm, kLat, kLon, Place("Domov"), kNow), S_OK);
        }
        // Every byte counts: merely switching the database to a write-ahead log would rewrite part
        // of its header. The file has to be recognised as foreign before anything is changed in
        // it.
        EXPECT_EQ(test::FileBytes(CachePath() + ".damaged"), bytes) << "the other program's file was altered";
        EXPECT_FALSE(std::filesystem::exists(CachePath() + ".damaged-wal"));
        PlaceCache again;
        ASSERT_EQ(again.Open(CachePath()), S_OK);
        // The second Open must accept what the first one made. If the new file lacked the marks
        // Open looks for, the places would be lost at every start.
        EXPECT_TRUE(again.SetAsidePath().empty()) << "set aside on every run";
        EXPECT_EQ(Found(again, kOsm, kLat, kLon, 30), "Domov");
    }
}

TEST_F(PlaceCacheTest, LockHeldByAnotherProcessIsABusyStatusNotAHang)
{
    {
        PlaceCache cache;
        ASSERT_EQ(cache.Open(CachePath()), S_OK);
        ASSERT_EQ(cache.Store(kOsm, kLat, kLon, Place("Domov"), kNow), S_OK);
    }
    test::LockingProcess other(CachePath(), "DELETE FROM place");
    // Without the lock the Store below would simply succeed and the test would say nothing about
    // waiting.
    ASSERT_TRUE(other.Held());
    PlaceCache cache;
    ASSERT_EQ(cache.Open(CachePath()), S_OK);
    // Reading goes on beside the other's write; it sees the committed place.
    EXPECT_EQ(Found(cache, kOsm, kLat, kLon, 30), "Domov");
    // SQLite allows one writer at a time, even with a write-ahead log, so this has to give up
    // after a wait and report it.
    const HRESULT stored = cache.Store(kOsm, kLat + 1, kLon, Place("Elsewhere"), kNow);
    EXPECT_TRUE(IsBusyStatus(stored)) << std::hex << stored;
}

TEST_F(PlaceCacheTest, TwoProcessesStoringAtOnceKeepEveryPlace)
{
    constexpr int kPlacesEach = 150;
    std::vector<pid_t> children;
    // The two ranges do not meet: process 0 stores latitudes 49.195 to 49.344 and process 1 50.195
    // to 50.344, so 300 places must be there at the end.
    for (int process = 0; process < 2; ++process) {
        // The parent has no cache open at this point, and must not: an SQLite connection may not
        // be carried across a fork.
        const pid_t pid = ::fork();
        if (pid == 0) {
            // The child says what failed; the parent sees only its exit status.
            PlaceCache cache;
            // Both children may find no file and create it at the same moment, so the race covers
            // Open as well as Store.
            HRESULT hr = cache.Open(CachePath());
            for (int i = 0; hr == S_OK && i < kPlacesEach; ++i) {
                const double lat = kLat + process + i * 0.001;
                CNominatimPlace place;
                hr = cache.Store(kOsm, lat, kLon, Place(std::to_string(process) + "/" + std::to_string(i)), kNow);
                // Reads the place back at once with reuse 0. A miss gives S_FALSE, which ends the
                // loop and counts as a failure like any error.
                if (hr == S_OK)
                    hr = cache.Find(kOsm, lat, kLon, 0, kNow, place);
            }
            if (hr != S_OK)
                std::fprintf(stderr, "process %d: status 0x%08X\n", process, static_cast<unsigned>(hr));
            const bool ok = hr == S_OK;
            // Leaves without running destructors or the rest of the test program, which the child
            // has a copy of; the temporary folder is still in use by the other child. The cache is
            // not closed either, so places may remain in the log, where the next Open finds them.
            _exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    PlaceCache cache;
    ASSERT_EQ(cache.Open(CachePath()), S_OK);
    // A file caught half made by the other process must not be taken for a damaged one, or the
    // places already in it would be set aside with it.
    EXPECT_TRUE(cache.SetAsidePath().empty());
    for (int process = 0; process < 2; ++process)
        for (int i = 0; i < kPlacesEach; ++i)
            ASSERT_EQ(Found(cache, kOsm, kLat + process + i * 0.001, kLon, 0),
                      std::to_string(process) + "/" + std::to_string(i));
}

}  // namespace
}  // namespace jizdomat
