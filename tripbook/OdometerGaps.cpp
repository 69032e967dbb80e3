/*
 * Sorts its own copy of the trips by time and compares neighbours in tenths of a km, so the
 * caller's order never matters.
 */
#include "tripbook/OdometerGaps.h"

#include <algorithm>

#include "tripbook/ExactMoney.h"

namespace jizdomat {

std::vector<OdometerGap> OdometerGaps(std::vector<ChainedTrip> trips)
{
    // Same date and time: the sheet's order.
    std::stable_sort(trips.begin(), trips.end(),
                     [](const ChainedTrip& a, const ChainedTrip& b) { return a.nWhen < b.nWhen; });
    constexpr KmTenths kTolerance = 10;  // 1 km
    std::vector<OdometerGap> gaps;
    for (std::size_t i = 1; i < trips.size(); ++i) {
        const ChainedTrip& before = trips[i - 1];
        const ChainedTrip& after = trips[i];
        // A missing reading drops the pair; it is not bridged to an earlier trip.
        if (!before.arrival || !after.departure)
            continue;
        // Arrival 1200,0 and departure 1215,3 give 153 tenths, a gap of 15,3 km.
        const KmTenths jump = RoundedKmTenths(*after.departure) - RoundedKmTenths(*before.arrival);
        if (jump > kTolerance || jump < -kTolerance)
            gaps.push_back({before.nRow, after.nRow, KmOf(jump)});
    }
    return gaps;
}

}  // namespace jizdomat
