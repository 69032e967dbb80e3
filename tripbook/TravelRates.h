// The rates a business trip in one's own car is reimbursed at: the basic rate
// per km and the average fuel prices that the Czech labour ministry sets by
// decree for each year, and the profile's own values, which take precedence
// (an employer may pay more; a receipt's price may be used).
//
// The table holds the figures of the yearly decrees; a figure it lacks (LPG, a
// year before 2024 or after 2026) is taken from the profile, or is not known.
#pragma once

#include <optional>
#include <string>

#include "tripbook/ExactMoney.h"

namespace jizdomat {

// The profile's `Fuel`: the fuel whose decree price counts.
enum class Fuel { Unset, Benzin95, Benzin98, Nafta, Lpg, Elektrina };

// "benzin95", "benzin98", "nafta", "lpg", "elektrina"; empty is Unset. False
// for another name.
bool FuelFromName(const std::string& name, Fuel& fuel);
// "l", or "kWh" for electricity.
const char* FuelUnit(Fuel fuel);

// One rate and where it comes from: "vyhláška 573/2025 Sb." or "nastavení KmRate".
struct SourcedRate {
    Decimal value;
    std::string strSource;
};

// The rates the trips of one year are reimbursed at.
struct YearRates {
    int nYear = 0;
    Fuel fuel = Fuel::Unset;
    std::optional<SourcedRate> kmRate;
    std::optional<SourcedRate> fuelConsumption;
    std::optional<SourcedRate> fuelPrice;
};

// Whose car: an employee's own, reimbursed per business km, or the company's,
// whose costs are split by the share of private km.
enum class VehicleUse { EmployeeCar, CompanyCar };

// The profile's rates and fuel, each figure unset where the profile has none.
struct ReimbursementRates {
    std::optional<double> kmRate;           // Kč per km
    std::optional<double> fuelConsumption;  // litres (kWh) per 100 km, from the registration certificate
    std::optional<double> fuelPrice;        // Kč per litre (kWh)
    Fuel fuel = Fuel::Unset;
    VehicleUse use = VehicleUse::EmployeeCar;
};

// The profile's figures where it sets them, else the decree's for `year`.
YearRates RatesForYear(int year, const ReimbursementRates& profile);

}  // namespace jizdomat
