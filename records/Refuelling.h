// Refuelling between consecutive trips: when the next trip leaves with more
// than 5 units of fuel above what this one arrived with.
#pragma once

#include "records/TripRecord.h"

#include <optional>

namespace jizdomat {

// Between the trips of one run.
void MarkRefuelling(TripList& trips);

// Between the book's last trip row, which arrived with `fuelArrival` (its H),
// and the run's first trip: the amount for that row's R, or nothing.
std::optional<double> RefuelledBefore(const TripRecord& first, double fuelArrival);

}  // namespace jizdomat
