// The columns of a trip-book row on the first sheet, A to S.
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
    kPurpose,
    kKind,
    kRefuelledAmount,
    kDriver,
};

}  // namespace jizdomat
