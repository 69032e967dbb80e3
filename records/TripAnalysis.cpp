/*
 * Opens a trip's record file, has its entries analysed into the trip and the run's state, then
 * derives the odometer distance.
 */
#include "records/TripAnalysis.h"

#include "records/TripPieces.h"

namespace jizdomat {

void AnalyseTrip(TripRecord& trip, RunWorkingState& run, bool bAdjustTime, const SkippedFixReport& reportSkipped,
                 std::size_t nThreads)
{
    trip.dDistanceGps = 0.0;
    // Only the flags start afresh: the run's last values stay, for a trip that reads them before
    // setting its own.
    run.bSetR = run.bSetFuel = run.bReadCarried = false;
    RecordStream stream;
    if (!stream.Open(trip.strRecordFile))
        return;  // the trip keeps what discovery gave it

    const std::string& file = trip.strRecordFile;
    const SkippedFixSink skipped = [&file, &reportSkipped](std::int64_t nLine, const RMC& fix, FixTimeCheck why) {
        reportSkipped({file, nLine, fix.strDate, fix.strUtcTime, why});
    };
    AnalyseEntriesInPieces(stream, trip, run, bAdjustTime, skipped, kPieceBytes, nThreads);
    // Taken last, as each later piece may replace the arrival reading.
    trip.dDistanceOdometer = trip.dOdometerArrival - trip.dOdometerDeparture;
}

}  // namespace jizdomat
