// The trip book's calendar, on <chrono>: the dates of column A as the Load
// writes them (the text DD-MM-YYYY) or as a spreadsheet keeps them (a serial
// day number in the book's date system), the times of column B, and the
// length of a month for the printable book.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace jizdomat {

// "DD-MM-YYYY"; nothing for another text or a day that never was (31-02-2026).
std::optional<std::chrono::year_month_day> DateFromText(std::string_view text);
// A spreadsheet's serial date, its fraction the time of day (dropped here).
// In the 1900 system serial 1 is 1 January 1900 and 60 the 29 February 1900
// that never was (nothing); in the 1904 system serial 0 is 1 January 1904.
// Nothing before the first day or after 31 December 9999.
std::optional<std::chrono::year_month_day> DateFromSerial(double serial, bool from1904);
// "DD-MM-YYYY".
std::string DateText(const std::chrono::year_month_day& date);

// "HH:MM:SS" or "HH:MM", as a time of day; nothing for another text.
std::optional<std::chrono::seconds> TimeOfDayFromText(std::string_view text);
// The fraction of a serial date or time (0.75 is 18:00), to the second.
std::chrono::seconds TimeOfDayFromSerial(double serial);

// 28 to 31; 31 for a month that is not 1 to 12.
int DaysInMonth(int year, int month);

}  // namespace jizdomat
