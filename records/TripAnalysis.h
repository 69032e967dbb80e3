// Reading a trip's whole record file into its trip record: departure and arrival
// time and place, maximum speed, distances, fuel and odometer readings.
#pragma once

#include <cstddef>
#include <cstdint>

#include "records/CanValues.h"
#include "records/GpsDistance.h"
#include "records/Nmea0183.h"
#include "records/TripRecord.h"

namespace jizdomat {

// What one run carries from trip to trip, in the run's trip order.
struct RunWorkingState {
    double dLastR = 0.0;             // the last engine value R of the run
    double dLastPositiveFuel = 0.0;  // the last fuel level L above zero
};

// A fix's date and time as the trip book shows them: "DD-MM-YYYY", "HH:MM:SS".
struct FixTexts {
    char date[40];
    std::size_t nDate = 0;
    char time[40];
    std::size_t nTime = 0;
};

// What one analysis carries from fix to fix.
struct TripWorkingState {
    GpsPoint previous;       // the previous fix's position, (0, 0) at the start
    std::int64_t nLine = 0;  // the line of the entry being applied, for error reports
    // The previous fix's texts, by its UTC date and minute ("ddmmyyhhmm") and the
    // time adjustment: a fix of the same minute differs in its seconds only, as
    // summer time begins and ends on the hour.
    char lastMinute[10] = {};
    bool bLastAdjustTime = false;
    bool bHasLastTexts = false;
    FixTexts lastTexts;
};

// Reads trip.strRecordFile entry by entry and fills the trip. A file that can't be
// opened leaves the trip as it is. Throws RunError ("file:line: invalid argument:
// ..." or "file:line: unspecified failure: ...") for a valid fix whose date or time
// is not a calendar time; that error ends the run.
void AnalyseTrip(TripRecord& trip, RunWorkingState& run, bool bAdjustTime);

// Applies one fix of status "A": times, maximum speed, positions, GPS distance
// (legs over 1 km, or not a number, count 0). Throws RunError as above.
void ApplyFix(TripRecord& trip, const RMC& fix, TripWorkingState& state, bool bAdjustTime);

// Applies one parameter sentence: R gates the fuel readings, S counts into the
// maximum speed, T gives the odometer, L the fuel level.
void ApplyCanValues(TripRecord& trip, const CanValues& values, RunWorkingState& run);

}  // namespace jizdomat
