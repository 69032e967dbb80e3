/*
 * Quotes a text byte by byte: -5 becomes "'-5", a"b becomes "a""b", and an empty text becomes "".
 */
#include "cli/CsvText.h"

namespace jizdomat::cli {

std::string CsvText(std::string_view utf8)
{
    std::string field = "\"";
    if (!utf8.empty() && std::string_view("=+-@\t\r").find(utf8.front()) != std::string_view::npos)
        field += '\'';
    for (const char c : utf8)
        field += c == '"' ? std::string("\"\"") : std::string(1, c);
    return field + "\"";
}

}  // namespace jizdomat::cli
