/*
 * Chooses each figure for a year from the profile or from that year's decree, and keeps its source
 * beside it. RatesForYear finds the decree row once and passes it on; FromProfile and FromDecree
 * turn a number or a text into a Decimal, or into no rate at all.
 */
#include "tripbook/TravelRates.h"

#include <array>

namespace jizdomat {

namespace {

// One year's decree: the basic rate for cars (§1 b) and the average prices of
// §4, in Kč as the decree writes them; an empty text where the decree sets no
// price for that fuel (none of these sets one for LPG).
struct DecreeYear {
    int nYear;
    const char* decree;
    const char* kmRate;
    const char* benzin95;
    const char* benzin98;
    const char* nafta;
    const char* elektrina;  // per kWh
};

constexpr std::array kDecrees = {
    DecreeYear{2024, "vyhláška 398/2023 Sb.", "5,60", "38,20", "42,60", "38,70", "7,70"},
    DecreeYear{2025, "vyhláška 475/2024 Sb.", "5,80", "35,80", "40,50", "34,70", "7,70"},
    DecreeYear{2026, "vyhláška 573/2025 Sb.", "5,90", "34,70", "39,00", "34,10", "7,20"},
};

const DecreeYear* DecreeFor(int year)
{
    for (const DecreeYear& decree : kDecrees) {
        if (decree.nYear == year)
            return &decree;
    }
    return nullptr;
}

// The texts are static literals, so the pointer outlives the call.
const char* DecreePrice(const DecreeYear& decree, Fuel fuel)
{
    switch (fuel) {
    case Fuel::Benzin95:
        return decree.benzin95;
    case Fuel::Benzin98:
        return decree.benzin98;
    case Fuel::Nafta:
        return decree.nafta;
    case Fuel::Elektrina:
        return decree.elektrina;
    case Fuel::Lpg:
    case Fuel::Unset:
        break;
    }
    return "";
}

// `decree` may be null, for a year outside the table; its name becomes the source of the figure.
std::optional<SourcedRate> FromDecree(const DecreeYear* decree, const char* figure)
{
    if (decree == nullptr)
        return std::nullopt;
    const std::optional<Decimal> value = DecimalFromText(figure);
    return value ? std::optional(SourcedRate{*value, decree->decree}) : std::nullopt;
}

std::optional<SourcedRate> FromProfile(const std::optional<double>& number, const char* key)
{
    const std::optional<Decimal> value = number ? DecimalFromNumber(*number) : std::nullopt;
    return value ? std::optional(SourcedRate{*value, std::string("nastavení ") + key}) : std::nullopt;
}

}  // namespace

// The match is exact, case included; `fuel` keeps its old value when the name is unknown.
bool FuelFromName(const std::string& name, Fuel& fuel)
{
    static const std::pair<const char*, Fuel> kNames[] = {
        {"", Fuel::Unset},      {"benzin95", Fuel::Benzin95}, {"benzin98", Fuel::Benzin98},
        {"nafta", Fuel::Nafta}, {"lpg", Fuel::Lpg},           {"elektrina", Fuel::Elektrina}};
    for (const auto& [text, value] : kNames) {
        if (name == text) {
            fuel = value;
            return true;
        }
    }
    return false;
}

const char* FuelUnit(Fuel fuel)
{
    return fuel == Fuel::Elektrina ? "kWh" : "l";
}

YearRates RatesForYear(int year, const ReimbursementRates& profile)
{
    const DecreeYear* decree = DecreeFor(year);
    YearRates rates;
    rates.nYear = year;
    rates.fuel = profile.fuel;
    // What counts is that the profile holds a value: one that does not convert leaves no rate and
    // does not fall back to the decree. The inner test guards the dereference, which comes before
    // FromDecree's own null check.
    rates.kmRate =
        profile.kmRate ? FromProfile(profile.kmRate, "KmRate") : FromDecree(decree, decree ? decree->kmRate : "");
    // No decree figure stands behind the consumption, so without the profile's it stays unset.
    rates.fuelConsumption = FromProfile(profile.fuelConsumption, "FuelConsumption");
    // For 2025, Benzin95 and a profile that sets only KmRate, the price is 35,80 from the decree
    // while the km rate is the profile's.
    rates.fuelPrice = profile.fuelPrice ? FromProfile(profile.fuelPrice, "FuelPrice")
                                        : FromDecree(decree, decree ? DecreePrice(*decree, profile.fuel) : "");
    return rates;
}

}  // namespace jizdomat
