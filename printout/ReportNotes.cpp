#include "printout/ReportNotes.h"

#include <cstdio>

#include "printout/ReportNumbers.h"

namespace jizdomat {

std::string MonthKey(int year, int month)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d", year, month);
    return text;
}

std::vector<std::string> RatesLines(const TripBookReport& report)
{
    std::vector<std::string> lines;
    int year = 0;
    for (const ReportSums& month : report.months) {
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

}  // namespace jizdomat
