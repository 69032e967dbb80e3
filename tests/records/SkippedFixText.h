// A skipped fix as one line that tests compare and print:
// FILE:LINE: date "D" and time "T" TooShort|OutOfRange.
#pragma once

#include <string>

#include "records/SkippedFix.h"

namespace jizdomat::test {

inline std::string SkippedFixText(const SkippedFix& skipped)
{
    return skipped.file + ":" + std::to_string(skipped.line) + ": date \"" + skipped.date + "\" and time \"" +
           skipped.time + "\" " + (skipped.why == FixTimeCheck::TooShort ? "TooShort" : "OutOfRange");
}

}  // namespace jizdomat::test
