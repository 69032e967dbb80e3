// The step of the Load run that gives every trip its departure and arrival
// address, in list order (departure, then arrival). Each position is answered
// by the first that knows it: a named place whose radius reaches it (the
// nearest), the place cache (the same server's place nearest to it within the
// reuse distance, less than a year old), the server. A server's answer goes
// into the cache; a failed lookup ("?") never does. All server lookups of a
// run share one client and its session. With the offline places chosen, they
// take the server's place and the cache is neither read nor written.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "nominatim/NominatimServers.h"
#include "places/NamedPlaces.h"
#include "records/TripRecord.h"

namespace jizdomat {

constexpr double kDefaultPlaceReuseMeters = 30.0;

struct PlaceLookupOptions {
    std::string strCachePath;                        // the place cache; empty: none read or written
    std::vector<NamedPlace> namedPlaces;             // as ReadNamedPlacesFile gives them
    std::string strOfflinePlacesPath;                // the offline places file; empty: the server
    double dReuseMeters = kDefaultPlaceReuseMeters;  // 0: only the very same position
    // The cache is read when it is there, and neither made nor written (a run
    // that only shows what it would write).
    bool bCacheReadOnly = false;
    // Called after each lookup with the lookups done and their total (two per
    // trip, one per place asked again).
    std::function<void(int done, int total)> progress;
    // Asked before each lookup; true ends the step there.
    std::function<bool()> stopRequested;
    // A cache or offline places file that cannot be used: one line, and the step goes on.
    std::function<void(const std::string& message)> warn;
};

// Where the addresses of a run came from.
struct PlaceCounts {
    int nNamed = 0;
    int nCached = 0;
    int nServer = 0;
    int nOffline = 0;  // from the offline places
    int nFailed = 0;   // "?": the server could not be asked or gave no address, or no offline place is near
};

// A place of a trip written before whose lookup failed: asked again beside
// the new trips' places. `strPlace` is what the lookup gives ("?" again when it
// fails again, or when the step ended before it).
struct PlaceAskedAgain {
    double dLat = 0.0;
    double dLon = 0.0;
    std::string strPlace = "?";
};

// A failed lookup gives the place text "?". The places asked again come after
// the trips' own, in their order.
PlaceCounts LookUpPlaces(TripList& trips, std::vector<PlaceAskedAgain>& askedAgain, NominatimServer server,
                         const NominatimServers& servers, const PlaceLookupOptions& options = {});
PlaceCounts LookUpPlaces(TripList& trips, NominatimServer server, const NominatimServers& servers,
                         const PlaceLookupOptions& options = {});

// The named places of the file at `path`: none when there is no file yet; a
// file that cannot be read gives none and one line to `warn` (which may be empty).
std::vector<NamedPlace> ReadNamedPlacesFile(const std::string& path,
                                            const std::function<void(const std::string&)>& warn);

}  // namespace jizdomat
