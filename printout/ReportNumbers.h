// Numbers and months of the summary as a Czech reader writes them: a decimal
// comma, "únor 2026".
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tripbook/TripBookReport.h"

namespace jizdomat {

// `decimals` places after a decimal comma ("1 234,50" has no space: "1234,50").
std::string DecimalComma(double value, int decimals);
// "–" for nothing.
std::string DecimalComma(const std::optional<double>& value, int decimals);
// "únor 2026"; a month of 0 gives the year alone.
std::string CzechMonth(int year, int month);

// "5,90 Kč/km (vyhláška 573/2025 Sb.), 6,5 l/100 km (nastavení
// FuelConsumption), 34,70 Kč/l (vyhláška 573/2025 Sb.)", and which of them no
// decree and no profile value gives.
std::string YearRatesText(const YearRates& rates);
// "54,1 km × 5,90 Kč/km = 319,19 Kč": the month's business km at its rates,
// multiplying out to the amount; empty without a reimbursement (or its fuel).
std::string KmFormula(const ReportSums& month);
std::string FuelFormula(const ReportSums& month);
// "Soukromé km: 209,7 (17,0 %)": a company car's private km and their share.
std::string PrivateShareText(const ReportSums& sums);
// The drivers of the trips, each once in the sheet's order, `profileDriver` for
// an empty S (which may be empty too).
std::vector<std::string> DriverNames(const ReportSums& sums, const std::string& profileDriver);
// The same as a text, "Jan Dvořák, Eva Malá"; "–" for none at all.
std::string DriversText(const ReportSums& sums, const std::string& profileDriver);
// "–" for an empty text.
std::string OrDash(const std::string& text);
// "K" for column 10: a column as a spreadsheet names it.
std::string ColumnLetter(int column);
// "chybí 53,3 km" forward, "tachometr klesl o 8,4 km" back.
std::string GapText(const OdometerGap& gap);
// "řádek 12, sloupec K: text, který není číslo": where a row is unreadable and why.
std::string UnreadableRowText(const UnreadableRow& row);

}  // namespace jizdomat
