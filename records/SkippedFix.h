// A fix of status "A" whose date or time is no date (a receiver's cold start, a
// line cut short, a glitch): the analysis and the route pass it over, report it
// as a SkippedFix, and go on with the next fix. The layers that face the user
// word it (words/SkippedFixWords.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "records/CalendarTime.h"

namespace jizdomat {

// Where a problem goes that does not end the run ("FILE:LINE: …", UTF-8).
using WarningSink = std::function<void(const std::string& message)>;

// The fix FixCalendarTime refused, where it stands and why. The date and time
// texts are the record file's bytes as they are.
struct SkippedFix {
    std::string file;
    std::int64_t line = 0;  // of the line (or the entry's head line) that holds the fix
    std::string date;
    std::string time;
    FixTimeCheck why = FixTimeCheck::OutOfRange;
};

// Where the analysis reports each fix it skips.
using SkippedFixReport = std::function<void(const SkippedFix& skipped)>;

}  // namespace jizdomat
