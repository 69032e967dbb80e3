// A fix of status "A" whose date or time is no date (a receiver's cold start, a
// line cut short, a glitch): the analysis and the route pass it over, say so in
// a warning, and go on with the next fix.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "records/CalendarTime.h"
#include "records/Nmea0183.h"

namespace jizdomat {

// Where a problem goes that does not end the run ("FILE:LINE: …", UTF-8).
using WarningSink = std::function<void(const std::string& message)>;

// "FILE:LINE: GPS fix skipped: …" for a fix that FixCalendarTime refused with
// `why`; the fix's date and time texts are shown with anything but printable
// ASCII as "?".
std::string SkippedFixWarning(std::string_view file, std::int64_t line, const RMC& fix, FixTimeCheck why);

}  // namespace jizdomat
