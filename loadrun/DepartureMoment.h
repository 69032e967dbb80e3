// The moment a trip departs, from the date and time texts of a new trip
// ("14-05-2024", "07:40:00" or "07:40"); a book's rows are read by the
// report's cell readers (tripbook/TripCells.h), serial dates included.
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

}  // namespace jizdomat
