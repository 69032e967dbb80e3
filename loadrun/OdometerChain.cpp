#include "loadrun/OdometerChain.h"

#include <cstdio>
#include <optional>

#include "tripbook/OdometerGaps.h"
#include "tripbook/TripBookColumns.h"

namespace jizdomat {

namespace {

// A trip of the chain: the book's last one or one of the run's.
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
    // The chain the report judges (tripbook/OdometerGaps.h), in the run's
    // order: link 0 the book's last trip, link i the run's i-th.
    const ChainEnd end = BookEnd(firstSheet, firstRow);
    std::vector<std::string> names{end.trip};
    std::vector<ChainedTrip> chain{{0, 0, std::nullopt, end.arrival}};
    for (const TripRecord& trip : trips) {
        const int link = static_cast<int>(chain.size());
        const std::optional<double> before = chain.back().arrival;
        names.push_back(TripName(trip.strDepartureDate, trip.strDepartureTime, trip.strRecordFile));
        if (trip.dOdometerDeparture > 0)
            chain.push_back({link, link, trip.dOdometerDeparture, trip.dOdometerArrival});
        else if (before && trip.dDistanceGps > 0)
            chain.push_back({link, link, before, *before + trip.dDistanceGps});
        else
            chain.push_back({link, link, std::nullopt, std::nullopt});  // the book writes no readings for it
    }
    std::vector<std::string> warnings;
    for (const OdometerGap& gap : OdometerGaps(std::move(chain))) {
        const std::string between = "Mezi jízdami " + names[gap.nAfterRow] + " a " + names[gap.nBeforeRow];
        warnings.push_back(gap.dKm > 0 ? between + " chybí " + Kilometres(gap.dKm) + " km"
                                       : between + " tachometr klesl o " + Kilometres(-gap.dKm) + " km");
    }
    return warnings;
}

}  // namespace jizdomat
