// Reading the fields of a sentence, and numbers from the front of a text.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string_view>
#include <variant>

namespace jizdomat {

// A decimal number from the leading numeric characters of a text: an optional
// sign, digits with an optional point and exponent. 0 when there are none; an
// out-of-range value gives what strtod gives (infinity or 0).
double ReadLeadingNumber(std::string_view text);

// An integer from a leading sign and digits; 0 when there are none. Values beyond
// 32 bits stop at the nearest limit.
int ReadLeadingInteger(std::string_view text);

// The end of the field that starts at `pos`: the next "," or "*", or npos.
std::size_t FieldEnd(std::string_view text, std::size_t pos);

// Where ScanFields puts one field: a text (a view into the sentence) or a number.
using FieldTarget = std::variant<std::string_view*, double*>;

// Reads the fields of a sentence (fields are separated by "," or "*"; field 0 is
// the address field) as `format` says, one character per field:
//   't' text, 'f' number (ReadLeadingNumber), '_' skipped.
// Each 't' and 'f' takes the next target, in order. A field past the end of the
// sentence reads as an empty text or 0.
void ScanFields(std::string_view sentence, std::string_view format, std::initializer_list<FieldTarget> targets);

}  // namespace jizdomat
