// The rates the reimbursement of business km is worked out with: a plain struct
// that the profile fills and the report takes, so the profile needs nothing of
// the report.
#pragma once

#include <optional>

namespace jizdomat {

// No rate is built in: they change by decree every year.
struct ReimbursementRates {
    std::optional<double> kmRate;           // money per km
    std::optional<double> fuelConsumption;  // litres per 100 km
    std::optional<double> fuelPrice;        // money per litre
};

}  // namespace jizdomat
