// Km and money counted the way an accountant checks them on paper: a decimal
// rate kept as written ("5,90" is 590 hundredths, never a binary fraction),
// each trip's km rounded half up to 0,1 km once, and an amount computed in
// whole haléře from those numbers, rounded half up once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace jizdomat {

using KmTenths = std::int64_t;  // tenths of a km
using Halere = std::int64_t;    // hundredths of a koruna

// A number of 0 or more with the decimal places it was written with.
struct Decimal {
    std::int64_t nUnits = 0;  // the digits without the decimal sign
    int nPlaces = 0;          // digits after the decimal sign, up to kMaxPlaces

    static constexpr int kMaxPlaces = 6;
    bool operator==(const Decimal&) const = default;
};

// "5,90", "5.90", "38", " 6,5 "; nothing for a sign, an exponent, a second
// decimal sign, more than kMaxPlaces places or more than twelve whole digits.
std::optional<Decimal> DecimalFromText(std::string_view text);
// A number read from a text, back as that text's decimal (its shortest form:
// 5.9 is "5,9"); nothing below 0, beyond twelve whole digits or not finite.
std::optional<Decimal> DecimalFromNumber(double value);
// As written, with a decimal comma and at least `minPlaces` places ("5,90").
std::string DecimalText(const Decimal& value, int minPlaces = 0);

// A distance as the cell holds it, rounded half up to 0,1 km from its
// shortest decimal form (12,35 is 12,4, as the spreadsheet shows it); half
// away from zero below 0. Values beyond a million km are taken as they are.
KmTenths RoundedKmTenths(double km);
// The number of tenths a sum of rounded km stands for.
KmTenths KmTenthsOf(double km);
double KmOf(KmTenths tenths);

// km × rate (Kč/km), in haléře rounded half up.
Halere KmAmount(KmTenths km, const Decimal& ratePerKm);
// km × consumption (per 100 km) × price (per unit), in haléře rounded half up.
Halere FuelAmount(KmTenths km, const Decimal& consumption, const Decimal& price);

// Kč as a double that prints back as the same haléře, and its way back.
double CrownsOf(Halere amount);
Halere HalereOf(double crowns);

// "1 234,56"-free, plain "1234,56": the amount with a decimal comma.
std::string MoneyText(Halere amount);

}  // namespace jizdomat
