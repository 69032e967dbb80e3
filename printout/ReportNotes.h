// The lines a summary prints under its table of sums, worded once for every
// front end: the command line's text report and the dialog's summary window
// show the very same lines for the same book and period.
//
// - the rates of each year of the period, each with where it comes from
//   ("Sazby roku 2026: 5,90 Kč/km (vyhláška 573/2025 Sb.), …");
// - each month's reimbursement as the formula that gives it
//   ("2026-03: 54,1 km × 5,90 Kč/km = 319,19 Kč");
// - for a company car, the private km and their share per month and for the
//   period ("2026-03: Soukromé km: 209,7 (17,0 %)", "Celkem: …");
// - the odometer's gaps, each under the month of the trip after it;
// - the rows that could not be read, left out of every sum above.
#pragma once

#include <string>
#include <vector>

#include "tripbook/TripBookReport.h"

namespace jizdomat {

// "2026-03": a month as the report's JSON, CSV and notes name it.
std::string MonthKey(int year, int month);

// The title over the rows that could not be read, in the notes and on paper.
inline constexpr const char* kUnreadableRowsTitle = "Řádky, které nelze přečíst jako jízdu (nejsou v součtech):";

// Every block above, one after the other, a blank line between two blocks:
// the rates and the formulas (a line per year with rates, a line per month
// with a reimbursement), the private share (a title, a line per month and the
// period's; none for an employee's own car), the gaps and the unreadable rows
// (a title and a line each; none without them).
std::vector<std::string> ReportNotes(const TripBookReport& report);
}  // namespace jizdomat
