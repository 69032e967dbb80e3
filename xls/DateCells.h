// Which numbers of a workbook are dates, and from which day they count. A cell
// holds a plain number; its cell format (XF) names a number format, built in
// or written in a FORMAT record, and only a format that shows a day, a month
// or a year makes the number a date. DATEMODE says whether the days count
// from 1900 (serial 1 is 1 January 1900) or from 1904 (serial 0 is
// 1 January 1904), as a book saved on an old Mac does.
#pragma once

#include "xls/BiffRecords.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace jizdomat {

class DateCells {
public:
    // From the workbook globals' XF, FORMAT and DATEMODE records.
    static DateCells FromGlobals(std::span<const biff::Record> globals);

    bool CountsFrom1904() const { return from1904_; }
    // Whether a cell of format `xf` shows its number as a date (a time of day
    // alone is none).
    bool ShowsDate(std::uint16_t xf) const { return xf < dateXfs_.size() && dateXfs_[xf]; }

private:
    std::vector<bool> dateXfs_;
    bool from1904_ = false;
};

// Whether a number format code shows a date: a day, a month or a year outside
// its quoted and escaped texts, colours and conditions ("d.m.yyyy", "mmm-yy";
// not "0.00", "hh:mm" or "[Red]0").
bool IsDateFormatCode(std::string_view code);

}  // namespace jizdomat
