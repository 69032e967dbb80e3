// Reading a trip's whole record file into its trip record: departure and arrival
// time and place, maximum speed, distances, fuel and odometer readings.
#pragma once

#include "records/CalendarTime.h"
#include "records/CanValues.h"
#include "records/GpsDistance.h"
#include "records/MinuteTexts.h"
#include "records/Nmea0183.h"
#include "records/SkippedFix.h"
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
};

// Reads trip.strRecordFile entry by entry and fills the trip. A file that can't be
// opened leaves the trip as it is. A fix of status "A" whose date or time is no
// date is skipped: it changes nothing, and `reportWarning` is told
// ("FILE:LINE: GPS fix skipped: ...", the line of its entry's head line).
void AnalyseTrip(TripRecord& trip, RunWorkingState& run, bool bAdjustTime, const WarningSink& reportWarning);

// Applies one fix of status "A": times, maximum speed, signed positions, GPS
// distance (legs over 1 km, or not a number, count 0). Gives FixTimeCheck::Valid;
// a fix whose date or time texts are no date and time changes neither the trip
// nor the state, and gives why.
FixTimeCheck ApplyFix(TripRecord& trip, const RMC& fix, TripWorkingState& state, bool bAdjustTime);

// Applies one parameter sentence: R gates the fuel readings, S counts into the
// maximum speed, T gives the odometer, L the fuel level.
void ApplyCanValues(TripRecord& trip, const CanValues& values, RunWorkingState& run);

}  // namespace jizdomat
