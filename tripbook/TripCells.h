// The cells of a trip row as the report reads them, each checked. A is a
// date: the text DD-MM-YYYY the Load writes, or a number in a date format,
// counted in the book's date system (a number in another format is no date).
// G to L and R are numbers, or texts that read as one with a decimal comma or
// point ("12,5", the user's own correction). Anything else there, a number
// no car could show (not finite, a trip below 0 or above 10 000 km), a text, a
// truth value or an error, is a fault of the row, never a 0.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "tripbook/TripBookColumns.h"
#include "tripbook/UnreadableRow.h"
#include "xls/DateCells.h"
#include "xls/Sheet.h"

namespace jizdomat {

// The date in A, with the time of day of a serial date's fraction.
struct DateCell {
    std::optional<std::chrono::year_month_day> date;  // nothing: no trip row
    std::chrono::seconds timeOfDay{0};
    std::optional<RowFault> fault;
};
DateCell ReadDateCell(const Sheet::RowCells& cells, const DateCells& dates);

// The time of day in B (a text HH:MM:SS or a time as a number); `otherwise`
// when B holds none.
std::chrono::seconds ReadTimeCell(const Sheet::RowCells& cells, std::chrono::seconds otherwise);

// The columns read as numbers, with the highest figure each can hold for one
// trip; none can be below 0.
struct NumberColumn {
    TripBookColumn column;
    double highest;
};
inline constexpr double kTripKm = 10'000;          // K, L: no car drives farther in one trip
inline constexpr double kOdometerKm = 10'000'000;  // I, J: an odometer shows seven digits at most
inline constexpr double kFuel = 10'000;            // G, H, R: litres (or percent) of a tank
inline constexpr NumberColumn kNumberColumns[] = {
    {kFuelDeparture, kFuel},         {kFuelArrival, kFuel},        {kOdometerDeparture, kOdometerKm},
    {kOdometerArrival, kOdometerKm}, {kDistanceOdometer, kTripKm}, {kDistanceGps, kTripKm},
    {kRefuelledAmount, kFuel},
};

// The number of one of the columns of kNumberColumns, within its limits.
struct NumberCell {
    std::optional<double> value;  // nothing: an empty cell
    std::optional<RowFault> fault;
};
NumberCell ReadNumberCell(const Sheet::RowCells& cells, const NumberColumn& number);

// A text that reads as a number: digits with one decimal comma or point, an
// optional minus, spaces around; nothing for any other text ("1e5", "inf").
std::optional<double> NumberFromText(std::string_view text);

}  // namespace jizdomat
