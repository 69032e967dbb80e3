/*
 * Words the warning for a skipped fix: file and line, its date and time texts, and which check
 * they failed.
 */
#include "records/SkippedFix.h"

namespace jizdomat {

namespace {

// A text from the record file, made safe to show.
std::string Shown(std::string_view text)
{
    std::string shown(text);
    for (char& c : shown) {
        if (c < 0x20 || c > 0x7E)
            c = '?';
    }
    return shown;
}

}  // namespace

std::string SkippedFixWarning(std::string_view file, std::int64_t line, const RMC& fix, FixTimeCheck why)
{
    const char* const reason =
        why == FixTimeCheck::TooShort ? "need six characters each" : "are not a valid date and time";
    return std::string(file) + ":" + std::to_string(line) + ": GPS fix skipped: its date \"" + Shown(fix.strDate) +
           "\" and time \"" + Shown(fix.strUtcTime) + "\" " + reason;
}

}  // namespace jizdomat
