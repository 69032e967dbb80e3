// Names the cases of a parameterised test after their row of the table, so
// that a failure reads "Lines/ReadRecordLineTest.Reads/empty_file", not "/0".
// A table's case type holds its description in `name`.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace jizdomat::test {

// Letters and digits are kept; every run of anything else is one underscore,
// as GoogleTest allows nothing else in a name.
inline std::string CaseName(std::string_view description)
{
    std::string name;
    for (const char c : description) {
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    while (!name.empty() && name.back() == '_')
        name.pop_back();
    return name.empty() ? "empty" : name;
}

// The name generator of INSTANTIATE_TEST_SUITE_P for such a table.
struct NameFromTable {
    template <typename Info>
    std::string operator()(const Info& info) const
    {
        return CaseName(info.param.name);
    }
};

}  // namespace jizdomat::test
