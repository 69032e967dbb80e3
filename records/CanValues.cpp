#include "records/CanValues.h"

#include "records/FieldScanner.h"

namespace jizdomat {

namespace {

constexpr std::string_view kPrefix = "$PCAN,C,GET,";
constexpr std::size_t kMaxSentence = 500;

// The first occurrence of the letter anywhere in the parameters (not only at the
// start of a field); "X" right after it means "not available".
std::optional<std::string_view> ValueAfter(std::string_view parameters, char letter)
{
    const std::size_t at = parameters.find(letter);
    if (at == std::string_view::npos)
        return std::nullopt;
    const std::string_view rest = parameters.substr(at + 1);
    if (!rest.empty() && rest.front() == 'X')
        return std::nullopt;
    return rest;
}

// The first ",*" at or after `from`, found by its rarer "*".
std::size_t FindClosing(std::string_view text, std::size_t from)
{
    for (std::size_t star = text.find('*', from); star != std::string_view::npos; star = text.find('*', star + 1)) {
        if (star > from && text[star - 1] == ',')
            return star - 1;
    }
    return std::string_view::npos;
}

}  // namespace

CanValues ParseCanValues(std::string_view entryText)
{
    CanValues values;
    const std::size_t start = entryText.find(kPrefix);
    if (start == std::string_view::npos)
        return values;
    const std::size_t end = FindClosing(entryText, start);
    if (end == std::string_view::npos || end - start >= kMaxSentence)
        return values;
    const std::string_view parameters = entryText.substr(start + kPrefix.size(), end - start - kPrefix.size());

    if (const auto r = ValueAfter(parameters, 'R'))
        values.R = ReadLeadingInteger(*r);
    if (const auto s = ValueAfter(parameters, 'S'))
        values.S = ReadLeadingNumber(*s);
    if (const auto t = ValueAfter(parameters, 'T'))
        values.T = ReadLeadingNumber(*t);
    if (const auto l = ValueAfter(parameters, 'L'))
        values.L = ReadLeadingNumber(*l);
    return values;
}

}  // namespace jizdomat
