// Trips the trip book already holds. A row and a trip are the same trip when
// the last path component of the row's record file (column N) equals the
// trip's and the row's departure date and time (columns A and B) are the
// trip's departure in either form the program writes: Central European time
// or UTC, whichever the time shift gave when the row was written.
#pragma once

#include "records/SkippedFix.h"
#include "records/TripRecord.h"
#include "xls/Sheet.h"

#include <cstddef>
#include <string>
#include <vector>

namespace jizdomat {

// A place cell of a booked row that holds "?" (its lookup failed when the row
// was written), with the position the trip gives it, so that the run can look
// the place up again.
struct UnknownPlaceCell {
    int row = 0;
    int column = 0;  // kDeparturePlace or kArrivalPlace
    double dLat = 0.0;
    double dLon = 0.0;
};

// Removes from `trips` those that a row of `firstSheet` (the first sheet of
// the trip book at `workbookPath`, as OpenTripBook read it) already holds,
// keeping the order of the rest; gives how many were removed. `bAdjustTime`
// says which form the trips' times are in. A booked row whose arrival
// (columns D and E) is not the trip's (its record file grew after the row was
// written) is told to `warn`, naming the record file and the row; the row
// stays as it is. The "?" place cells of every row of a booked trip (a record
// file that lay in two folders has two rows) go to `unknownPlaces`, when
// given, each cell once, in the order of the trips and their rows.
std::size_t LeaveOutBookedTrips(TripList& trips, const Sheet& firstSheet, const std::string& workbookPath,
                                bool bAdjustTime = true, const WarningSink& warn = {},
                                std::vector<UnknownPlaceCell>* unknownPlaces = nullptr);

// A text for one cell of a row already in the book: a place cell of a booked
// row now known, or a place named afterwards with its purpose and kind.
// WriteTripBook and the mending of rows write it there and change nothing else
// of the row.
struct CellChange {
    int row = 0;
    int column = 0;
    std::string text;
};

}  // namespace jizdomat
