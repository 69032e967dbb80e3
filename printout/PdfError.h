// The error that stops the printable trip book: its message, in the user's
// words, names the PDF and what is wrong with it.
#pragma once

#include <stdexcept>

namespace jizdomat {

class PdfError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace jizdomat
