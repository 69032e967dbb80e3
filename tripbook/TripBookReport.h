// The summary of a trip book for a period, read from its first sheet as the
// user left it (corrections made in a spreadsheet count): per month and in
// total the trips, the km of business, private and unclassified trips (by
// odometer and by GPS), the odometer at the period's start and end, the fuel
// added, the odometer's gaps and the reimbursement of the business km at the
// rates of each month's year.
//
// A trip row is a row whose A is a date (TripCells.h says how its cells are
// read). A row with a cell that cannot be read, or without a date but with a
// number in K or L, is an unreadable row, listed with its column and why, left
// out of the sums and never dropped silently.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "records/TripKind.h"
#include "tripbook/ExactMoney.h"
#include "tripbook/OdometerGaps.h"
#include "tripbook/TravelRates.h"
#include "tripbook/UnreadableRow.h"

namespace jizdomat {

// Which months count: every month, one month, or the twelve of one year.
struct ReportPeriod {
    enum class Span { All, Month, Year };
    Span span = Span::All;
    int nYear = 0;
    int nMonth = 0;  // 1 to 12, for Span::Month

    bool Holds(int year, int month) const;
};

// Km to 0,1: each a sum of trips' km rounded once, kept exact in tenths.
struct KindSums {
    double dBusiness = 0.0;
    double dPrivate = 0.0;
    double dUnclassified = 0.0;

    void Add(TripKind kind, KmTenths km);
    double Sum() const { return dBusiness + dPrivate + dUnclassified; }
};

// Amounts in Kč, each a whole number of haléře: a month's km and fuel parts
// rounded once from its km, its total their sum; a period's the sums of its
// months'.
struct Reimbursement {
    double dKm = 0.0;
    std::optional<double> fuel;  // with both fuel rates only
    double dTotal = 0.0;
};

// One trip row as the printable book lists it.
struct ReportTrip {
    int nRow = 0;         // 1-based, as a spreadsheet numbers it
    std::string strDate;  // DD-MM-YYYY
    std::string strTime;
    std::string strArrivalDate;  // D as the sheet shows it
    std::string strArrivalTime;
    std::string strFrom;
    std::string strTo;
    std::string strPurpose;
    TripKind kind = TripKind::None;
    std::optional<double> fuelStart;  // G, H
    std::optional<double> fuelEnd;
    std::optional<double> odometerStart;
    std::optional<double> odometerEnd;
    double dKm = 0.0;                // rounded half up to 0,1 km
    double dKmGps = 0.0;             // L, rounded the same way
    std::optional<double> maxSpeed;  // M
    std::string strRecordFile;       // N
    std::string strFolder;           // O
    double dFuelAdded = 0.0;         // R
    std::string strDriver;           // S; empty: the profile's driver
};

struct ReportSums {
    int nYear = 0;   // of a month; 0 in the total
    int nMonth = 0;  // 1 to 12; 0 in the total
    int nTrips = 0;
    KindSums km;
    KindSums kmGps;
    std::optional<double> odometerStart;         // I of the first trip by date and time holding a number there
    std::optional<double> odometerEnd;           // J of the last trip by date and time holding a number there
    double dFuelAdded = 0.0;                     // the sum of R
    std::vector<std::string> drivers;            // the trips' S, each once in the sheet's order ("" for none)
    std::optional<YearRates> rates;              // a month's: the rates of its year
    std::optional<Reimbursement> reimbursement;  // with a km rate known
    std::vector<OdometerGap> gaps;               // those before the month's trips
    double dKmUnrecorded = 0.0;                  // the sum of the forward gaps
    std::vector<ReportTrip> trips;               // in the sheet's order
};

struct TripBookReport {
    ReportPeriod period;                       // the months asked for
    VehicleUse use = VehicleUse::EmployeeCar;  // a company car's months have no reimbursement
    Fuel fuel = Fuel::Unset;                   // the unit of the fuel added, with or without rates
    std::vector<ReportSums> months;            // months with trips, in time order
    ReportSums total;
    std::vector<UnreadableRow> unreadableRows;  // in the sheet's order, of every period and of none
};

// Throws BookError naming the book when it cannot be read as a workbook; the
// book is only read. Without `keepTrips` the months' `trips` stay empty and
// their texts are not read (a summary without the printable book).
TripBookReport ReadTripBookReport(const std::string& bookPath, const ReportPeriod& period,
                                  const ReimbursementRates& rates, bool keepTrips = true);

// The private km's share of all km (business, private, unclassified) in per
// cent, rounded half up to one decimal; nothing without km.
std::optional<double> PrivateSharePercent(const KindSums& km);

// One month or one year cut from the report of the whole book, so that one
// reading offers every period of it. Its total is made as every report's is:
// the sum of its months (km in tenths, the months' amounts, never recomputed,
// the odometer from the first month that has a reading to the last).
TripBookReport ReportOfPeriod(const TripBookReport& whole, const ReportPeriod& period);

}  // namespace jizdomat
