// The columns of a trip-book row on the first sheet, A to R.
#pragma once

namespace jizdomat {

enum TripBookColumn {
    kDepartureDate = 0,
    kDepartureTime,
    kDeparturePlace,
    kArrivalDate,
    kArrivalTime,
    kArrivalPlace,
    kFuelDeparture,
    kFuelArrival,
    kOdometerDeparture,
    kOdometerArrival,
    kDistanceOdometer,
    kDistanceGps,
    kMaxSpeed,
    kRecordFile,
    kFolder,
    kRefuelledAmount = 17,
};

}  // namespace jizdomat
