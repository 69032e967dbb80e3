// The user's words (Czech, as the dialog shows them) for a fix the analysis or
// the route skipped because its date or time is no date.
#pragma once

#include <string>

#include "records/SkippedFix.h"

namespace jizdomat {

// "FILE:LINE: poloha GPS přeskočena: datum "D" a čas "T" …" with the reason;
// the date and time texts are shown with anything but printable ASCII as "?".
std::string SkippedFixWarning(const SkippedFix& skipped);

}  // namespace jizdomat
