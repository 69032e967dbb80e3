/*
 * Walks the trips on the caller's thread and overwrites both place texts of each one, reporting
 * after every lookup. A lookup that fails yields a placeholder text, so the run goes on to the
 * next.
 */
#include "geocoding/PlaceLookup.h"

#include "geocoding/Nominatim.h"

namespace jizdomat {

namespace {

// A fresh place record for every lookup, so that a failed lookup can never
// show the address of an earlier one.
std::string LookUpPlace(CNominatim& client, const CNominatimQuery& query, NominatimServer server)
{
    CNominatimPlace place;
    const HRESULT hr = client.ReverseGeocode(query, place, ServerNumber(server));
    client.CloseConnection();
    // Compared with S_OK rather than tested for failure, so a success code such as S_FALSE also
    // gives "?".
    return hr == S_OK ? place.m_strDisplayName : std::string("?");
}

}  // namespace

void LookUpPlaces(TripList& trips, NominatimServer server, const NominatimServers& servers,
                  const std::function<void(int done, int total)>& progress)
{
    CNominatim client(servers);
    // Must match the two report() calls per trip below: 3 trips give a total of 6.
    const int total = static_cast<int>(2 * trips.size());
    int done = 0;
    auto report = [&] {
        ++done;
        if (progress)
            progress(done, total);
    };
    for (TripRecord& trip : trips) {
        CNominatimQuery query;
        query.m_dLatitude = trip.dDepartureLat;
        query.m_dLongitude = trip.dDepartureLon;
        trip.strDeparturePlace = LookUpPlace(client, query, server);
        report();
        query.m_dLatitude = trip.dArrivalLat;
        query.m_dLongitude = trip.dArrivalLon;
        trip.strArrivalPlace = LookUpPlace(client, query, server);
        report();
    }
}

}  // namespace jizdomat
