#include "places/KnownPlaceTexts.h"

#include "nominatim/Nominatim.h"
#include "places/OfflinePlaceText.h"
#include "places/PlaceLookup.h"

namespace jizdomat {

KnownPlaceTexts::KnownPlaceTexts(const KnownPlaceSources& sources)
    : m_namedPlaces(sources.namedPlaces), m_dReuseMeters(sources.dReuseMeters)
{
    // Only a cache that is there: this reads, it never makes one.
    if (!sources.strCachePath.empty() && Succeeded(m_cache.Open(sources.strCachePath, false)))
        for (const NominatimServer server : {NominatimServer::OpenStreetMap, NominatimServer::MapQuest})
            m_lookupUrls.push_back(NominatimReverseUrl(sources.servers, server));
    if (!sources.strOfflinePlacesPath.empty())
        m_gazetteer.Open(sources.strOfflinePlacesPath);
}

std::vector<std::string> KnownPlaceTexts::At(double lat, double lon)
{
    std::vector<std::string> texts;
    if (const NamedPlace* named = NamedPlaceAt(m_namedPlaces, lat, lon))
        texts.push_back(named->strName);
    for (const std::string& url : m_lookupUrls) {
        CNominatimPlace place;
        // Any age: an address stored long ago may still stand in the book.
        if (m_cache.Find(url, lat, lon, m_dReuseMeters, kPlaceCacheLifetimeSeconds, place) == S_OK)
            texts.push_back(place.m_strDisplayName);
    }
    if (m_gazetteer.IsOpen())
        texts.push_back(OfflinePlaceText(m_gazetteer.PlaceAt(lat, lon)));
    return texts;
}

}  // namespace jizdomat
