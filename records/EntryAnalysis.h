// What a record file's entries do to its trip: each fix of status "A", each
// parameter sentence, and the loop over the entries of a file or of a piece
// of one.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "records/CalendarTime.h"
#include "records/CanValues.h"
#include "records/GpsDistance.h"
#include "records/MinuteTexts.h"
#include "records/Nmea0183.h"
#include "records/RecordReader.h"
#include "records/TripRecord.h"

namespace jizdomat {

// What one run carries from trip to trip, in the run's trip order.
struct RunWorkingState {
    double dLastR = 0.0;             // the last engine value R of the run
    double dLastPositiveFuel = 0.0;  // the last fuel level L above zero
    // Of the trip analysed last: whether it set each of the two, and whether it
    // read one before setting it. A trip that read none of the values it came
    // with gives the same whatever they were (AnalyseRun reads trips ahead).
    bool bSetR = false;
    bool bSetFuel = false;
    bool bReadCarried = false;
};

// What one analysis carries from fix to fix.
struct TripWorkingState {
    GpsPoint previous;        // the previous fix's position, (0, 0) at the start
    MinuteTexts minuteTexts;  // the texts of the last fix counted in full
    // Where a piece of a file read ahead keeps the legs it counted, to be added
    // to the trip's distance in their order once the pieces before it are in.
    std::vector<double>* pLegs = nullptr;
};

// Applies one fix of status "A": times, maximum speed, signed positions, GPS
// distance (legs over 1 km, or not a number, count 0). Gives FixTimeCheck::Valid;
// a fix whose date or time texts are no date and time changes neither the trip
// nor the state, and gives why.
FixTimeCheck ApplyFix(TripRecord& trip, const RMC& fix, TripWorkingState& state, bool bAdjustTime);

// Whether the distance between two fixes counts into the trip's GPS distance:
// not over 1 km (a gap in the recording) and a number.
bool CountsAsLeg(double leg);

// Applies one parameter sentence: R gates the fuel readings, S counts into the
// maximum speed, T gives the odometer, L the fuel level.
void ApplyCanValues(TripRecord& trip, const CanValues& values, RunWorkingState& run);

// A fix of status "A" skipped for its date or time, with its entry's head line.
using SkippedFixSink = std::function<void(std::int64_t nLine, const RMC& fix, FixTimeCheck why)>;

// How the entry loop goes, and what it met.
struct EntryLoop {
    // A piece of a file read before the pieces ahead of it: the loop stops at
    // the first entry whose outcome would depend on them. Those are an RMC
    // sentence not taken whole before the piece's first sentence that was (the
    // decoder would keep the fix before it), and a fuel level that reads a run
    // value the trip had not set yet (RunWorkingState::bReadCarried).
    bool bAhead = false;
    bool bFixTaken = false;      // an RMC sentence was taken whole
    bool bOdometerRead = false;  // an odometer value T came
    bool bFuelRead = false;      // a fuel level counted (the engine value above zero)
};

// Reads the stream's entries into the trip, from the fix the decoder holds and
// the states given. False when a loop ahead stopped.
bool AnalyseEntries(RecordStream& stream, NMEA0183& decoder, TripRecord& trip, TripWorkingState& state,
                    RunWorkingState& run, bool bAdjustTime, const SkippedFixSink& skipped, EntryLoop& loop);

}  // namespace jizdomat
