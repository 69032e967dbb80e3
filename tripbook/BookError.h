// The error that stops a run from writing the trip book: its message, in the
// user's words, names the book and says what the user can do about it.
#pragma once

#include "xls/WorkbookError.h"

#include <stdexcept>
#include <string>

namespace jizdomat {

class BookError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the codec found wrong with the book's file, in the user's words: the
// part of a message after "nelze přečíst ...: " or "nelze uložit: ".
std::string BookReasonFor(const WorkbookError& error);

// The user's message for what the codec found wrong with the book's file,
// naming it as `bookPath` (the path the user gave) or else as the codec saw it.
BookError BookErrorFor(const WorkbookError& error, const std::string& bookPath);
BookError BookErrorFor(const WorkbookError& error);

}  // namespace jizdomat
