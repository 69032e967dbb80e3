// Reading the fields of a sentence, and numbers from the front of a text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace jizdomat {

// A decimal number from the leading numeric characters of a text: an optional
// sign, digits with an optional point and exponent. 0 when there are none; an
// out-of-range value gives what strtod gives (infinity or 0).
double ReadLeadingNumber(std::string_view text);

// An integer from a leading sign and digits; 0 when there are none. Values beyond
// 32 bits stop at the nearest limit.
int ReadLeadingInteger(std::string_view text);

// The fields of a sentence (separated by "," or "*"; field 0 is the address
// field with its "$"), found in one pass over it: the separators of fields 0 to
// 9, and the first "*" with the end of the field after it, the checksum field.
// The scan stops once it has these, and works on the text where it lies.
class SentenceFields {
public:
    static constexpr std::size_t kFields = 10;

    explicit SentenceFields(std::string_view sentence = {});

    std::string_view Text() const { return m_text; }
    // Field i (below kFields); a field past the end of the sentence is empty.
    std::string_view Field(std::size_t i) const;
    // Field i's number (ReadLeadingNumber), 0 for an empty field. It is read
    // from the field's start on: a number stops at the separator all the same.
    double Number(std::size_t i) const;
    // Where the first "*" is, and where the field after it ends (the next
    // separator, or the end of the text); npos for both when there is no "*".
    std::size_t Star() const { return m_nStar; }
    std::size_t ChecksumFieldEnd() const { return m_nChecksumEnd; }

private:
    std::string_view m_text;
    std::uint32_t m_separators[kFields] = {};
    std::size_t m_nSeparators = 0;
    std::size_t m_nStar = std::string_view::npos;
    std::size_t m_nChecksumEnd = std::string_view::npos;
};

}  // namespace jizdomat
