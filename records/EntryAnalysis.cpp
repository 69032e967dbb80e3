/*
 * Turns the entries of a record stream into the figures of one trip. Each entry is tried first as
 * an RMC sentence, which feeds the position side, and then, unless it was passed over, as a
 * parameter sentence, which feeds engine, odometer and fuel. Both sides raise the same maximum
 * speed. The trip state links one fix to the next, while the run state outlives the trip, so trips
 * depend on their order.
 */
#include "records/EntryAnalysis.h"

#include <cmath>

#include "records/CentralEuropeanTime.h"
#include "records/Degrees.h"
#include "records/RmcDecoding.h"

namespace jizdomat {

namespace {

// The logger's speed factor from knots to km/h.
constexpr double kKnotsToKmh = 1.8532;
// A longer leg between two fixes is a gap in the recording, not a drive.
constexpr double kMaxLegKm = 1.0;

}  // namespace

bool AnalyseEntries(RecordStream& stream, NMEA0183& decoder, TripRecord& trip, TripWorkingState& state,
                    RunWorkingState& run, bool bAdjustTime, const SkippedFixSink& skipped, EntryLoop& loop)
{
    RecordEntry entry;
    while (ReadRecordEntry(stream, entry)) {
        if (DecodeRmc(decoder, entry.text, RmcWholeRest)) {
            // Another sentence that merely begins like an RMC one (say
            // "$GNRMCX"): the whole entry is passed over, its parameter sentence too.
            if (decoder.LastSentenceIdReceived() != "RMC")
                continue;
            // Tested before the flag below is updated: once a sentence was taken whole, the fix
            // the decoder keeps comes from this piece itself.
            if (!decoder.LastParsed() && loop.bAhead && !loop.bFixTaken)
                return false;
            loop.bFixTaken = loop.bFixTaken || decoder.LastParsed();
            if (decoder.Rmc.Status == FixStatus::Valid) {
                const FixTimeCheck check = ApplyFix(trip, decoder.Rmc, state, bAdjustTime);
                if (check != FixTimeCheck::Valid)
                    skipped(entry.nLine, decoder.Rmc, check);
            }
        }
        const CanValues values = ParseCanValues(entry.text);
        ApplyCanValues(trip, values, run);
        // The entry is already applied here, so on false the trip and run state hold its changes.
        if (loop.bAhead && run.bReadCarried)
            return false;
        loop.bOdometerRead = loop.bOdometerRead || values.T;
        // Uses the engine value after this entry's own R was stored.
        loop.bFuelRead = loop.bFuelRead || (values.L && run.dLastR > 0.0);
    }
    return true;
}

FixTimeCheck ApplyFix(TripRecord& trip, const RMC& fix, TripWorkingState& state, bool bAdjustTime)
{
    // A hit skips the date check and the time conversion; only fixes that passed the check are
    // ever stored.
    const FixTexts* texts = state.minuteTexts.Reuse(fix.strDate, fix.strUtcTime, bAdjustTime);
    if (!texts) {
        CalendarTime utc;
        const FixTimeCheck check = FixCalendarTime(fix.strDate, fix.strUtcTime, utc);
        if (check != FixTimeCheck::Valid)
            return check;  // before anything of the trip changes
        texts =
            &state.minuteTexts.Store(fix.strDate, fix.strUtcTime, bAdjustTime, ToCentralEuropeanTime(utc, bAdjustTime));
    }

    // 50 knots give 92.66 km/h.
    const double speed = fix.dSpeedOverGroundKnots * kKnotsToKmh;
    if (speed > trip.dMaxSpeed)
        trip.dMaxSpeed = speed;

    const GpsPoint here(LatitudeDegrees(fix.Position.Latitude), LongitudeDegrees(fix.Position.Longitude));
    const double lat = here.dLat, lon = here.dLon;
    trip.strArrivalDate.assign(texts->date, texts->nDate);
    trip.strArrivalTime.assign(texts->time, texts->nTime);
    trip.dArrivalLat = lat;
    trip.dArrivalLon = lon;
    if (!trip.bHasFix) {
        trip.strDepartureDate.assign(texts->date, texts->nDate);
        trip.strDepartureTime.assign(texts->time, texts->nTime);
        trip.dDepartureLat = lat;
        trip.dDepartureLon = lon;
        trip.bHasFix = true;
        trip.dDistanceGps = 0.0;
    } else if (const double leg = GpsDistance(here, state.previous); CountsAsLeg(leg)) {
        trip.dDistanceGps += leg;
        if (state.pLegs)
            state.pLegs->push_back(leg);
    }
    // Moves on even when the leg was dropped, so legs of 0.4, 3.0 and 0.5 km add up to 0.9.
    state.previous = here;
    return FixTimeCheck::Valid;
}

bool CountsAsLeg(double leg)
{
    return !std::isnan(leg) && leg <= kMaxLegKm;
}

void ApplyCanValues(TripRecord& trip, const CanValues& values, RunWorkingState& run)
{
    // R comes before L because it gates the fuel level of the same sentence.
    if (values.R) {
        run.dLastR = *values.R;
        run.bSetR = true;
    }
    if (values.S && *values.S > trip.dMaxSpeed)
        trip.dMaxSpeed = *values.S;
    if (values.T) {
        // Readings 0, 64831.6 and 64840.2 give departure 64831.6 and arrival 64840.2.
        if (trip.dOdometerDeparture <= 0.0)
            trip.dOdometerDeparture = *values.T;
        trip.dOdometerArrival = *values.T;
    }
    // Fuel is read only while the engine value is above zero; a reading of zero
    // or less stands for the last positive one of the run.
    if (values.L) {
        // Noted outside the gate, since the gate itself depends on the carried engine value.
        run.bReadCarried = run.bReadCarried || !run.bSetR;
        if (run.dLastR > 0.0) {
            double fuel = run.dLastPositiveFuel;
            if (*values.L > 0.0) {
                run.dLastPositiveFuel = *values.L;
                run.bSetFuel = true;
                fuel = *values.L;
            } else {
                run.bReadCarried = run.bReadCarried || !run.bSetFuel;
            }
            // With the engine value above zero, levels 40, 0 and 38 count as 40, 40 and 38:
            // departure 40, arrival 38.
            if (trip.dFuelDeparture <= 0.0)
                trip.dFuelDeparture = fuel;
            trip.dFuelArrival = fuel;
        }
    }
}

}  // namespace jizdomat
