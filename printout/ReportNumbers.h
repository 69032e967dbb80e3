// Numbers and months of the summary as a Czech reader writes them: a decimal
// comma, "únor 2026".
#pragma once

#include <optional>
#include <string>

namespace jizdomat {

// `decimals` places after a decimal comma ("1 234,50" has no space: "1234,50").
std::string DecimalComma(double value, int decimals);
// "–" for nothing.
std::string DecimalComma(const std::optional<double>& value, int decimals);
// "únor 2026"; a month of 0 gives the year alone.
std::string CzechMonth(int year, int month);

}  // namespace jizdomat
