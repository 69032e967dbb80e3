// The trip book: one row per trip appended to the first sheet of the workbook
// at `workbookPath` (a new workbook with a header row when there is no file
// there yet). A trip that the analysis marked refuelled (Refuelling.h) gets its
// column R, and a refuelling between the book's last trip row and the run's
// first trip goes into that row's R. The first and last row of the run carry
// fills; a trip without odometer readings continues the odometer of the row
// above by its GPS distance.
//
// Throws BookError, leaving any file at the path as it was, when the path is
// empty, when the file there is not a workbook this program can read, or when
// the save fails.
#pragma once

#include "tripbook/BookedTrips.h"
#include "xls/Workbook.h"
#include "records/TripRecord.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace jizdomat {

// The book at `workbookPath` as the run will write it: loaded (or new, with its
// header row), its first sheet and the row of the run's first trip. Throws
// BookError as WriteTripBook does when the path is empty, the file is no
// workbook, or `tripCount` rows do not fit below the last row.
struct OpenedTripBook {
    std::unique_ptr<Workbook> book;
    Sheet* sheet = nullptr;
    int row = 0;
};
OpenedTripBook OpenTripBook(const std::string& workbookPath, std::size_t tripCount);

// `checkpoint` is called during the save up to the moment the new book takes
// the old one's place; it throws to give the save up (a stop asked for by the
// user), the book then as it was. `cells` are written into rows already in
// the book (places completed, rows mended); with no trips, only they change.
void WriteTripBook(const TripList& trips, const std::string& workbookPath, const std::function<void()>& checkpoint = {},
                   const std::vector<CellChange>& cells = {});

// The book's path as the user gave it (for the messages) and where it is
// saved: the end of its symbolic links, made absolute (FinalTarget), found
// once by the checks of a run and carried to its lock and its save.
struct BookPlace {
    std::string path;
    std::filesystem::path target;
};

// The same on a book already opened (OpenTripBook, with room for `trips`), so
// that a run reads its book once; saved at `place.target`.
void WriteTripBook(const TripList& trips, OpenedTripBook opened, const BookPlace& place,
                   const std::function<void()>& checkpoint = {}, const std::vector<CellChange>& cells = {});

}  // namespace jizdomat
