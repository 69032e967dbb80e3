// What can be known about the trip book before a Load run analyses a file or
// sends a request, so that a run that could not save ends at once: a path is
// chosen; it names a regular file or nothing yet (a symbolic link is followed,
// also a dangling one); its folder exists and this user may write there; the
// book may be written and given back to its owner and has one hard link; no
// spreadsheet program holds it open (a LibreOffice or Excel lock file beside
// it); it reads as an Excel 97-2003 workbook; its first sheet has room for the
// trips. Each check throws BookError with what the user can do about it.
#pragma once

#include "tripbook/BookLock.h"
#include "tripbook/TripBook.h"

#include <cstddef>
#include <string>

namespace jizdomat {

// The checks that need no lock and read nothing: the path, its kind, its folder.
// Gives the book's place with where it is saved, for the lock and the save.
BookPlace CheckTripBookPlace(const std::string& workbookPath);

// The rest, made while the book is locked: permissions and links, the lock
// files of spreadsheet programs, the workbook itself and its room. Gives the
// book as it was read (or a new one when there is none yet), for the run to
// go on with: a run reads its book once.
OpenedTripBook CheckTripBook(const BookPlace& place, std::size_t tripCount);

// The Load run's way in once its place is checked: the book locked
// (BookLock.h), then checked whole. The lock is held by the result, beside
// the book as read.
struct CheckedTripBook {
    BookLock lock;
    OpenedTripBook book;
};
CheckedTripBook LockCheckedTripBook(const BookPlace& place, std::size_t tripCount, const BookWait& wait);

}  // namespace jizdomat
