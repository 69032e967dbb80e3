#include "loadrun/OdometerChain.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "tripbook/TripBookColumns.h"

namespace jizdomat {

namespace {

constexpr double kToleratedKm = 1.0;

// The end of the chain so far: the arrival reading and the trip it belongs to.
struct ChainEnd {
    std::optional<double> arrival;
    std::string trip;  // "14-05-2024 07:40:00 (…/20240514_074000.clb)"
};

std::string TripName(const std::string& date, const std::string& time, const std::string& recordFile)
{
    return date + " " + time + " (" + recordFile + ")";
}

// One decimal, with the decimal comma: "53,3".
std::string Kilometres(double km)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", km);
    std::string s = text;
    if (const std::size_t dot = s.find('.'); dot != std::string::npos)
        s[dot] = ',';
    return s;
}

ChainEnd BookEnd(const Sheet& sheet, int firstRow)
{
    for (int row = firstRow - 1; row > 0; --row) {
        const std::string recordFile = sheet.ReadText(row, kRecordFile);
        if (recordFile.empty())
            continue;
        return {sheet.NumberAt(row, kOdometerArrival),
                TripName(sheet.ReadText(row, kDepartureDate), sheet.ReadText(row, kDepartureTime), recordFile)};
    }
    return {};
}

}  // namespace

std::vector<std::string> OdometerGaps(const TripList& trips, const Sheet& firstSheet, int firstRow)
{
    std::vector<std::string> warnings;
    ChainEnd end = BookEnd(firstSheet, firstRow);
    for (const TripRecord& trip : trips) {
        const std::string name = TripName(trip.strDepartureDate, trip.strDepartureTime, trip.strRecordFile);
        if (trip.dOdometerDeparture > 0) {
            if (end.arrival) {
                const double gap = trip.dOdometerDeparture - *end.arrival;
                if (gap > kToleratedKm)
                    warnings.push_back("Mezi jízdami " + end.trip + " a " + name + " chybí " + Kilometres(gap) + " km");
                else if (gap < -kToleratedKm)
                    warnings.push_back("Mezi jízdami " + end.trip + " a " + name + " tachometr klesl o " +
                                       Kilometres(-gap) + " km");
            }
            end.arrival = trip.dOdometerArrival;
        } else if (end.arrival && trip.dDistanceGps > 0) {
            end.arrival = *end.arrival + trip.dDistanceGps;
        } else {
            end.arrival.reset();  // the book writes no readings for this trip
        }
        end.trip = name;
    }
    return warnings;
}

}  // namespace jizdomat
