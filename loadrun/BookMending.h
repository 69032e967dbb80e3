// Rows already written, mended when the user names a place afterwards: the
// place cell takes the new name only while it still holds a text the program
// wrote there (never one the user typed), and the purpose (P) and kind (Q)
// cells of the row are filled only where they are empty, by the rules of a new
// trip (TripClassification.h: the arrival's place gives both, the departure's
// the kind alone). The book is changed under its lock (BookLock.h) by a safe
// save; every other cell and format stays as it was.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "places/NamedPlaces.h"
#include "tripbook/BookLock.h"
#include "tripbook/BookedTrips.h"
#include "xls/Sheet.h"

namespace jizdomat {

// The changes naming one end of the row makes: `placeColumn` is kDeparturePlace
// or kArrivalPlace; the cell is changed when it holds one of `replaceable`.
std::vector<CellChange> NamePlaceInRow(const Sheet& sheet, int row, int placeColumn,
                                       const std::vector<std::string>& replaceable, const NamedPlace& place);

// The book at `workbookPath` read under its lock; `changes` gives what to
// write into its first sheet, and when that is anything the book is saved.
// Gives the changes written (none when there is no book). Throws BookError
// with the book as it was.
std::vector<CellChange> ChangeBookCells(const std::string& workbookPath,
                                        const std::function<std::vector<CellChange>(const Sheet&)>& changes,
                                        const BookWait& wait);

// The rows changed, 1-based as a spreadsheet shows them, each once.
std::set<int> ChangedRows(const std::vector<CellChange>& changes);
// "řádek 895" or "řádky 12, 895": the same rows in words.
std::string ChangedRowsText(const std::vector<CellChange>& changes);

}  // namespace jizdomat
