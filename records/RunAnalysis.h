// Analysing the trips of a run in their order, on the machine's cores.
//
// A trip depends on the trips before it only through the run's last engine
// value and last positive fuel level, and only where it reads one of them before
// setting it. So the trips after the first are analysed ahead on other threads
// (WorkAhead.h) while this one takes them in order; a trip is taken over when it
// read neither value, and analysed again here otherwise. The host hears of every
// trip in the run's order, as from an analysis of one trip after the other.
#pragma once

#include <functional>

#include "records/SpareCores.h"
#include "records/TripAnalysis.h"
#include "records/TripRecord.h"

namespace jizdomat {

struct RunAnalysisHost {
    // Before a trip's warnings and outcome; may throw to stop the run.
    std::function<void(const TripRecord& trip)> beginTrip;
    SkippedFixReport reportSkipped;
    // After a trip has been analysed.
    std::function<void(const TripRecord& trip)> endTrip;
};

// nThreads: the threads besides this one that may analyse trips ahead (or, for
// a run of one trip, read its big file in pieces).
void AnalyseRun(TripList& trips, bool bAdjustTime, const RunAnalysisHost& host, std::size_t nThreads = SpareCores());

}  // namespace jizdomat
