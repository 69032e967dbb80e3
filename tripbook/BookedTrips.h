// Trips the trip book already holds. A row and a trip are the same trip when
// the last path component of the row's record file (column N) and its
// departure date and time (columns A and B) equal the trip's.
#pragma once

#include "records/TripRecord.h"
#include "xls/Sheet.h"

#include <cstddef>
#include <string>

namespace jizdomat {

// Removes from `trips` those that a row of `firstSheet` (the trip book's first
// sheet, as OpenTripBook read it) already holds, keeping the order of the
// rest; gives how many were removed.
std::size_t LeaveOutBookedTrips(TripList& trips, const Sheet& firstSheet);

}  // namespace jizdomat
