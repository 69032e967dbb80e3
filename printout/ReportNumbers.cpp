#include "printout/ReportNumbers.h"

#include <cmath>
#include <cstdio>

namespace jizdomat {

std::string DecimalComma(double value, int decimals)
{
    // No "-0,00" for a small negative rounding away.
    if (std::fabs(value) < 0.5 * std::pow(10.0, -decimals))
        value = 0.0;
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string result = text;
    if (const auto point = result.find('.'); point != std::string::npos)
        result[point] = ',';
    return result;
}

std::string DecimalComma(const std::optional<double>& value, int decimals)
{
    return value ? DecimalComma(*value, decimals) : "–";
}

std::string CzechMonth(int year, int month)
{
    static const char* const kMonths[] = {"leden",    "únor",  "březen", "duben", "květen",   "červen",
                                          "červenec", "srpen", "září",   "říjen", "listopad", "prosinec"};
    const std::string yearText = std::to_string(year);
    return month >= 1 && month <= 12 ? std::string(kMonths[month - 1]) + " " + yearText : yearText;
}

}  // namespace jizdomat
