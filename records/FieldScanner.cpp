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

// Separators are found eight characters at a time, the one place where the
// record engine looks for anything a word at a time.
//
// The eight characters of `text` from `at` on (at < text.size()) as a word;
// those past the end read as zeros. A short end is taken from the word that
// ends with the text, so nothing past it is read.
std::uint64_t WordAt(std::string_view text, std::size_t at)
{
    const std::size_t left = text.size() - at;
    if (left >= 8)
        return Load8(text.data() + at);
    if (text.size() >= 8)
        return Load8(text.data() + text.size() - 8) >> (8 * (8 - left));
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < left; ++i)
        word |= std::uint64_t{static_cast<unsigned char>(text[at + i])} << (8 * i);
    return word;
}

// The first separator at or after `from`, or the end of the text.
std::size_t NextSeparator(std::string_view text, std::size_t from)
{
    for (std::size_t at = from; at < text.size(); at += 8) {
        const std::uint64_t word = WordAt(text, at);
        if (const std::uint64_t separators = BytesEqual(word, ',') | BytesEqual(word, '*'))
            return at + static_cast<std::size_t>(std::countr_zero(separators) / 8);
    }
    return text.size();
}

}  // namespace

SentenceFields::SentenceFields(std::string_view sentence) : m_text(sentence)
{
    // The separators of fields 0 to 9, and a "*" among them; kept in locals, as
    // a character read may alias the members.
    std::size_t nSeparators = 0;
    std::size_t star = std::string_view::npos;
    std::size_t at = 0;
    for (; at < sentence.size(); at += 8) {
        const std::uint64_t word = WordAt(sentence, at);
        const std::uint64_t stars = BytesEqual(word, '*');
        std::uint64_t separators = BytesEqual(word, ',') | stars;
        if (stars != 0 && star == std::string_view::npos)
            star = at + static_cast<std::size_t>(std::countr_zero(stars) / 8);
        for (; separators != 0 && nSeparators < kFields; separators &= separators - 1)
            m_separators[nSeparators++] = static_cast<std::uint32_t>(at + std::countr_zero(separators) / 8);
        if (nSeparators == kFields)
            break;
    }
    m_nSeparators = nSeparators;
    // The checksum field usually comes after the tenth separator.
    if (star == std::string_view::npos && nSeparators == kFields) {
        const std::size_t from = m_separators[kFields - 1] + std::size_t{1};
        star = sentence.find('*', from);
    }
    if (star != std::string_view::npos) {
        m_nStar = star;
        m_nChecksumEnd = NextSeparator(sentence, star + 1);
    }
}

std::string_view SentenceFields::Field(std::size_t i) const
{
    assert(i < kFields);
    if (i > m_nSeparators)
        return {};
    const std::size_t start = i == 0 ? 0 : m_separators[i - 1] + std::size_t{1};
    const std::size_t end = i < m_nSeparators ? m_separators[i] : m_text.size();
    return m_text.substr(start, end - start);
}

double SentenceFields::Number(std::size_t i) const
{
    const std::string_view field = Field(i);
    if (field.empty())
        return 0.0;
    return ReadLeadingNumber(m_text.substr(static_cast<std::size_t>(field.data() - m_text.data())));
}

}  // namespace jizdomat
