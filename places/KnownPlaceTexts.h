// Every text the place sources could have given a position without asking a
// server: the named place that reaches it, each server's cached place near it
// (the reuse distance, of any age) and the offline place. A text in a book's
// place cell that is one of them was written by the program, not typed by the
// user. A source that cannot be opened gives nothing.
#pragma once

#include <string>
#include <vector>

#include "nominatim/NominatimServers.h"
#include "places/NamedPlaces.h"
#include "places/OfflineGazetteer.h"
#include "places/PlaceCache.h"

namespace jizdomat {

struct KnownPlaceSources {
    std::vector<NamedPlace> namedPlaces;  // but the one just added
    std::string strCachePath;             // empty: none; never made or written
    std::string strOfflinePlacesPath;
    NominatimServers servers;
    double dReuseMeters = 30.0;
};

class KnownPlaceTexts {
public:
    explicit KnownPlaceTexts(const KnownPlaceSources& sources);
    std::vector<std::string> At(double lat, double lon);

private:
    std::vector<NamedPlace> m_namedPlaces;
    PlaceCache m_cache;
    std::vector<std::string> m_lookupUrls;  // the cache's keys, one per server
    OfflineGazetteer m_gazetteer;
    double m_dReuseMeters;
};

}  // namespace jizdomat
