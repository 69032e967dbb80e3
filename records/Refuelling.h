// Refuelling between consecutive trips of one run: when the next trip leaves
// with more than 5 units of fuel above what this one arrived with.
#pragma once

#include "records/TripRecord.h"

namespace jizdomat {

void MarkRefuelling(TripList& trips);

}  // namespace jizdomat
