/*
 * Keeps the user's places in one SQLite table and picks, from a list already in memory, the place
 * that reaches a position. Open has to succeed before List, Add or Remove can work on the table.
 * The position search never touches the database: a caller loads the places with List and passes
 * them to NamedPlaceAt.
 */
#include "places/NamedPlaces.h"

#include <cmath>

#include "places/PlaceDistance.h"

namespace jizdomat {

namespace {

constexpr int kBusyMilliseconds = 3000;
const char kCreate[] = "CREATE TABLE IF NOT EXISTS named_place ("
                       " name TEXT PRIMARY KEY NOT NULL, lat REAL NOT NULL, lon REAL NOT NULL, radius REAL NOT NULL,"
                       " purpose TEXT NOT NULL DEFAULT '', kind TEXT NOT NULL DEFAULT '')";
// Version 1 had no purpose and kind: its places keep their rows and get neither.
const SqliteDatabase::Upgrade kUpgrades[] = {
    {1, "ALTER TABLE named_place ADD COLUMN purpose TEXT NOT NULL DEFAULT ''"},
    {1, "ALTER TABLE named_place ADD COLUMN kind TEXT NOT NULL DEFAULT ''"},
};
const char kList[] = "SELECT name, lat, lon, radius, purpose, kind FROM named_place ORDER BY name";
// The name is the primary key, so adding "Domov" again replaces its whole row. SQLite compares
// names byte by byte here, so "domov" would be a second place.
const char kAdd[] = "INSERT OR REPLACE INTO named_place (name, lat, lon, radius, purpose, kind)"
                    " VALUES (?1, ?2, ?3, ?4, ?5, ?6)";
const char kRemove[] = "DELETE FROM named_place WHERE name = ?1";

}  // namespace

bool IsValidNamedPlace(const NamedPlace& place)
{
    return !place.strName.empty() && std::isfinite(place.dLat) && std::isfinite(place.dLon) &&
           std::fabs(place.dLat) <= 90 && std::fabs(place.dLon) <= 180 && std::isfinite(place.dRadius) &&
           place.dRadius > 0;
}

// The radius decides who takes part, the distance who wins: at 120 m with radius 500 and 80 m with
// radius 100, the second is chosen, while one at 60 m with radius 50 is passed over. On equal
// distances the earlier place stays. The result points into the vector and is valid only while
// that is unchanged.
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
    // A file of another version is left alone: it is the user's data.
    return m_db.OpenStore(path, create, kBusyMilliseconds, {kCreate, "PRAGMA user_version = 2", 2, kUpgrades});
}

HRESULT NamedPlaces::List(std::vector<NamedPlace>& places)
{
    return StoreStatus([&] {
        std::vector<NamedPlace> found;
        SqliteStatement rows(m_db, kList);
        while (rows.Step()) {
            NamedPlace place{rows.ColumnText(0), rows.ColumnDouble(1), rows.ColumnDouble(2), rows.ColumnDouble(3),
                             rows.ColumnText(4)};
            TripKindFromName(rows.ColumnText(5), place.kind);  // another word: no kind
            found.push_back(std::move(place));
        }
        // Handed over only after the last row, so an exception while reading leaves the caller's
        // list as it was.
        places = std::move(found);
        return S_OK;
    });
}

HRESULT NamedPlaces::Add(const NamedPlace& place)
{
    if (!IsValidNamedPlace(place))
        return E_INVALIDARG;
    return StoreStatus([&] {
        SqliteStatement add(m_db, kAdd);
        add.Bind(1, place.strName).Bind(2, place.dLat).Bind(3, place.dLon).Bind(4, place.dRadius);
        add.Bind(5, place.strPurpose).Bind(6, TripKindName(place.kind));
        add.Step();
        return S_OK;
    });
}

HRESULT NamedPlaces::Remove(const std::string& name)
{
    return StoreStatus([&] {
        SqliteStatement remove(m_db, kRemove);
        remove.Bind(1, name);
        remove.Step();
        // Deleting an unknown name is no error to SQLite, so the count of deleted rows tells the
        // cases apart; read it before another statement changes it.
        return sqlite3_changes(m_db.Handle()) > 0 ? S_OK : S_FALSE;
    });
}

}  // namespace jizdomat
