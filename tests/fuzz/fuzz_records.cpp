// One record file, any bytes: the probe (both ways of handing over the RMC
// sentence) and the whole analysis must end with a trip, its warnings naming
// the file, never with a crash, a hang or an exception.
#include <cstdint>
#include <cstdlib>
#include <cstdio>

#include "records/Discovery.h"
#include "records/TripAnalysis.h"
#include "ScratchFolder.h"

using namespace jizdomat;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = fuzz::WriteScratchFile("trip.clb", data, size);
    const std::string folder = fuzz::ScratchFolder().Path().string();

    // Each input takes one of the four ways (two modes, two clocks), picked by
    // its length, so that an input costs two reads of the file, not eight.
    const RmcMode mode = size % 2 == 0 ? RmcWholeRest : RmcCutAtChecksum;
    const bool bAdjustTime = size % 4 < 2;
    ProbeRecordFile(path, folder, mode);

    TripRecord trip;
    trip.strRecordFile = path;
    trip.strFolder = folder;
    RunWorkingState run;
    AnalyseTrip(trip, run, bAdjustTime, [&path](const SkippedFix& skipped) {
        if (skipped.file != path) {
            std::fprintf(stderr, "the skipped fix does not name the file: %s\n", skipped.file.c_str());
            std::abort();
        }
    });
    return 0;
}
