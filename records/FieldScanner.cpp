#include "records/FieldScanner.h"

#include <cassert>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace jizdomat {

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

}  // namespace

double ReadLeadingNumber(std::string_view text)
{
    std::size_t i = 0;
    bool bNegative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        bNegative = text[i] == '-';
        ++i;
    }
    // Only digits and a point start a number: no second sign, no "inf" or "nan".
    if (i == text.size() || !(IsDigit(text[i]) || text[i] == '.'))
        return 0.0;
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    double value = 0.0;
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
    bool bNegative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        bNegative = text[i] == '-';
        ++i;
    }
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

void ScanFields(std::string_view sentence, std::string_view format,
                std::initializer_list<FieldTarget> targets)
{
    auto target = targets.begin();
    std::size_t pos = 0;
    bool bPastEnd = false;
    for (const char kind : format) {
        std::string_view field;
        if (!bPastEnd) {
            const std::size_t end = sentence.find_first_of(",*", pos);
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
