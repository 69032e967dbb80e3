// A row of the trip book that the report cannot read as a trip: its number,
// the cell at fault and why, and the month of its date where A holds one. The
// report lists it and leaves it out of the sums, never counting its cells as 0.
#pragma once

namespace jizdomat {

enum class RowFault {
    NoDate,         // A holds no date, yet K or L holds a number
    NumberNotDate,  // A holds a number that is not formatted as a date
    Text,           // a text that is no number
    TruthValue,     // TRUE or FALSE
    Error,          // #N/A, #DIV/0! and the like
    NotFinite,      // NaN or an infinity
    OutOfRange,     // a number no car could show
};

struct UnreadableRow {
    int nRow = 0;     // 1-based, as a spreadsheet numbers it
    int nColumn = 0;  // 0 for A (TripBookColumns.h)
    RowFault fault = RowFault::NoDate;
    int nYear = 0;   // of the date in A; 0 when A holds none
    int nMonth = 0;  // 1 to 12; 0 when A holds none

    bool operator==(const UnreadableRow&) const = default;
};

}  // namespace jizdomat
