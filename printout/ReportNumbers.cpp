/*
 * Turns the values of a report into short pieces of Czech text that a caller can place on a line,
 * in a table cell or in a notes block. The two number formatters sit at the bottom, and the
 * formulas, the private share and the gap texts are built on them. Driver names pass through a
 * list without repeats before they are joined. No state is kept, so calls may come in any order.
 * What a missing value becomes depends on the function: a dash, a phrase saying what is unknown,
 * or an empty string the caller can test.
 */
#include "printout/ReportNumbers.h"

#include <algorithm>
#include <cmath>
#include <charconv>
#include <system_error>

namespace jizdomat {

std::string DecimalComma(double value, int decimals)
{
    // No "-0,00" for a small negative rounding away.
    if (std::fabs(value) < 0.5 * std::pow(10.0, -decimals))
        value = 0.0;
    // Not printf: it writes the decimal sign of the process's locale, which Qt
    // takes from the environment.
    char text[400];
    // The largest double has 309 digits before the point, so with a sign and the point the buffer
    // still holds 89 decimals.
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    // A failed conversion gives an empty string, since both ends of the range are then the same.
    std::string result(text, written.ec == std::errc() ? written.ptr : text);
    if (const auto point = result.find('.'); point != std::string::npos)
        result[point] = ',';
    return result;
}

std::string DecimalComma(const std::optional<double>& value, int decimals)
{
    // The dereferenced value is a plain double, so this picks the other overload and does not call
    // itself.
    return value ? DecimalComma(*value, decimals) : "–";
}

std::string CzechMonth(int year, int month)
{
    static const char* const kMonths[] = {"leden",    "únor",  "březen", "duben", "květen",   "červen",
                                          "červenec", "srpen", "září",   "říjen", "listopad", "prosinec"};
    const std::string yearText = std::to_string(year);
    return month >= 1 && month <= 12 ? std::string(kMonths[month - 1]) + " " + yearText : yearText;
}

namespace {

std::string Sourced(const SourcedRate& rate, const std::string& unit, int minPlaces)
{
    return DecimalText(rate.value, minPlaces) + " " + unit + " (" + rate.strSource + ")";
}

std::string FuelPriceUnit(const YearRates& rates)
{
    return std::string("Kč/") + FuelUnit(rates.fuel);
}

std::string ConsumptionUnit(const YearRates& rates)
{
    return std::string(FuelUnit(rates.fuel)) + "/100 km";
}

}  // namespace

// The result has three parts in a fixed order, and a missing rate is replaced by words, not
// skipped. A missing price has two wordings, because without a fuel set there is nothing to look a
// price up for.
std::string YearRatesText(const YearRates& rates)
{
    std::string text = rates.kmRate ? Sourced(*rates.kmRate, "Kč/km", 2) : "sazba za km není známa (KmRate)";
    if (rates.fuelConsumption)
        text += ", " + Sourced(*rates.fuelConsumption, ConsumptionUnit(rates), 0);
    else
        text += ", spotřeba není zadána (FuelConsumption)";
    if (rates.fuelPrice)
        text += ", " + Sourced(*rates.fuelPrice, FuelPriceUnit(rates), 2);
    else
        text += rates.fuel == Fuel::Unset ? ", palivo není zadáno (Fuel)" : ", cena paliva není známa (FuelPrice)";
    return text;
}

std::string KmFormula(const ReportSums& month)
{
    if (!month.reimbursement || !month.rates || !month.rates->kmRate)
        return "";
    // The amount is the report's own and is not multiplied again here.
    return DecimalComma(month.km.dBusiness, 1) + " km × " + DecimalText(month.rates->kmRate->value, 2) +
           " Kč/km = " + DecimalComma(month.reimbursement->dKm, 2) + " Kč";
}

std::string FuelFormula(const ReportSums& month)
{
    // Only the fuel amount is tested, yet consumption and price are read below: whoever sets the
    // amount must have set both.
    if (!month.reimbursement || !month.reimbursement->fuel || !month.rates)
        return "";
    const YearRates& rates = *month.rates;
    // Consumption is per 100 km, so 54,1 km × 6,5 l/100 km × 34,70 Kč/l comes to 122,02 Kč.
    return DecimalComma(month.km.dBusiness, 1) + " km × " + DecimalText(rates.fuelConsumption->value) + " " +
           ConsumptionUnit(rates) + " × " + DecimalText(rates.fuelPrice->value, 2) + " " + FuelPriceUnit(rates) +
           " = " + DecimalComma(*month.reimbursement->fuel, 2) + " Kč";
}

std::string PrivateShareText(const ReportSums& sums)
{
    const std::optional<double> share = PrivateSharePercent(sums.km);
    return "Soukromé km: " + DecimalComma(sums.km.dPrivate, 1) + (share ? " (" + DecimalComma(*share, 1) + " %)" : "");
}

std::vector<std::string> DriverNames(const ReportSums& sums, const std::string& profileDriver)
{
    std::vector<std::string> names;
    for (const std::string& driver : sums.drivers) {
        // The profile's driver is put in before the search for repeats, so a blank driver and the
        // same name written out count once. An empty profile name can leave one empty entry, which
        // DriversText skips.
        const std::string& name = driver.empty() ? profileDriver : driver;
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    }
    return names;
}

std::string DriversText(const ReportSums& sums, const std::string& profileDriver)
{
    std::string text;
    for (const std::string& name : DriverNames(sums, profileDriver))
        if (!name.empty())
            text += (text.empty() ? "" : ", ") + name;
    return OrDash(text);
}

std::string OrDash(const std::string& text)
{
    return text.empty() ? "–" : text;
}

std::string ColumnLetter(int column)
{
    // Counts from 0 and gives one letter, so it holds for columns 0 to 25 only.
    return std::string(1, static_cast<char>('A' + column));
}

std::string GapText(const OdometerGap& gap)
{
    // The sign is carried by the wording, so a gap of -8.4 prints as 8,4.
    return gap.dKm > 0 ? "chybí " + DecimalComma(gap.dKm, 1) + " km"
                       : "tachometr klesl o " + DecimalComma(-gap.dKm, 1) + " km";
}

std::string UnreadableRowText(const UnreadableRow& row)
{
    // Stays empty for a fault without a case below, so a new RowFault needs its own wording here.
    const char* why = "";
    switch (row.fault) {
    case RowFault::NoDate:
        why = "bez data, ale se vzdáleností";
        break;
    case RowFault::NumberNotDate:
        why = "číslo, které není formátováno jako datum";
        break;
    case RowFault::Text:
        why = "text, který není číslo";
        break;
    case RowFault::TruthValue:
        why = "logická hodnota místo čísla";
        break;
    case RowFault::Error:
        why = "chybová hodnota místo čísla";
        break;
    case RowFault::NotFinite:
        why = "číslo, které není konečné";
        break;
    case RowFault::OutOfRange:
        why = "číslo mimo možný rozsah";
        break;
    }
    return "řádek " + std::to_string(row.nRow) + ", sloupec " + ColumnLetter(row.nColumn) + ": " + why;
}

}  // namespace jizdomat
