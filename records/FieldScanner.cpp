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

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
constexpr std::uint64_t kTops = 0x8080808080808080ULL;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::uint64_t Load8(const char* p)
{
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);  // the first character in the lowest byte
    return word;
}

// The top bit of every byte of `word` that is not zero, and no other bit.
std::uint64_t NonZeroBytes(std::uint64_t word)
{
    return (((word & kLow7) + kLow7) | word) & kTops;
}

// The top bit of every byte of `word` equal to `c`, and no other bit.
std::uint64_t BytesEqual(std::uint64_t word, char c)
{
    return ~NonZeroBytes(word ^ (kOnes * static_cast<unsigned char>(c))) & kTops;
}

// Reads the digits from p on into `mantissa` (which wraps for very long runs;
// the caller counts the digits) and gives the end of the run. The sum is kept
// in a local: a character read may alias anything, so a sum kept in `mantissa`
// itself would be stored and loaded again for every digit.
const char* ReadDigits(const char* p, const char* last, std::uint64_t& mantissa)
{
    std::uint64_t sum = mantissa;
    for (; p != last; ++p) {
        const unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
        if (digit > 9)
            break;
        sum = sum * 10 + digit;
    }
    mantissa = sum;
    return p;
}

// Exact powers of ten: a mantissa below 2^53 divided by one of them is the
// correctly rounded value, the same that a full decimal conversion gives.
constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// The common readings ("4913.3216", "64831.6", "5") without the general
// converter: at most 15 digits, a point, no exponent. False for anything else.
bool ReadPlainDecimal(const char* p, const char* last, double& value)
{
    std::uint64_t mantissa = 0;
    const char* point = ReadDigits(p, last, mantissa);
    long nDigits = point - p;
    long nFraction = 0;
    const char* end = point;
    if (end != last && *end == '.') {
        end = ReadDigits(point + 1, last, mantissa);
        nFraction = end - point - 1;
        nDigits += nFraction;
    }
    if (nDigits == 0 || nDigits > 15 || (end != last && (*end == 'e' || *end == 'E')))
        return false;
    value = static_cast<double>(mantissa) / kPowersOfTen[nFraction];
    return true;
}

// Any other reading, exponents and long digit runs included, by the general
// converter. Kept apart so that the common path needs no stack frame.
[[gnu::noinline]] double ReadGeneralNumber(const char* p, const char* last)
{
    double value = 0.0;
    const auto [end, ec] = std::from_chars(p, last, value, std::chars_format::general);
    if (ec == std::errc::invalid_argument)
        return 0.0;
    if (ec == std::errc::result_out_of_range)
        value = std::strtod(std::string(p, end).c_str(), nullptr);  // infinity or 0
    return value;
}

}  // namespace

double ReadLeadingNumber(std::string_view text)
{
    const char* p = text.data();
    const char* const last = p + text.size();
    bool bNegative = false;
    if (p != last && (*p == '+' || *p == '-'))
        bNegative = *p++ == '-';
    // Only digits and a point start a number: no second sign, no "inf" or "nan".
    if (p == last || !(IsDigit(*p) || *p == '.'))
        return 0.0;
    double value = 0.0;
    if (!ReadPlainDecimal(p, last, value))
        value = ReadGeneralNumber(p, last);
    return bNegative ? -value : value;
}

int ReadLeadingInteger(std::string_view text)
{
    std::size_t i = 0;
    bool bNegative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        bNegative = text[i++] == '-';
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

namespace {

// The separators ("," and "*") among the eight characters of `text` from `at`
// on, as the top bit of each one's byte (the first character's byte lowest).
// Fewer characters at the end are looked at one by one, cheaper than copying
// them into a word. The one place where the record engine looks for anything
// a word at a time: the field cursor below and FieldEnd both scan with it.
std::uint64_t SeparatorsIn(std::string_view text, std::size_t at)
{
    const std::size_t left = text.size() - at;
    if (left >= 8) {
        const std::uint64_t word = Load8(text.data() + at);
        return BytesEqual(word, ',') | BytesEqual(word, '*');
    }
    std::uint64_t separators = 0;
    for (std::size_t i = 0; i < left; ++i) {
        if (text[at + i] == ',' || text[at + i] == '*')
            separators |= std::uint64_t{0x80} << (8 * i);
    }
    return separators;
}

// The fields of a sentence one after the other. The separators of eight
// characters are found at once and then taken one by one.
class FieldCursor {
public:
    explicit FieldCursor(std::string_view text) : m_text(text) { }

    // The next field, or an empty text past the end.
    std::string_view Next()
    {
        if (m_bPastEnd)
            return {};
        const std::size_t start = m_nPos;
        while (m_separators == 0) {
            m_nWord += 8;
            if (m_nWord >= m_text.size()) {
                m_bPastEnd = true;
                return m_text.substr(start);
            }
            m_separators = SeparatorsIn(m_text, m_nWord);
        }
        const std::size_t end = m_nWord + static_cast<std::size_t>(std::countr_zero(m_separators) / 8);
        m_separators &= m_separators - 1;
        m_nPos = end + 1;
        return m_text.substr(start, end - start);
    }

    // The text from the start of the field last given to the end: a number
    // read from there stops at the separator all the same.
    std::string_view RestFrom(std::string_view field) const
    {
        return m_text.substr(static_cast<std::size_t>(field.data() - m_text.data()));
    }

private:
    std::string_view m_text;
    std::size_t m_nPos = 0;
    std::size_t m_nWord = static_cast<std::size_t>(-8);
    std::uint64_t m_separators = 0;
    bool m_bPastEnd = false;
};

}  // namespace

std::size_t FieldEnd(std::string_view text, std::size_t pos)
{
    for (; pos < text.size(); pos += 8) {
        if (const std::uint64_t separators = SeparatorsIn(text, pos))
            return pos + static_cast<std::size_t>(std::countr_zero(separators) / 8);
    }
    return std::string_view::npos;
}

void ScanFields(std::string_view sentence, std::string_view format, std::initializer_list<FieldTarget> targets)
{
    auto target = targets.begin();
    FieldCursor cursor(sentence);
    for (const char kind : format) {
        const std::string_view field = cursor.Next();
        if (kind == '_')
            continue;
        assert(target != targets.end());
        if (kind == 't')
            *std::get<std::string_view*>(*target) = field;
        else
            *std::get<double*>(*target) = field.empty() ? 0.0 : ReadLeadingNumber(cursor.RestFrom(field));
        ++target;
    }
    assert(target == targets.end());
}

}  // namespace jizdomat
