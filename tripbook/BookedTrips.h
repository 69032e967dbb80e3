// Trips the trip book already holds. A row and a trip are the same trip when
// the last path component of the row's record file (column N) and its
// departure date and time (columns A and B) equal the trip's.
#pragma once

#include "records/TripRecord.h"

#include <cstddef>
#include <string>

namespace jizdomat {

// Removes from `trips` those that a row of the first sheet of the workbook at
// `workbookPath` already holds, keeping the order of the rest; gives how many
// were removed. No file at the path (or an empty path) removes none. Throws
// BookError, like the save, when the file there is not a workbook this program
// can read.
std::size_t LeaveOutBookedTrips(TripList& trips, const std::string& workbookPath);

}  // namespace jizdomat
