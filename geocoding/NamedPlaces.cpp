/*
 * Stores named places in one SQLite table and finds the place whose circle covers a coordinate.
 * Open prepares the file and its schema and comes first; List, Add and Remove then each prepare a
 * statement of their own on the shared connection m_db. SQLite failures travel as exceptions
 * inside each body and leave as status codes through Guarded. The search by coordinate works on a
 * list already in memory and does not touch the database.
 */
#include "geocoding/NamedPlaces.h"

#include <cmath>
#include <new>

#include "geocoding/PlaceDistance.h"

namespace jizdomat {

namespace {

constexpr int kBusyMilliseconds = 3000;
constexpr std::int64_t kSchemaVersion = 1;

const char kSchema[] =
    "CREATE TABLE IF NOT EXISTS named_place ("
    " name TEXT PRIMARY KEY NOT NULL, lat REAL NOT NULL, lon REAL NOT NULL, radius REAL NOT NULL)";
const char kList[] = "SELECT name, lat, lon, radius FROM named_place ORDER BY name";
// The name is the primary key, so adding a name that exists replaces its row.
const char kAdd[] = "INSERT OR REPLACE INTO named_place (name, lat, lon, radius) VALUES (?1, ?2, ?3, ?4)";
const char kRemove[] = "DELETE FROM named_place WHERE name = ?1";

template <typename Body>
HRESULT Guarded(Body body)
{
    try {
        return body();
    } catch (const SqliteError& e) {
        return e.Status();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

}  // namespace

// The limits are inclusive for coordinates, so 90 and -180 pass, while a radius of 0 fails.
bool IsValidNamedPlace(const NamedPlace& place)
{
    return !place.strName.empty() && std::isfinite(place.dLat) && std::isfinite(place.dLon)
           && std::fabs(place.dLat) <= 90 && std::fabs(place.dLon) <= 180 && std::isfinite(place.dRadius)
           && place.dRadius > 0;
}

// Nearest means nearest centre among the circles that contain the point: 80 m from a place of
// radius 100 beats 50 m from one of radius 40, which does not reach. A tie keeps the earlier
// entry. The result points into the caller's vector and is valid only while that is unchanged.
const NamedPlace* NamedPlaceAt(const std::vector<NamedPlace>& places, double lat, double lon)
{
    const NamedPlace* nearest = nullptr;
    double nearestMeters = 0.0;
    for (const NamedPlace& place : places) {
        const double meters = DistanceMeters(lat, lon, place.dLat, place.dLon);
        if (meters <= place.dRadius && (!nearest || meters < nearestMeters)) {
            nearest = &place;
            nearestMeters = meters;
        }
    }
    return nearest;
}

HRESULT NamedPlaces::Open(const std::string& path, bool create)
{
    HRESULT hr = m_db.Open(path, create, kBusyMilliseconds);
    if (Failed(hr))
        return hr;
    hr = Guarded([this] {
        m_db.Execute("PRAGMA journal_mode=WAL");
        m_db.CheckIntegrity();
        const std::int64_t found = SchemaVersion(m_db);
        if (found == kSchemaVersion)
            return S_OK;
        if (found != 0)  // a later version's file: left alone
            return HResultFromSqlite(SQLITE_NOTADB);
        // Table and version number are committed together, so an Open cut short leaves version 0
        // and the next one starts over.
        SqliteTransaction transaction(m_db);
        m_db.Execute(kSchema);
        // Must stay equal to kSchemaVersion, or the next Open would refuse the file.
        m_db.Execute("PRAGMA user_version = 1");
        transaction.Commit();
        return S_OK;
    });
    if (Failed(hr))
        m_db.Close();
    return hr;
}

HRESULT NamedPlaces::List(std::vector<NamedPlace>& places)
{
    return Guarded([&] {
        // Rows gather in a local list, so a failure halfway leaves the caller's list as it was.
        std::vector<NamedPlace> found;
        SqliteStatement rows(m_db, kList);
        while (rows.Step())
            found.push_back({rows.ColumnText(0), rows.ColumnDouble(1), rows.ColumnDouble(2), rows.ColumnDouble(3)});
        places = std::move(found);
        return S_OK;
    });
}

HRESULT NamedPlaces::Add(const NamedPlace& place)
{
    if (!IsValidNamedPlace(place))
        return E_INVALIDARG;
    return Guarded([&] {
        SqliteStatement add(m_db, kAdd);
        add.Bind(1, place.strName).Bind(2, place.dLat).Bind(3, place.dLon).Bind(4, place.dRadius);
        add.Step();
        return S_OK;
    });
}

HRESULT NamedPlaces::Remove(const std::string& name)
{
    return Guarded([&] {
        SqliteStatement remove(m_db, kRemove);
        remove.Bind(1, name);
        remove.Step();
        // No deleted row means the name was not stored, which is reported as S_FALSE, still a
        // success code.
        return sqlite3_changes(m_db.Handle()) > 0 ? S_OK : S_FALSE;
    });
}

}  // namespace jizdomat
