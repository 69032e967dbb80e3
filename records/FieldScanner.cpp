#include "records/FieldScanner.h"

#include <bit>
#include <cassert>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace jizdomat {

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Exact powers of ten: a mantissa below 2^53 divided by one of them is the
// correctly rounded value, the same that a full decimal conversion gives.
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The common readings ("4913.3216", "64831.6", "5") without the general
// converter: at most 15 digits, a point, no exponent. False for anything else.
bool ReadPlainDecimal(const char* p, const char* last, double& value)
{
    const char* start = p;
    std::uint64_t mantissa = 0;
    for (; p != last && IsDigit(*p); ++p)
        mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
    const char* point = p;
    if (p != last && *p == '.') {
        for (++p; p != last && IsDigit(*p); ++p)
            mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
    }
    const long nFraction = point == p ? 0 : p - point - 1;
    const long nDigits = (point - start) + nFraction;
    if (nDigits == 0 || nDigits > 15 || (p != last && (*p == 'e' || *p == 'E')))
        return false;
    value = static_cast<double>(mantissa) / kPowersOfTen[nFraction];
    return true;
}

// Steps over a leading "+" or "-"; true for "-".
bool TakeSign(std::string_view text, std::size_t& i)
{
    if (i >= text.size() || (text[i] != '+' && text[i] != '-'))
        return false;
    return text[i++] == '-';
}

}  // namespace

double ReadLeadingNumber(std::string_view text)
{
    std::size_t i = 0;
    const bool bNegative = TakeSign(text, i);
    // Only digits and a point start a number: no second sign, no "inf" or "nan".
    if (i == text.size() || !(IsDigit(text[i]) || text[i] == '.'))
        return 0.0;
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    double value = 0.0;
    if (ReadPlainDecimal(first, last, value))
        return bNegative ? -value : value;
    const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ec == std::errc::invalid_argument)
        return 0.0;
    if (ec == std::errc::result_out_of_range)
        value = std::strtod(std::string(first, end).c_str(), nullptr);  // infinity or 0
    return bNegative ? -value : value;
}

int ReadLeadingInteger(std::string_view text)
{
    std::size_t i = 0;
    const bool bNegative = TakeSign(text, i);
    std::int64_t value = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<std::int64_t>(INT_MAX) + 1)
            value = static_cast<std::int64_t>(INT_MAX) + 1;  // stays beyond both limits
    }
    if (bNegative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

// Bytes of `word` equal to `c` have their top bit set in the result (the lowest
// such byte reliably; bytes above it may show false hits, which are never read).
std::uint64_t BytesEqual(std::uint64_t word, char c)
{
    const std::uint64_t x = word ^ (0x0101010101010101ULL * static_cast<unsigned char>(c));
    return (x - 0x0101010101010101ULL) & ~x & 0x8080808080808080ULL;
}

std::size_t FieldEnd(std::string_view text, std::size_t pos)
{
    // Eight bytes at a time: this scan covers every sentence the analysis decodes.
    for (; pos + 8 <= text.size(); pos += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + pos, 8);
        if (const std::uint64_t hits = BytesEqual(word, ',') | BytesEqual(word, '*'))
            return pos + static_cast<std::size_t>(std::countr_zero(hits) / 8);
    }
    for (; pos < text.size(); ++pos) {
        if (text[pos] == ',' || text[pos] == '*')
            return pos;
    }
    return std::string_view::npos;
}

void ScanFields(std::string_view sentence, std::string_view format,
                std::initializer_list<FieldTarget> targets)
{
    auto target = targets.begin();
    std::size_t pos = 0;
    bool bPastEnd = false;
    for (const char kind : format) {
        std::string_view field;
        if (!bPastEnd) {
            const std::size_t end = FieldEnd(sentence, pos);
            if (end == std::string_view::npos) {
                field = sentence.substr(pos);
                bPastEnd = true;
            } else {
                field = sentence.substr(pos, end - pos);
                pos = end + 1;
            }
        }
        if (kind == '_')
            continue;
        assert(target != targets.end());
        if (kind == 't')
            *std::get<std::string_view*>(*target) = field;
        else
            *std::get<double*>(*target) = ReadLeadingNumber(field);
        ++target;
    }
    assert(target == targets.end());
}

}  // namespace jizdomat
