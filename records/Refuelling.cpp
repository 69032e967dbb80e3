#include "records/Refuelling.h"

namespace jizdomat {

void MarkRefuelling(TripList& trips)
{
    // Only neighbours within the run are compared, never a row already in the book.
    for (std::size_t i = 0; i + 1 < trips.size(); ++i) {
        const double d = trips[i + 1].dFuelDeparture - trips[i].dFuelArrival;
        if (d > 5.0) {
            trips[i].bRefuelled = true;
            trips[i].dRefuelledAmount = d;
        }
    }
}

}  // namespace jizdomat
