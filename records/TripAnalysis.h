// Reading a trip's whole record file into its trip record: departure and arrival
// time and place, maximum speed, distances, fuel and odometer readings.
#pragma once

#include "records/EntryAnalysis.h"
#include "records/SkippedFix.h"
#include "records/SpareCores.h"
#include "records/TripRecord.h"

namespace jizdomat {

// Reads trip.strRecordFile entry by entry and fills the trip. A file that can't be
// opened leaves the trip as it is. A fix of status "A" whose date or time is no
// date is skipped: it changes nothing, and `reportSkipped` is told (with the
// line of its entry's head line).
// A file of many megabytes is read in pieces on nThreads threads besides this
// one (TripPieces.h), with the same outcome; with none, in one pass.
void AnalyseTrip(TripRecord& trip, RunWorkingState& run, bool bAdjustTime, const SkippedFixReport& reportSkipped,
                 std::size_t nThreads = SpareCores());

}  // namespace jizdomat
