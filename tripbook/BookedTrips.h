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

// A booked trip whose row holds "?" as its departure or arrival place (its
// lookup failed when it was written), with its row, so that the run can look
// the place up again.
struct BookedTripWithUnknownPlace {
    TripRecord trip;
    int row = 0;
    bool bDeparture = false;  // C holds "?"
    bool bArrival = false;    // F holds "?"
};

// Removes from `trips` those that a row of `firstSheet` (the first sheet of
// the trip book at `workbookPath`, as OpenTripBook read it) already holds,
// keeping the order of the rest; gives how many were removed. `bAdjustTime`
// says which form the trips' times are in. A booked row whose arrival
// (columns D and E) is not the trip's (its record file grew after the row was
// written) is told to `warn`, naming the record file and the row; the row
// stays as it is. Booked trips whose row holds "?" for a place go to
// `unknownPlaces`, when given.
std::size_t LeaveOutBookedTrips(TripList& trips, const Sheet& firstSheet, const std::string& workbookPath,
                                bool bAdjustTime = true, const WarningSink& warn = {},
                                std::vector<BookedTripWithUnknownPlace>* unknownPlaces = nullptr);

// A place cell of a booked row, now known: WriteTripBook writes the text there
// and changes nothing else of the row.
struct CompletedPlace {
    int row = 0;
    int column = 0;  // kDeparturePlace or kArrivalPlace
    std::string text;
};

}  // namespace jizdomat
