/*
 * Fills in the place texts of a run: LookUpPlaces walks the trips and then the positions asked
 * again, and passes each one to a single PlaceSources object. That object holds the state the
 * lookups share: the client, the open cache or offline file, the counters and the flags for
 * warnings already given. PlaceAt goes down its sources and returns at the first answer, or "?"
 * when none is found. A cache that fails is closed and the run goes on without it, so store
 * trouble reaches the caller as a warning and not as an error.
 */
#include "places/PlaceLookup.h"

#include <cerrno>
#include <ctime>
#include <vector>

#include "places/NamedPlaces.h"
#include "nominatim/Nominatim.h"
#include "places/OfflinePlaceText.h"
#include "places/PlaceCache.h"

namespace jizdomat {

namespace {

// The sources of one run's addresses, tried in their order.
class PlaceSources {
public:
    // `options` is kept by reference and read again at every lookup, so it must outlive this
    // object; LookUpPlaces holds to that by making the object a local of its own call.
    PlaceSources(NominatimServer server, const NominatimServers& servers, const PlaceLookupOptions& options)
        : m_options(options), m_server(server), m_client(servers), m_strLookupUrl(NominatimReverseUrl(servers, server))
    {
        // A stop reaches the lookup in flight, not only the next one.
        if (options.stopRequested)
            m_client.StopWhen(options.stopRequested);
        // The offline file wins when both paths are set: the cache is then not even opened.
        if (!options.strOfflinePlacesPath.empty())
            OpenOfflinePlaces();
        else if (!options.strCachePath.empty())
            OpenCache(options.strCachePath, !options.bCacheReadOnly);
    }

    // Each call adds one to exactly one counter, whichever way it returns, so the counters add up
    // to the lookups done.
    std::string PlaceAt(double lat, double lon)
    {
        if (const NamedPlace* named = NamedPlaceAt(m_options.namedPlaces, lat, lon)) {
            ++m_counts.nNamed;
            return named->strName;
        }
        // Final for this position: an offline miss is "?" and does not fall through to the cache
        // or the server.
        if (!m_options.strOfflinePlacesPath.empty())
            return OfflinePlaceAt(lat, lon);
        // Read once, so that the age check in Find and the time given to Store belong to the same
        // moment.
        const std::time_t now = std::time(nullptr);
        CNominatimPlace place;
        if (m_cache.IsOpen()) {
            // Three outcomes: S_OK is a hit, a failure gives the cache up, and any other success
            // code is a miss that goes on to the server.
            const HRESULT hr = m_cache.Find(m_strLookupUrl, lat, lon, m_options.dReuseMeters, now, place);
            if (hr == S_OK) {
                ++m_counts.nCached;
                return place.m_strDisplayName;
            }
            if (Failed(hr))
                GiveUpCache(hr);
        }
        // A fresh place record for every lookup, so that a failed lookup can
        // never show the address of an earlier one.
        place = CNominatimPlace();
        CNominatimQuery query;
        query.m_dLatitude = lat;
        query.m_dLongitude = lon;
        const HRESULT hr = m_client.ReverseGeocode(query, place, ServerNumber(m_server));
        m_client.CloseConnection();
        // Stricter than Failed(): a success code other than S_OK counts as a failed lookup too,
        // and returning here keeps "?" out of the Store below.
        if (hr != S_OK) {
            ++m_counts.nFailed;
            // Without the HTTP library every server lookup would fail alike, so the reason is told
            // once per run; other failures only show in nFailed.
            if (hr == HResultFromError(ERROR_MOD_NOT_FOUND) && !m_bNoHttpLibraryTold) {
                m_bNoHttpLibraryTold = true;
                Warn(NoHttpLibraryMessage());
            }
            return "?";
        }
        ++m_counts.nServer;
        // Tested again because a failed Find above may have closed the cache in the meantime.
        if (m_cache.IsOpen() && !m_options.bCacheReadOnly) {
            const HRESULT stored = m_cache.Store(m_strLookupUrl, lat, lon, place, now);
            if (Failed(stored))
                GiveUpCache(stored);
        }
        return place.m_strDisplayName;
    }

    const PlaceCounts& Counts() const { return m_counts; }

private:
    void Warn(const std::string& message)
    {
        if (m_options.warn)
            m_options.warn(message);
    }

    // A read-only run (a dry run) makes no cache: none there is nothing to read.
    void OpenCache(const std::string& path, bool create)
    {
        m_strCachePath = path;
        const HRESULT hr = m_cache.Open(path, create);
        if (!create && hr == HResultFromError(ENOENT))
            return;
        if (!m_cache.SetAsidePath().empty() && Succeeded(hr))
            Warn("Mezipaměť míst " + path + " byla poškozená; zůstává jako " + m_cache.SetAsidePath() +
                 " a začíná se znovu.");
        else if (Failed(hr))
            Warn("Mezipaměť míst " + path + " nelze použít (" + DescribeStoreStatus(hr) +
                 "); načítání pokračuje bez ní.");
    }

