// The place cache: every address a server gave, kept with the URL it was asked
// of (NominatimReverseUrl: base URL and path), the position asked and the time it was stored, so that the next
// lookup near the same place costs no request. An SQLite file (SqliteDatabase),
// shared safely by the dialog and the command line running at the same time.
//
// A damaged file (or one of another program version, or another program's
// database) is set aside as
// "<file>.damaged" and started anew. Every failure is a status: the caller goes
// on without the cache, which is never worth stopping a run for.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "nominatim/Nominatim.h"
#include "places/SqliteDatabase.h"
#include "systemcalls/HResult.h"

namespace jizdomat {

// A stored place is reused for a year; places change slowly, but they change.
constexpr std::time_t kPlaceCacheLifetimeSeconds = 365 * 24 * 3600;

class PlaceCache {
public:
    // Opens (creating it and its folders) the cache file. A damaged file is set
    // aside first (SetAsidePath() then names where); a lock held longer than
    // a few seconds, an unreadable file or folder: the failure's status.
    // With `create` false a missing file is ENOENT and nothing is made (one
    // found damaged is still set aside and started anew).
    HRESULT Open(const std::string& path, bool create = true);
    bool IsOpen() const { return m_db.IsOpen(); }
    void Close() { m_db.Close(); }
    // Where a damaged file was put by Open, or empty.
    const std::string& SetAsidePath() const { return m_strSetAside; }

    // The place stored for `baseUrl` nearest to the position, at most
    // `reuseMeters` away (0: only the very same position) and stored less than
    // a year before `now`. S_OK with `place` filled; S_FALSE when none.
    HRESULT Find(const std::string& baseUrl, double lat, double lon, double reuseMeters, std::time_t now,
                 CNominatimPlace& place);
    // Keeps a server's answer for the position (replacing one of the very same position).
    HRESULT Store(const std::string& baseUrl, double lat, double lon, const CNominatimPlace& place,
                  std::time_t storedAt);
    // Forgets every stored place, also from the file's free pages.
    HRESULT Clear();
    // Removes what Open set aside beside `path` (the damaged file and its log),
    // which still holds the old history; gives the paths removed.
    static std::vector<std::string> RemoveSetAside(const std::string& path);

private:
    HRESULT OpenFile(const std::string& path, bool create);
    void SetAside(const std::string& path);

    SqliteDatabase m_db;
    std::string m_strSetAside;
};

}  // namespace jizdomat
