/*
 * Words one skipped fix as file, line, its two texts and the reason, masking those texts first.
 */
#include "words/SkippedFixWords.h"

#include <string_view>

namespace jizdomat {

namespace {

// A text from the record file, made safe to show.
std::string Shown(std::string_view text)
{
    std::string shown(text);
    for (char& c : shown) {
        // Bytes from 0x80 up are caught either way: negative where char is signed, above 0x7E
        // where it is not.
        if (c < 0x20 || c > 0x7E)
            c = '?';
    }
    return shown;
}

}  // namespace

std::string SkippedFixWarning(const SkippedFix& skipped)
{
    const char* const reason =
        skipped.why == FixTimeCheck::TooShort ? "musí mít po šesti znacích" : "nejsou platné datum a čas";
    return skipped.file + ":" + std::to_string(skipped.line) + ": poloha GPS přeskočena: datum \"" +
           Shown(skipped.date) + "\" a čas \"" + Shown(skipped.time) + "\" " + reason + ".";
}

}  // namespace jizdomat
