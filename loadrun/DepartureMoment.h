// The moment a trip departs, read from the date and time a trip-book row shows:
// the texts the program writes ("14-05-2024", "07:40:00" or "07:40"), or the
// numbers of a date and time a spreadsheet program keeps (days since
// 30. 12. 1899, a share of the day).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace jizdomat {

struct DepartureMoment {
    std::chrono::year_month_day day;
    int second = 0;  // after midnight

    std::int64_t Seconds() const;  // since 1. 1. 1970, for ordering
    int Minute() const { return second / 60; }
};

// Nothing when the date or the time is neither form.
std::optional<DepartureMoment> DepartureFromTexts(std::string_view date, std::string_view time);
std::optional<DepartureMoment> DepartureFromNumbers(double date, double time);

}  // namespace jizdomat
