// UTF-8 to Windows-1250, the code page the record layer works in.
#pragma once

#include <cstddef>
#include <string_view>

namespace jizdomat {

// True when every byte of the text is below 0x80 (such text needs no conversion).
bool IsAscii(std::string_view text);

// Converts UTF-8 text to code page 1250 into `out` and gives the number of bytes
// written (never more than `outSize`). An invalid byte sequence and a character
// the code page lacks each become one "?".
std::size_t Utf8ToCp1250(std::string_view utf8, char* out, std::size_t outSize);

}  // namespace jizdomat
