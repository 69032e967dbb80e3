/*
 * Keeps server answers in one SQLite table, keyed by base URL and exact position, and finds them
 * again by distance. Open comes first; when it meets a damaged file it moves that file away and
 * opens once more. Find narrows the rows with a latitude and longitude box in SQL, then measures
 * each candidate to pick the nearest. Find, Store and Clear run their statements inside
 * StoreStatus, which gives the caller the status.
 */
#include "places/PlaceCache.h"

#include <unistd.h>

#include <cstdio>

#include "places/PlaceDistance.h"

namespace jizdomat {

namespace {

// Long enough for the other program's short writes, short enough that a cache
// locked for good costs a run a few seconds once.
constexpr int kBusyMilliseconds = 3000;
// IF NOT EXISTS leaves an existing table as it is, so a change of columns here needs a new
// user_version in OpenFile as well. WITHOUT ROWID keeps the rows in key order, so Find's equal
// base_url and latitude range read one stretch of the table.
const char kCreate[] =
    "CREATE TABLE IF NOT EXISTS place ("
    " base_url TEXT NOT NULL, lat REAL NOT NULL, lon REAL NOT NULL, stored_at INTEGER NOT NULL,"
    " place_id TEXT NOT NULL, osm_type INTEGER NOT NULL, osm_id TEXT NOT NULL, display_name TEXT NOT NULL,"
    " house_number TEXT NOT NULL, road TEXT NOT NULL, village TEXT NOT NULL, town TEXT NOT NULL,"
    " city TEXT NOT NULL, county TEXT NOT NULL, postcode TEXT NOT NULL, country TEXT NOT NULL,"
    " country_code TEXT NOT NULL,"
    " PRIMARY KEY (base_url, lat, lon)) WITHOUT ROWID";

// A box across the 180th meridian has its western edge ?4 greater than its eastern edge ?5. With
// 179.9 and -179.9, BETWEEN matches nothing, and the second half accepts 179.95 and -179.95.
const char kFindInBox[] =
    "SELECT lat, lon, place_id, osm_type, osm_id, display_name, house_number, road, village, town, city,"
    " county, postcode, country, country_code FROM place"
    " WHERE base_url = ?1 AND lat BETWEEN ?2 AND ?3 AND stored_at > ?6"
    " AND (lon BETWEEN ?4 AND ?5 OR (?4 > ?5 AND (lon >= ?4 OR lon <= ?5)))";

const char kStore[] =
    "INSERT OR REPLACE INTO place (base_url, lat, lon, stored_at, place_id, osm_type, osm_id, display_name,"
    " house_number, road, village, town, city, county, postcode, country, country_code)"
    " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17)";

// The indexes follow the select list of kFindInBox, where 0 and 1 are the coordinates that Find
// reads itself; a column added there shifts these.
CNominatimPlace PlaceFromRow(const SqliteStatement& row)
{
    CNominatimPlace place;
    place.m_strPlaceId = row.ColumnText(2);
    place.m_nOsmType = static_cast<std::int32_t>(row.ColumnInt(3));
    place.m_strOsmId = row.ColumnText(4);
    place.m_strDisplayName = row.ColumnText(5);
    place.m_strHouseNumber = row.ColumnText(6);
    place.m_strRoad = row.ColumnText(7);
    place.m_strVillage = row.ColumnText(8);
    place.m_strTown = row.ColumnText(9);
    place.m_strCity = row.ColumnText(10);
    place.m_strCounty = row.ColumnText(11);
    place.m_strPostcode = row.ColumnText(12);
    place.m_strCountry = row.ColumnText(13);
    place.m_strCountryCode = row.ColumnText(14);
    return place;
}

}  // namespace

// The second attempt creates the file even if the caller passed false, since SetAside has moved
// the old one from the path. Its status is final: there is no third attempt.
HRESULT PlaceCache::Open(const std::string& path, bool create)
{
    m_strSetAside.clear();
    HRESULT hr = OpenFile(path, create);
    if (IsDamagedStatus(hr)) {
        SetAside(path);
        hr = OpenFile(path, true);
    }
    return hr;
}

HRESULT PlaceCache::OpenFile(const std::string& path, bool create)
{
    // A cache of another version is started anew like a damaged one.
    return m_db.OpenStore(path, create, kBusyMilliseconds, {kCreate, "PRAGMA user_version = 1", 1});
}

// The log takes the new base name because SQLite finds a database's log by adding "-wal" to its
// name. Renaming replaces an earlier ".damaged" file.
void PlaceCache::SetAside(const std::string& path)
{
    // The journal files belong to the damaged file: they go with it or away.
    m_strSetAside = path + ".damaged";
    ::rename(path.c_str(), m_strSetAside.c_str());
    ::rename((path + "-wal").c_str(), (m_strSetAside + "-wal").c_str());
    ::unlink((path + "-shm").c_str());
}

// Clear works on the open database alone, so these files need their own removal. A file that does
// not exist is left out of the result.
std::vector<std::string> PlaceCache::RemoveSetAside(const std::string& path)
{
    std::vector<std::string> removed;
    for (const std::string& file : {path + ".damaged", path + ".damaged-wal"}) {
        if (::unlink(file.c_str()) == 0)
            removed.push_back(file);
    }
    return removed;
}

HRESULT PlaceCache::Find(const std::string& baseUrl, double lat, double lon, double reuseMeters, std::time_t now,
                         CNominatimPlace& place)
{
    return StoreStatus([&] {
        const PositionBox box = BoxAround(lat, lon, reuseMeters);
        SqliteStatement rows(m_db, kFindInBox);
        rows.Bind(1, baseUrl).Bind(2, box.dMinLat).Bind(3, box.dMaxLat).Bind(4, box.dMinLon).Bind(5, box.dMaxLon);
        rows.Bind(6, static_cast<std::int64_t>(now - kPlaceCacheLifetimeSeconds));
        double nearest = reuseMeters;
        bool found = false;
        while (rows.Step()) {
            // The box's corners lie farther away than its sides, so the distance decides. With a
            // reach of 50 m and rows at 40, 30 and 35 m, the limit shrinks to 40, then 30, and the
            // last row is passed over. The equality lets a reach of 0 match a distance of 0.
            const double meters = DistanceMeters(lat, lon, rows.ColumnDouble(0), rows.ColumnDouble(1));
            if (meters <= nearest) {
                nearest = meters;
                place = PlaceFromRow(rows);
                found = true;
            }
        }
        return found ? S_OK : S_FALSE;
    });
}

HRESULT PlaceCache::Store(const std::string& baseUrl, double lat, double lon, const CNominatimPlace& place,
                          std::time_t storedAt)
{
    return StoreStatus([&] {
        SqliteStatement insert(m_db, kStore);
        insert.Bind(1, baseUrl).Bind(2, lat).Bind(3, lon).Bind(4, static_cast<std::int64_t>(storedAt));
        insert.Bind(5, place.m_strPlaceId).Bind(6, static_cast<std::int64_t>(place.m_nOsmType));
        insert.Bind(7, place.m_strOsmId).Bind(8, place.m_strDisplayName).Bind(9, place.m_strHouseNumber);
        insert.Bind(10, place.m_strRoad).Bind(11, place.m_strVillage).Bind(12, place.m_strTown);
        insert.Bind(13, place.m_strCity).Bind(14, place.m_strCounty).Bind(15, place.m_strPostcode);
        insert.Bind(16, place.m_strCountry).Bind(17, place.m_strCountryCode);
        insert.Step();
        return S_OK;
    });
}

HRESULT PlaceCache::Clear()
{
    return StoreStatus([this] {
        m_db.Execute("DELETE FROM place");
        // The cache is a history of where the user has been: the deleted rows
        // must not stay readable in free pages or in the log.
        m_db.Execute("VACUUM");
        // This comes last because in WAL mode VACUUM writes the rebuilt pages to the log; the
        // checkpoint moves them into the database file and cuts the log to zero bytes.
        m_db.Execute("PRAGMA wal_checkpoint(TRUNCATE)");
        return S_OK;
    });
}

}  // namespace jizdomat
