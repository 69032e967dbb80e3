#include "records/Refuelling.h"

namespace jizdomat {

namespace {

constexpr double kRefuelledAbove = 5.0;  // in the units of the fuel readings; exactly 5 is no refuelling

}  // namespace

void MarkRefuelling(TripList& trips)
{
    for (std::size_t i = 0; i + 1 < trips.size(); ++i) {
        const double d = trips[i + 1].dFuelDeparture - trips[i].dFuelArrival;
        if (d > kRefuelledAbove) {
            trips[i].bRefuelled = true;
            trips[i].dRefuelledAmount = d;
        }
    }
}

std::optional<double> RefuelledBefore(const TripRecord& first, double fuelArrival)
{
    const double d = first.dFuelDeparture - fuelArrival;
    return d > kRefuelledAbove ? std::optional<double>(d) : std::nullopt;
}

}  // namespace jizdomat