    // The offline places file is shipped with the program: one that cannot be
    // read costs one message, and every place of the run is "?".
    void OpenOfflinePlaces()
    {
        if (const HRESULT hr = m_gazetteer.Open(m_options.strOfflinePlacesPath); Failed(hr))
            WarnOfflinePlaces(hr);
    }

    void WarnOfflinePlaces(HRESULT hr)
    {
        Warn("The offline places file " + m_options.strOfflinePlacesPath + " cannot be read (" +
             DescribeGazetteerStatus(hr) + "); the places are \"?\".");
    }

    std::string OfflinePlaceAt(double lat, double lon)
    {
        const std::optional<GazetteerMatch> match = m_gazetteer.PlaceAt(lat, lon);
        // A damaged part of the file is found by the first lookup that reads it:
        // the same one message, and "?" from then on.
        if (Failed(m_gazetteer.Status()) && !m_bOfflineDamageTold) {
            m_bOfflineDamageTold = true;
            WarnOfflinePlaces(m_gazetteer.Status());
        }
        // Both counters are plain int members, so the conditional yields the counter itself and
        // the increment changes it in place.
        ++(match ? m_counts.nOffline : m_counts.nFailed);
        return OfflinePlaceText(match);
    }

    // Ends the cache for the rest of the run, not just for this position, so a broken file costs
    // one warning and later lookups go straight to the server.
    void GiveUpCache(HRESULT hr)
    {
        m_cache.Close();
        Warn("Mezipaměť míst " + m_strCachePath + " nelze použít (" + DescribeStoreStatus(hr) +
             "); načítání pokračuje bez ní.");
    }

    const PlaceLookupOptions& m_options;
    NominatimServer m_server;
    CNominatim m_client;
    std::string m_strLookupUrl;  // the key of its answers in the cache
    PlaceCache m_cache;
    OfflineGazetteer m_gazetteer;
    bool m_bOfflineDamageTold = false;
    bool m_bNoHttpLibraryTold = false;
    std::string m_strCachePath;
    PlaceCounts m_counts;
};

}  // namespace

PlaceCounts LookUpPlaces(TripList& trips, std::vector<PlaceAskedAgain>& askedAgain, NominatimServer server,
                         const NominatimServers& servers, const PlaceLookupOptions& options)
{
    PlaceSources sources(server, servers, options);
    // Two lookups per trip: 3 trips and 2 positions asked again give 8, so progress runs from 1 of
    // 8 to 8 of 8.
    const int total = static_cast<int>(2 * trips.size() + askedAgain.size());
    int done = 0;
    // False means only that a stop was asked for before this lookup, and `place` then keeps its
    // old text. A failed lookup returns true with "?" written, so it does not end the run.
    auto lookUp = [&](std::string& place, double lat, double lon) {
        if (options.stopRequested && options.stopRequested())
            return false;
        place = sources.PlaceAt(lat, lon);
        if (options.progress)
            options.progress(++done, total);
        return true;
    };
    for (TripRecord& trip : trips) {
        // The || keeps the order and stops early: a stop at the departure leaves the arrival
        // unasked, and the return skips the positions asked again as well.
        if (!lookUp(trip.strDeparturePlace, trip.dDepartureLat, trip.dDepartureLon) ||
            !lookUp(trip.strArrivalPlace, trip.dArrivalLat, trip.dArrivalLon))
            return sources.Counts();
    }
    for (PlaceAskedAgain& place : askedAgain) {
        if (!lookUp(place.strPlace, place.dLat, place.dLon))
            break;
    }
    return sources.Counts();
}

PlaceCounts LookUpPlaces(TripList& trips, NominatimServer server, const NominatimServers& servers,
                         const PlaceLookupOptions& options)
{
    // With nothing to ask again, the total is just twice the number of trips.
    std::vector<PlaceAskedAgain> none;
    return LookUpPlaces(trips, none, server, servers, options);
}

std::vector<NamedPlace> ReadNamedPlacesFile(const std::string& path,
                                            const std::function<void(const std::string&)>& warn)
{
    std::vector<NamedPlace> places;
    NamedPlaces named;
    // Opened without `create`, so that reading the names never leaves a new file behind.
    HRESULT hr = named.Open(path, false);
    if (hr == HResultFromError(ENOENT))
        return places;  // none named yet
    if (Succeeded(hr))
        hr = named.List(places);
    if (Failed(hr)) {
        // Drops any rows List may have added before it failed: the caller gets the whole list or
        // none of it.
        places.clear();
        if (warn)
            warn("Pojmenovaná místa v " + path + " nelze přečíst (" + DescribeStoreStatus(hr) +
                 "); načítání pokračuje bez nich a soubor zůstává, jak je.");
    }
    return places;
}

}  // namespace jizdomat
