// GPS time (UTC) shifted to the time kept in the Czech Republic.
#pragma once

#include "records/CalendarTime.h"

namespace jizdomat {

// With bAdjustTime: UTC + 2 hours while European summer time is in force (from
// 01:00 UTC on the last Sunday of March to 01:00 UTC on the last Sunday of
// October), UTC + 1 hour otherwise. Without it: the UTC time itself. Either way
// the result is a plain calendar time with any day past a month's end rolled over.
CalendarTime ToCentralEuropeanTime(const CalendarTime& utc, bool bAdjustTime);

}  // namespace jizdomat
