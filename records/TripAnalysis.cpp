#include "records/TripAnalysis.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "records/CalendarTime.h"
#include "records/CentralEuropeanTime.h"
#include "records/Degrees.h"
#include "records/RecordReader.h"
#include "records/RmcDecoding.h"
#include "records/RunError.h"

namespace jizdomat {

namespace {

// The logger's speed factor from knots to km/h.
constexpr double kKnotsToKmh = 1.8532;
// A longer leg between two fixes is a gap in the recording, not a drive.
constexpr double kMaxLegKm = 1.0;

// Writes v with at least two digits, as "%.2d" does for the values a calendar
// time holds (never negative).
char* PutTwoDigits(char* p, int v)
{
    if (v < 100) {
        *p++ = static_cast<char>('0' + v / 10);
        *p++ = static_cast<char>('0' + v % 10);
        return p;
    }
    return std::to_chars(p, p + 11, v).ptr;
}

FixTexts FormatFix(const CalendarTime& t)
{
    FixTexts texts;
    char* p = texts.date;
    p = PutTwoDigits(p, t.nDay);
    *p++ = '-';
    p = PutTwoDigits(p, t.nMonth);
    *p++ = '-';
    p = PutTwoDigits(p, t.nYear);
    texts.nDate = static_cast<std::size_t>(p - texts.date);
    p = texts.time;
    p = PutTwoDigits(p, t.nHour);
    *p++ = ':';
    p = PutTwoDigits(p, t.nMinute);
    *p++ = ':';
    p = PutTwoDigits(p, t.nSecond);
    texts.nTime = static_cast<std::size_t>(p - texts.time);
    return texts;
}

// Gives the fix the previous fix's texts with its own seconds when both lie in
// the same UTC minute. False when they don't, or when the seconds are out of
// range (the full check reports that).
bool ReuseLastTexts(const RMC& fix, TripWorkingState& state, bool bAdjustTime)
{
    if (!state.bHasLastTexts || state.bLastAdjustTime != bAdjustTime || fix.strDate.size() < 6 ||
        fix.strUtcTime.size() < 6 || std::memcmp(state.lastMinute, fix.strDate.data(), 6) != 0 ||
        std::memcmp(state.lastMinute + 6, fix.strUtcTime.data(), 4) != 0)
        return false;
    // The seconds' digits as the full check reads them, digits or not.
    const int second = 10 * (static_cast<signed char>(fix.strUtcTime[4]) - '0') +
                       (static_cast<signed char>(fix.strUtcTime[5]) - '0');
    if (second < 0 || second > 59)
        return false;
    PutTwoDigits(state.lastTexts.time + state.lastTexts.nTime - 2, second);
    return true;
}

// A text from the record file, made safe to show: anything but printable ASCII
// becomes "?".
std::string Shown(std::string_view text)
{
    std::string shown(text);
    for (char& c : shown) {
        if (c < 0x20 || c > 0x7E)
            c = '?';
    }
    return shown;
}

[[noreturn]] void ThrowFixError(const TripRecord& trip, const TripWorkingState& state,
                                const RMC& fix, const char* kind, const char* what)
{
    throw RunError(trip.strRecordFile + ":" + std::to_string(state.nLine) + ": " + kind +
                   ": the GPS fix's date \"" + Shown(fix.strDate) + "\" and time \"" +
                   Shown(fix.strUtcTime) + "\" " + what);
}

}  // namespace

void AnalyseTrip(TripRecord& trip, RunWorkingState& run, bool bAdjustTime)
{
    trip.dDistanceGps = 0.0;
    TripWorkingState state;
    RecordStream stream;
    if (!stream.Open(trip.strRecordFile))
        return;  // the trip keeps what discovery gave it

    NMEA0183 decoder;  // the file's own: no fix carries over from another file
    RecordEntry entry;
    while (ReadRecordEntry(stream, entry)) {
        state.nLine = entry.nLine;
        if (DecodeRmc(decoder, entry.strText, RmcWholeRest)) {
            // Another sentence behind "$GPRMC..." (say "$GPRMCX"): the whole
            // entry is passed over, its parameter sentence too.
            if (decoder.LastSentenceIdReceived() != "RMC")
                continue;
            if (decoder.Rmc.Status == FixStatus::Valid)
                ApplyFix(trip, decoder.Rmc, state, bAdjustTime);
        }
        ApplyCanValues(trip, ParseCanValues(entry.strText), run);
    }
    trip.dDistanceOdometer = trip.dOdometerArrival - trip.dOdometerDeparture;
}

void ApplyFix(TripRecord& trip, const RMC& fix, TripWorkingState& state, bool bAdjustTime)
{
    if (!ReuseLastTexts(fix, state, bAdjustTime)) {
        CalendarTime utc;
        switch (FixCalendarTime(fix.strDate, fix.strUtcTime, utc)) {
        case FixTimeCheck::TooShort:
            ThrowFixError(trip, state, fix, "invalid argument", "need six characters each");
        case FixTimeCheck::OutOfRange:
            ThrowFixError(trip, state, fix, "unspecified failure", "are not a valid date and time");
        case FixTimeCheck::Valid:
            break;
        }
        state.lastTexts = FormatFix(ToCentralEuropeanTime(utc, bAdjustTime));
        std::memcpy(state.lastMinute, fix.strDate.data(), 6);
        std::memcpy(state.lastMinute + 6, fix.strUtcTime.data(), 4);
        state.bLastAdjustTime = bAdjustTime;
        state.bHasLastTexts = true;
    }
    const FixTexts& texts = state.lastTexts;

    const double speed = fix.dSpeedOverGroundKnots * kKnotsToKmh;
    if (speed > trip.dMaxSpeed)
        trip.dMaxSpeed = speed;

    const GpsPoint here(NmeaToDegrees(fix.Position.Latitude.dValue), NmeaToDegrees(fix.Position.Longitude.dValue));
    const double lat = here.dLat, lon = here.dLon;
    trip.strArrivalDate.assign(texts.date, texts.nDate);
    trip.strArrivalTime.assign(texts.time, texts.nTime);
    trip.dArrivalLat = lat;
    trip.dArrivalLon = lon;
    if (!trip.bHasFix) {
        trip.strDepartureDate.assign(texts.date, texts.nDate);
        trip.strDepartureTime.assign(texts.time, texts.nTime);
        trip.dDepartureLat = lat;
        trip.dDepartureLon = lon;
        trip.bHasFix = true;
        trip.dDistanceGps = 0.0;
    } else {
        const double leg = GpsDistance(here, state.previous);
        if (!std::isnan(leg) && leg <= kMaxLegKm)
            trip.dDistanceGps += leg;
    }
    state.previous = here;
}

void ApplyCanValues(TripRecord& trip, const CanValues& values, RunWorkingState& run)
{
    if (values.R)
        run.dLastR = *values.R;
    if (values.S && *values.S > trip.dMaxSpeed)
        trip.dMaxSpeed = *values.S;
    if (values.T) {
        if (trip.dOdometerDeparture <= 0.0)
            trip.dOdometerDeparture = *values.T;
        trip.dOdometerArrival = *values.T;
    }
    // Fuel is read only while the engine value is above zero; a reading of zero
    // or less stands for the last positive one of the run.
    if (values.L && run.dLastR > 0.0) {
        double fuel = run.dLastPositiveFuel;
        if (*values.L > 0.0) {
            run.dLastPositiveFuel = *values.L;
            fuel = *values.L;
        }
        if (trip.dFuelDeparture <= 0.0)
            trip.dFuelDeparture = fuel;
        trip.dFuelArrival = fuel;
    }
}

}  // namespace jizdomat
