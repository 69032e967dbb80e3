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

#include "outputs/BookedTrips.h"
#include "outputs/Workbook.h"
#include "records/TripRecord.h"

#include <functional>
#include <memory>
#include <string>

namespace jizdomat {

// `checkpoint` is called during the save up to the moment the new book takes
// the old one's place; it throws to give the save up (a stop asked for by the
// user), the book then as it was. `completedPlaces` are written into rows
// already in the book; with no trips, only they change.
void WriteTripBook(TripList& trips, const std::string& workbookPath, const std::function<void()>& checkpoint = {},
                   const std::vector<CompletedPlace>& completedPlaces = {});

// The book at `workbookPath` as the run will write it: loaded (or new, with its
// header row), its first sheet and the row of the run's first trip. Throws
// RunError as WriteTripBook does when the path is empty, the file is no
// workbook, or `tripCount` rows do not fit below the last row.
struct OpenedTripBook {
    std::unique_ptr<Workbook> book;
    Sheet* sheet = nullptr;
    int row = 0;
};
OpenedTripBook OpenTripBook(const std::string& workbookPath, std::size_t tripCount);

}  // namespace jizdomat
