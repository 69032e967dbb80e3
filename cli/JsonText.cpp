/*
 * Writes JSON values by hand, escaping only what a JSON string may not hold as it is.
 */
#include "cli/JsonText.h"

#include <charconv>
#include <cstdio>

namespace jizdomat::cli {

std::string JsonString(std::string_view utf8)
{
    std::string out = "\"";
    for (const char c : utf8) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            // Without the cast, a UTF-8 byte such as 0xC3 is negative where char is signed and
            // would be escaped.
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    return out + '"';
}

std::string JsonNumber(double value)
{
    // The shortest form of a double fits in 24 characters; to_chars adds no terminator.
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

}  // namespace jizdomat::cli
