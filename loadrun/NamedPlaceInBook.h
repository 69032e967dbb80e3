// A place named after its trips were written, applied to the whole trip book:
// every row whose record file (column N) is still there is analysed again for
// its positions, and an end within the new place takes its name where the
// cell holds "?" or a text the place sources give that position without the
// new place (KnownPlaceTexts.h; no server is asked). A text the user typed
// stays. P and Q are filled as BookMending.h says.
#pragma once

#include <string>
#include <vector>

#include "loadrun/BookMending.h"
#include "places/KnownPlaceTexts.h"

namespace jizdomat {

// Gives the cells changed; waits for a book another program holds as a Load
// does (BookWait's defaults); throws BookError with the book as it was.
std::vector<CellChange> ApplyNamedPlaceToBook(const std::string& workbookPath, const NamedPlace& place,
                                              const KnownPlaceSources& sources);

}  // namespace jizdomat
