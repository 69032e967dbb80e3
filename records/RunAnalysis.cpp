#include "records/RunAnalysis.h"

#include <algorithm>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "records/WorkAhead.h"

namespace jizdomat {

namespace {

// A trip analysed ahead, with what it would have told the host.
struct TripAhead {
    TripRecord trip;
    RunWorkingState run;  // the values it set, and whether it read the ones it came with
    std::vector<SkippedFix> skipped;
};

void AnalyseAhead(const TripRecord& trip, TripAhead& ahead, bool bAdjustTime)
{
    ahead.trip = trip;
    ahead.run = RunWorkingState{};
    ahead.skipped.clear();
    // One pass: the other cores are analysing the run's other trips.
    AnalyseTrip(
        ahead.trip, ahead.run, bAdjustTime, [&ahead](const SkippedFix& skipped) { ahead.skipped.push_back(skipped); },
        0);
}

// Takes over a trip analysed ahead into the run, unless it read values the run
// carried into it: false then.
bool TakeOver(TripAhead& ahead, TripRecord& trip, RunWorkingState& run, const RunAnalysisHost& host)
{
    if (ahead.run.bReadCarried)
        return false;
    trip = std::move(ahead.trip);
    if (ahead.run.bSetR)
        run.dLastR = ahead.run.dLastR;
    if (ahead.run.bSetFuel)
        run.dLastPositiveFuel = ahead.run.dLastPositiveFuel;
    for (const SkippedFix& skipped : ahead.skipped)
        host.reportSkipped(skipped);
    return true;
}

}  // namespace

void AnalyseRun(TripList& trips, bool bAdjustTime, const RunAnalysisHost& host, std::size_t nThreads)
{
    // The trips after the first are analysed ahead; the first, and any that
    // read what the run carried into it, here in order.
    const std::size_t nWorkers = trips.size() > 1 ? std::min(nThreads, trips.size() - 1) : 0;
    const std::size_t nAhead = 2 * (nWorkers + 1);
    std::vector<TripAhead> ring;
    std::optional<WorkAhead> ahead;
    if (nWorkers > 0) {
        ring.resize(nAhead);
        try {
            ahead.emplace(1, trips.size(), nWorkers, nAhead, [&trips, &ring, nAhead, bAdjustTime](std::size_t j) {
                AnalyseAhead(trips[j], ring[j % nAhead], bAdjustTime);
            });
        } catch (const std::system_error&) {
            // no other thread: one trip after the other
        }
    }
    RunWorkingState run;
    for (std::size_t i = 0; i < trips.size(); ++i) {
        host.beginTrip(trips[i]);
        if (!ahead || i == 0) {
            // A lone trip's big file may be read in pieces on the other cores.
            AnalyseTrip(trips[i], run, bAdjustTime, host.reportSkipped, ahead ? 0 : nThreads);
        } else {
            ahead->Wait(i);
            if (!TakeOver(ring[i % nAhead], trips[i], run, host))
                AnalyseTrip(trips[i], run, bAdjustTime, host.reportSkipped, 0);
            ahead->TakenIn(i);
        }
        host.endTrip(trips[i]);
    }
}

}  // namespace jizdomat
