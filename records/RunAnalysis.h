// Analysing the trips of a run in their order, two record files at a time.
//
// A trip depends on the trips before it only through the run's last engine
// value and last positive fuel level, and only where it reads one of them before
// setting it. So the next trip is analysed on a second thread while this one
// analyses the trip before it; it is taken over when it read neither value, and
// analysed again here otherwise. The host hears of every trip in the run's
// order, as from an analysis of one trip after the other.
#pragma once

#include <functional>

#include "records/TripAnalysis.h"
#include "records/TripRecord.h"

namespace jizdomat {

struct RunAnalysisHost {
    // Before a trip's warnings and outcome; may throw to stop the run.
    std::function<void(const TripRecord& trip)> beginTrip;
    WarningSink reportWarning;
    // After a trip has been analysed.
    std::function<void(const TripRecord& trip)> endTrip;
};

void AnalyseRun(TripList& trips, bool bAdjustTime, const RunAnalysisHost& host);

}  // namespace jizdomat
