// One month or one year cut from the report of the whole trip book, so that
// the summary window reads the book once and offers every period of it. The
// months stay as the book's report has them; the period's total adds them up
// as the report of that period does (km in tenths, the amounts of its months,
// the odometer from the first month that has a reading to the last).
#pragma once

#include "tripbook/TripBookReport.h"

namespace jizdomat {

TripBookReport ReportOfPeriod(const TripBookReport& whole, const ReportPeriod& period);

}  // namespace jizdomat
