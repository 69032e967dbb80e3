/*
 * Turns a finished report into the text lines of its notes. Each helper reads the report and
 * returns one block of lines, empty when it has nothing to say; ReportNotes joins the blocks in a
 * fixed order with an empty line between them.
 */
#include "printout/ReportNotes.h"

#include <cstdio>

#include "printout/ReportNumbers.h"

namespace jizdomat {

// Zero-padded, so the keys have one width and sort by date as text: 2024 and 3 give "2024-03".
std::string MonthKey(int year, int month)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d", year, month);
    return text;
}

namespace {

std::vector<std::string> RatesLines(const TripBookReport& report)
{
    std::vector<std::string> lines;
    int year = 0;
    for (const ReportSums& month : report.months) {
        // A month without rates is passed over before `year` is set, so the first month that has
        // them speaks for its year. This counts on months of a year standing together: 2023-12,
        // 2024-01, 2024-02 give two lines.
        if (!month.rates || month.nYear == year)
            continue;
        year = month.nYear;
        lines.push_back("Sazby roku " + std::to_string(year) + ": " + YearRatesText(*month.rates));
    }
    return lines;
}

std::vector<std::string> FormulaLines(const TripBookReport& report)
{
    std::vector<std::string> lines;
    for (const ReportSums& month : report.months) {
        const std::string km = KmFormula(month);
        const std::string fuel = FuelFormula(month);
        // The distance formula decides: without it the month has no line, even if there is a fuel
        // formula.
        if (!km.empty())
            lines.push_back(MonthKey(month.nYear, month.nMonth) + ": " + km + (fuel.empty() ? "" : "; " + fuel));
    }
    return lines;
}

std::vector<std::string> PrivateShareLines(const TripBookReport& report)
{
    if (report.use != VehicleUse::CompanyCar)
        return {};
    std::vector<std::string> lines = {"Služební vozidlo firmy: podíl soukromých km"};
    for (const ReportSums& month : report.months)
        lines.push_back(MonthKey(month.nYear, month.nMonth) + ": " + PrivateShareText(month));
    lines.push_back("Celkem: " + PrivateShareText(report.total));
    return lines;
}

std::vector<std::string> GapLines(const TripBookReport& report)
{
    std::vector<std::string> lines;
    for (const ReportSums& month : report.months) {
        for (const OdometerGap& gap : month.gaps)
            lines.push_back(MonthKey(month.nYear, month.nMonth) + ": mezi řádky " + std::to_string(gap.nAfterRow) +
                            " a " + std::to_string(gap.nBeforeRow) + " " + GapText(gap));
    }
    // The title goes in last, once a gap is known to exist, so that a report without gaps gives an
    // empty block and not a lone heading.
    if (!lines.empty())
        lines.insert(lines.begin(), "Mezery v tachometru:");
    return lines;
}

std::vector<std::string> UnreadableLines(const TripBookReport& report)
{
    if (report.unreadableRows.empty())
        return {};
    std::vector<std::string> lines = {kUnreadableRowsTitle};
    for (const UnreadableRow& row : report.unreadableRows)
        lines.push_back("  " + UnreadableRowText(row));
    return lines;
}

}  // namespace

std::vector<std::string> ReportNotes(const TripBookReport& report)
{
    std::vector<std::string> rates = RatesLines(report);
    const std::vector<std::string> formulas = FormulaLines(report);
    // Rates and formulas become one block, so no empty line parts them.
    rates.insert(rates.end(), formulas.begin(), formulas.end());
    std::vector<std::string> notes;
    for (const std::vector<std::string>& block :
         {rates, PrivateShareLines(report), GapLines(report), UnreadableLines(report)}) {
        if (block.empty())
            continue;
        // The separator goes in front of a block and only after earlier text, so skipped blocks
        // leave no double or trailing empty lines: with only rates and gaps the result is rates,
        // one empty line, gaps.
        if (!notes.empty())
            notes.emplace_back();
        notes.insert(notes.end(), block.begin(), block.end());
    }
    return notes;
}

}  // namespace jizdomat
