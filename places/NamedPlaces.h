// Named places: positions the user has named ("Domov", "Kancelář"), each with
// a radius. A departure or arrival within the radius of one gets its name as
// the address, the nearest place's name when several reach it. Stored in an
// SQLite file with the user's own data (SqliteDatabase); names are UTF-8 and
// unique. A damaged file is the user's data: it is never set aside or
// replaced, only reported by the caller.
#pragma once

#include <string>
#include <vector>

#include "places/SqliteDatabase.h"
#include "records/TripRecord.h"
#include "systemcalls/HResult.h"

namespace jizdomat {

constexpr double kDefaultNamedPlaceRadius = 150.0;  // metres

struct NamedPlace {
    std::string strName;
    double dLat = 0.0;
    double dLon = 0.0;
    double dRadius = kDefaultNamedPlaceRadius;  // metres
    std::string strPurpose{};                   // what trips there are for ("Zákazník Novák"); empty: not said
    TripKind kind = TripKind::None;
};

// Finite, within ±90 and ±180, a finite radius above 0, a name that is not empty.
bool IsValidNamedPlace(const NamedPlace& place);

// The place whose radius reaches the position, the nearest one when several
// do; null when none does.
const NamedPlace* NamedPlaceAt(const std::vector<NamedPlace>& places, double lat, double lon);

class NamedPlaces {
public:
    // Opens the file; with `create` the file and its folders are made when
    // missing, without it a missing file is HResultFromError(ENOENT).
    HRESULT Open(const std::string& path, bool create);
    bool IsOpen() const { return m_db.IsOpen(); }

    // All places, sorted by name.
    HRESULT List(std::vector<NamedPlace>& places);
    // Adds the place, replacing one of the same name. E_INVALIDARG when it is not valid.
    HRESULT Add(const NamedPlace& place);
    // S_FALSE when there is no place of that name.
    HRESULT Remove(const std::string& name);

private:
    SqliteDatabase m_db;
};

}  // namespace jizdomat
