/*
 * Works out the cell changes that naming a place brings, and writes such changes into a workbook
 * on disk. ChangeBookCells runs the caller's function on the sheet and saves what it returns, a
 * list of the sort NamePlaceInRow builds. The returned list can then go to ChangedRows or
 * ChangedRowsText for reporting.
 */
#include "loadrun/BookMending.h"

#include <algorithm>
#include <set>
#include <sys/stat.h>

#include "tripbook/BookChecks.h"
#include "tripbook/TripBook.h"
#include "tripbook/TripBookColumns.h"

namespace jizdomat {

std::vector<CellChange> NamePlaceInRow(const Sheet& sheet, int row, int placeColumn,
                                       const std::vector<std::string>& replaceable, const NamedPlace& place)
{
    std::vector<CellChange> changes;
    const std::string now = sheet.ReadText(row, placeColumn);
    // A cell that already holds the new name ends the work here too, so that row's empty purpose
    // and kind stay empty.
    if (now == place.strName || std::find(replaceable.begin(), replaceable.end(), now) == replaceable.end())
        return changes;
    changes.push_back({row, placeColumn, place.strName});
    // An empty cell holds no text; one with a number or anything else is the user's.
    const auto empty = [&](int column) { return sheet.ReadText(row, column).empty() && !sheet.NumberAt(row, column); };
    if (placeColumn == kArrivalPlace && !place.strPurpose.empty() && empty(kPurpose))
        changes.push_back({row, kPurpose, place.strPurpose});
    if (place.kind != TripKind::None && empty(kKind))
        changes.push_back({row, kKind, TripKindText(place.kind)});
    return changes;
}

std::vector<CellChange> ChangeBookCells(const std::string& workbookPath,
                                        const std::function<std::vector<CellChange>(const Sheet&)>& changes,
                                        const BookWait& wait)
{
    struct stat status { };
    // Any failure of stat, not just a missing file, counts as no book and gives an empty list
    // instead of an error.
    if (workbookPath.empty() || ::stat(workbookPath.c_str(), &status) != 0)
        return {};
    const BookPlace place = CheckTripBookPlace(workbookPath);
    CheckedTripBook checked = LockCheckedTripBook(place, 0, wait);
    OpenedTripBook& opened = checked.book;
    // Decided on the sheet as read under the lock, not on an earlier reading that may be out of
    // date.
    std::vector<CellChange> changed = changes(*opened.sheet);
    if (changed.empty())
        return changed;
    WriteTripBook({}, std::move(opened), place, {}, changed);
    return changed;
}

std::set<int> ChangedRows(const std::vector<CellChange>& changes)
{
    std::set<int> rows;
    // Rows count from 0 in a change, so 894 becomes 895.
    for (const CellChange& change : changes)
        rows.insert(change.row + 1);
    return rows;
}

std::string ChangedRowsText(const std::vector<CellChange>& changes)
{
    const std::set<int> rows = ChangedRows(changes);
    std::string text = rows.size() == 1 ? "řádek " : "řádky ";
    for (const int row : rows)
        text += (row == *rows.begin() ? "" : ", ") + std::to_string(row);
    return text;
}

}  // namespace jizdomat
