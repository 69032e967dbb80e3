// The trip book: one row per trip appended to the first sheet of the workbook
// at `workbookPath` (a new workbook with a header row when there is no file
// there yet). Marks refuelling in `trips` first. The first and last row of the
// run carry fills; a trip without odometer readings continues the odometer of
// the row above by its GPS distance.
//
// Throws RunError, leaving any file at the path as it was, when the path is
// empty, when the file there is not a workbook this program can read, or when
// the save fails.
#pragma once

#include "records/TripRecord.h"

#include <string>

namespace jizdomat {

void WriteTripBook(TripList& trips, const std::string& workbookPath);

}  // namespace jizdomat
