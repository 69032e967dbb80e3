// The summary of a trip book for a period, read from its first sheet as the
// user left it (corrections made in a spreadsheet count): per month and in
// total the trips, the km of business, private and unclassified trips (by
// odometer and by GPS), the odometer at the period's start and end, the fuel
// added and, with the rates given, the reimbursement of the business km.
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
#include "tripbook/ReimbursementRates.h"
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

struct KindSums {
    double dBusiness = 0.0;
    double dPrivate = 0.0;
    double dUnclassified = 0.0;

    void Add(TripKind kind, double value);
    double Sum() const { return dBusiness + dPrivate + dUnclassified; }
};

// Amounts rounded to hundredths.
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
    std::string strFrom;
    std::string strTo;
    std::string strPurpose;
    TripKind kind = TripKind::None;
    std::optional<double> odometerStart;
    std::optional<double> odometerEnd;
    double dKm = 0.0;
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
    std::optional<Reimbursement> reimbursement;  // with KmRate only
    std::vector<ReportTrip> trips;               // in the sheet's order
};

struct TripBookReport {
    std::vector<ReportSums> months;  // months with trips, in time order
    ReportSums total;
    std::vector<UnreadableRow> unreadableRows;  // in the sheet's order, of every period
};

// Throws BookError naming the book when it cannot be read as a workbook; the
// book is only read. Without `keepTrips` the months' `trips` stay empty and
// their texts are not read (a summary without the printable book).
TripBookReport ReadTripBookReport(const std::string& bookPath, const ReportPeriod& period,
                                  const ReimbursementRates& rates, bool keepTrips = true);

// KmRate × business km, and the fuel for them when both fuel rates are given;
// nothing without KmRate.
std::optional<Reimbursement> Reimburse(double businessKm, const ReimbursementRates& rates);

}  // namespace jizdomat
