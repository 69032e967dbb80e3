// The odometer's chain: each trip's departure odometer (I) against the
// previous trip's arrival odometer (J), trips in date and time order. More
// than 1 km either way is a gap an auditor asks about.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace jizdomat {

// A jump between a trip's arrival (J) and the next trip's departure (I):
// forward (km > 0) or back.
struct OdometerGap {
    int nAfterRow = 0;  // 1-based
    int nBeforeRow = 0;
    double dKm = 0.0;  // to 0,1 km
};

struct ChainedTrip {
    std::int64_t nWhen = 0;  // sorts as date and departure time
    int nRow = 0;            // 1-based
    std::optional<double> departure;
    std::optional<double> arrival;
};

// The gaps between neighbours that both hold their odometer, each belonging
// to the trip after it (`nBeforeRow`); `trips` in any order.
std::vector<OdometerGap> OdometerGaps(std::vector<ChainedTrip> trips);

}  // namespace jizdomat
