// Texts between the program (UTF-8) and the workbook (BIFF8 unicode strings:
// one byte a character when every character is below U+0100, else UTF-16LE).
#pragma once

#include "compoundfile/BiffBytes.h"

#include <string>
#include <string_view>

namespace jizdomat::biff {

// Invalid UTF-8 sequences become U+FFFD rather than ending the run.
std::u16string Utf8ToUtf16(const std::string& text);
std::string Utf16ToUtf8(const std::u16string& text);

bool FitsOneByte(const std::u16string& text);

// The characters of a string in the chosen width (no count, no option byte).
void PutCharacters(Bytes& out, std::u16string_view text, bool highByte);

// A string with an 8-bit character count (sheet and font names).
void PutShortString(Bytes& out, const std::u16string& text);

// A string with a 16-bit character count (cells, SST entries).
void PutLongString(Bytes& out, const std::u16string& text);

}  // namespace jizdomat::biff
