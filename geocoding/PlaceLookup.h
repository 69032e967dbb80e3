// The step of the Load run that gives every trip its departure and arrival
// address: two reverse-geocoding lookups per trip, in list order (departure,
// then arrival), on one client whose session all lookups share.
#pragma once

#include <functional>

#include "geocoding/NominatimServers.h"
#include "records/TripRecord.h"

namespace jizdomat {

// A failed lookup gives the place text "?". progress (when given) is called
// after each lookup with the lookups done and their total (two per trip).
void LookUpPlaces(TripList& trips, NominatimServer server, const NominatimServers& servers,
                  const std::function<void(int done, int total)>& progress = {});

}  // namespace jizdomat
