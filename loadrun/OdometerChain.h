// The odometer's chain across trips: a trip departs where the one before it
// arrived, so its departure reading (column I) should be the arrival reading
// (column J) of the trip before. A difference of more than 1 km either way
// (a drive never recorded, a reading gone wrong) is what an auditor asks about
// first; it is told, and the rows are written as they are all the same.
#pragma once

#include <string>
#include <vector>

#include "records/TripRecord.h"
#include "xls/Sheet.h"

namespace jizdomat {

// One warning per gap between the run's new trips (in their order), the first
// compared with the book's last trip row above `firstRow` (a row with a record
// file in column N). A trip without odometer readings carries on the reading
// before it by its GPS distance, as the book writes it, and breaks no chain.
// The readings are judged as the report judges them (tripbook/OdometerGaps.h).
std::vector<std::string> OdometerGaps(const TripList& trips, const Sheet& firstSheet, int firstRow);

}  // namespace jizdomat
