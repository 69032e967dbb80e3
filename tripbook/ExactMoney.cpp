/*
 * Does the arithmetic of distances, rates and amounts in scaled integers, so that binary fractions
 * cannot shift a rounding. Rates enter as Decimal from text or a double, and distances become
 * tenths of a km. KmAmount and FuelAmount multiply these in 128 bits and divide once, at the end,
 * in RoundedQuotient. Doubles appear only at the edges, where numbers are taken in or handed back.
 */
#include "tripbook/ExactMoney.h"

#include <charconv>
#include <cmath>

namespace jizdomat {

namespace {

using Wide = __int128;  // km × consumption × price exceeds 64 bits before the division

Wide PowerOfTen(int places)
{
    Wide power = 1;
    for (int i = 0; i < places; ++i)
        power *= 10;
    return power;
}

// numerator / denominator rounded half up (half away from zero below 0).
std::int64_t RoundedQuotient(Wide numerator, Wide denominator)
{
    // Integer division truncates toward zero, so half the denominator is added to the magnitude
    // and the sign put back last: -25 / 10 becomes (25 + 5) / 10 = 3, then -3. The denominator
    // must be positive.
    const bool negative = numerator < 0;
    const Wide magnitude = negative ? -numerator : numerator;
    const Wide quotient = (magnitude + denominator / 2) / denominator;
    return static_cast<std::int64_t>(negative ? -quotient : quotient);
}

std::string WithComma(std::int64_t units, int places)
{
    // The sign is set aside so that padding zeros land behind it: -5 with two places goes "5",
    // "005", "0,05", "-0,05".
    const bool negative = units < 0;
    std::string digits = std::to_string(negative ? -units : units);
    if (places > 0) {
        if (digits.size() <= static_cast<std::size_t>(places))
            digits.insert(0, static_cast<std::size_t>(places) + 1 - digits.size(), '0');
        digits.insert(digits.size() - static_cast<std::size_t>(places), 1, ',');
    }
    return negative ? "-" + digits : digits;
}

}  // namespace

std::optional<Decimal> DecimalFromText(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    Decimal value;
    bool sign = false;
    int wholeDigits = 0;
    for (const char c : text) {
        if (c == ',' || c == '.') {
            if (sign)
                return std::nullopt;
            sign = true;
        } else if (c >= '0' && c <= '9') {
            // Counts the digit on its side of the decimal sign. Twelve whole digits and six places
            // make at most 18 digits, which fit 64 bits.
            if (sign ? ++value.nPlaces > Decimal::kMaxPlaces : ++wholeDigits > 12)
                return std::nullopt;
            value.nUnits = value.nUnits * 10 + (c - '0');
        } else {
            return std::nullopt;
        }
    }
    // Refuses blank text and a lone decimal sign, while ",5" and "5," pass.
    if (wholeDigits + value.nPlaces == 0)
        return std::nullopt;
    return value;
}

std::optional<Decimal> DecimalFromNumber(double value)
{
    if (!std::isfinite(value) || value < 0 || value >= 1e12)
        return std::nullopt;
    char text[64];
    // Without a precision, to_chars writes the shortest digits that read back as the same double.
    // A value needing more than kMaxPlaces places is then refused by DecimalFromText.
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed).ptr;
    return DecimalFromText(std::string_view(text, static_cast<std::size_t>(end - text)));
}

std::string DecimalText(const Decimal& value, int minPlaces)
{
    Decimal shown = value;
    // Padding scales units and places together, so the value stays the same: 38 with two places
    // becomes 3800 and prints "38,00". Longer fractions are not cut.
    for (; shown.nPlaces < minPlaces; ++shown.nPlaces)
        shown.nUnits *= 10;
    return WithComma(shown.nUnits, shown.nPlaces);
}

KmTenths RoundedKmTenths(double km)
{
    if (!std::isfinite(km))
        return 0;
    if (std::fabs(km) >= 1e6)
        return std::llround(km * 10);
    // The shortest text that reads back as the cell's number: what the user typed or sees.
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, std::fabs(km), std::chars_format::fixed).ptr;
    KmTenths tenths = 0;
    const char* c = text;
    for (; c != end && *c != '.'; ++c)
        tenths = tenths * 10 + (*c - '0');
    int tenth = 0;
    int hundredth = 0;
    if (c != end && ++c != end) {
        tenth = *c - '0';
        if (++c != end)
            hundredth = *c - '0';
    }
    // The hundredths digit alone decides the rounding, and the carry may reach the whole km: 12.35
    // gives 120 + 3 + 1 = 124, and 9.96 gives 90 + 9 + 1 = 100.
    tenths = tenths * 10 + tenth + (hundredth >= 5 ? 1 : 0);
    return km < 0 ? -tenths : tenths;
}

KmTenths KmTenthsOf(double km)
{
    // Rounding removes the drift of adding doubles: 0.1 + 0.2 is slightly above 0.3 and still
    // gives 3.
    return std::llround(km * 10);
}

double KmOf(KmTenths tenths)
{
    return static_cast<double>(tenths) / 10.0;
}

// 12,4 km at 5,90 is 124 × 590 × 10 / 100 = 7316 haléře. Widening the first factor makes the whole
// product 128-bit.
Halere KmAmount(KmTenths km, const Decimal& ratePerKm)
{
    // km/10 × units/10^places Kč, × 100 for haléře.
    return RoundedQuotient(Wide(km) * ratePerKm.nUnits * 10, PowerOfTen(ratePerKm.nPlaces));
}

// 12,4 km at 6,5 per 100 km and 38,50 is 124 × 65 × 3850 / 10000 = 3103,1, so 3103 haléře.
Halere FuelAmount(KmTenths km, const Decimal& consumption, const Decimal& price)
{
    // km/10 × consumption/100 × price Kč, × 100 for haléře.
    return RoundedQuotient(Wide(km) * consumption.nUnits * price.nUnits,
                           10 * PowerOfTen(consumption.nPlaces) * PowerOfTen(price.nPlaces));
}

double CrownsOf(Halere amount)
{
    return static_cast<double>(amount) / 100.0;
}

Halere HalereOf(double crowns)
{
    // Truncating would lose a haléř: 0.29 * 100 falls just below 29 in binary.
    return std::llround(crowns * 100);
}

std::string MoneyText(Halere amount)
{
    return WithComma(amount, 2);
}

}  // namespace jizdomat
