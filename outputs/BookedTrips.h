// Trips the trip book already holds. A row and a trip are the same trip when
// the last path component of the row's record file (column N) and its
// departure date and time (columns A and B) equal the trip's.
#pragma once

#include "records/TripRecord.h"

#include <cstddef>
#include <string>
#include <vector>

namespace jizdomat {

// Removes from `trips` those that a row of the first sheet of the workbook at
// `workbookPath` already holds, keeping the order of the rest; gives how many
// were removed. No file at the path (or an empty path) removes none. Throws
// RunError, like the save, when the file there is not a workbook this program
// can read.
//
// A booked trip whose row holds "?" as its departure or arrival place (its
// lookup failed when it was written) goes to `unknownPlaces`, when given, with
// its row, so that the run can look the place up again.
struct BookedTripWithUnknownPlace {
    TripRecord trip;
    int row = 0;
    bool bDeparture = false;  // C holds "?"
    bool bArrival = false;    // F holds "?"
};
std::size_t LeaveOutBookedTrips(TripList& trips, const std::string& workbookPath,
                                std::vector<BookedTripWithUnknownPlace>* unknownPlaces = nullptr);

// A place cell of a booked row, now known: WriteTripBook writes the text there
// and changes nothing else of the row.
struct CompletedPlace {
    int row = 0;
    int column = 0;  // kDeparturePlace or kArrivalPlace
    std::string text;
};

}  // namespace jizdomat
