/*
 * Turns the cells of one trip row into checked values. The readers for dates and numbers return a
 * value, a fault or neither, so a caller can tell a bad cell from an empty one. The time reader
 * reports no fault and falls back to the time it is given. The calls share no state.
 */
#include "tripbook/TripCells.h"

#include <charconv>
#include <cmath>
#include <string>

#include "tripbook/BookCalendar.h"

namespace jizdomat {

namespace {

std::optional<RowFault> FaultOfKind(CellKind kind)
{
    switch (kind) {
    case CellKind::Text:
        return RowFault::Text;
    case CellKind::TruthValue:
        return RowFault::TruthValue;
    case CellKind::Error:
        return RowFault::Error;
    case CellKind::Empty:
    case CellKind::Number:
        break;
    }
    return std::nullopt;
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t';
}

}  // namespace

std::optional<double> NumberFromText(std::string_view text)
{
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    std::string plain(text);
    std::size_t digits = 0;
    std::size_t separators = 0;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        char& c = plain[i];
        if (c >= '0' && c <= '9') {
            ++digits;
        } else if (c == ',' || c == '.') {
            // from_chars takes only a point, so a comma is turned into one: " 12,5 " is trimmed,
            // becomes "12.5" and gives 12.5.
            c = '.';
            ++separators;
        } else if (c != '-' || i != 0) {
            // Letters must stop here, because from_chars itself would accept "1e5" and "inf". A
            // minus passes only as the first character.
            return std::nullopt;
        }
    }
    // A lone "-" or "," has no digit, and "1.234,5" has two separators, so neither is a number.
    if (digits == 0 || separators > 1)
        return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (error != std::errc() || end != plain.data() + plain.size())
        return std::nullopt;
    return value;
}

DateCell ReadDateCell(const Sheet::RowCells& cells, const DateCells& dates)
{
    DateCell cell;
    if (const std::optional<double> serial = cells.NumberAt(kDepartureDate)) {
        if (!dates.ShowsDate(cells.XfAt(kDepartureDate))) {
            cell.fault = RowFault::NumberNotDate;
            return cell;
        }
        cell.date = DateFromSerial(*serial, dates.CountsFrom1904());
        cell.timeOfDay = TimeOfDayFromSerial(*serial);
        // No date came out of the serial: a finite one lies outside the calendar, a NaN or
        // infinity is a fault of its own.
        if (!cell.date)
            cell.fault = std::isfinite(*serial) ? RowFault::OutOfRange : RowFault::NotFinite;
        return cell;
    }
    // A text that is no date leaves both date and fault empty, so the caller must decide what the
    // row is.
    cell.date = DateFromText(cells.ReadText(kDepartureDate));
    return cell;
}

std::chrono::seconds ReadTimeCell(const Sheet::RowCells& cells, std::chrono::seconds otherwise)
{
    if (const std::optional<double> serial = cells.NumberAt(kDepartureTime))
        return TimeOfDayFromSerial(*serial);
    return TimeOfDayFromText(cells.ReadText(kDepartureTime)).value_or(otherwise);
}

NumberCell ReadNumberCell(const Sheet::RowCells& cells, const NumberColumn& number)
{
    const TripBookColumn column = number.column;
    NumberCell cell;
    const CellKind kind = cells.KindAt(column);
    if (kind == CellKind::Number) {
        cell.value = cells.NumberAt(column);
    } else if (kind == CellKind::Text) {
        const std::string text = cells.ReadText(column);
        if (text.find_first_not_of(" \t") == std::string::npos)
            return cell;  // an empty text, or spaces alone: as an empty cell
        cell.value = NumberFromText(text);
        if (!cell.value)
            cell.fault = RowFault::Text;
    } else {
        cell.fault = FaultOfKind(kind);
    }
    // NaN has to be caught first, since it compares false with both limits and would pass the
    // range check. The limits themselves are allowed: 10 000 km in K is kept, 10 000,5 is out of
    // range.
    if (cell.value && !std::isfinite(*cell.value))
        cell.fault = RowFault::NotFinite;
    else if (cell.value && (*cell.value < 0 || *cell.value > number.highest))
        cell.fault = RowFault::OutOfRange;
    // A fault clears the value, so a caller never gets both.
    if (cell.fault)
        cell.value.reset();
    return cell;
}

}  // namespace jizdomat
