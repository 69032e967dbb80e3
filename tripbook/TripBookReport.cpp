#include "tripbook/TripBookReport.h"

#include "tripbook/BookError.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <utility>

#include "safereplace/SafeReplace.h"
#include "tripbook/OdometerGaps.h"
#include "tripbook/TripBookColumns.h"
#include "xls/Workbook.h"

namespace jizdomat {

namespace {

struct Date {
    int nYear = 0;
    int nMonth = 0;
    int nDay = 0;
};

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

bool IsDate(int year, int month, int day)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

// "DD-MM-YYYY", the form the Load writes; 31-02-2026 is no date.
std::optional<Date> DateFromText(const std::string& text)
{
    if (text.size() != 10 || text[2] != '-' || text[5] != '-')
        return std::nullopt;
    for (const int i : {0, 1, 3, 4, 6, 7, 8, 9}) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
    }
    const auto number = [&text](int at, int length) { return std::stoi(text.substr(at, length)); };
    const Date date{number(6, 4), number(3, 2), number(0, 2)};
    return IsDate(date.nYear, date.nMonth, date.nDay) ? std::optional(date) : std::nullopt;
}

// A spreadsheet date: days counted from 1900 (serial 1 is 1 January 1900, and
// 60 the 29 February 1900 that never was), the time of day as a fraction.
std::optional<Date> DateFromSerial(double serial)
{
    if (!(serial >= 1 && serial < 2958466) || (serial >= 60 && serial < 61))
        return std::nullopt;
    // Days since 1 January 1970: serial 25569 is that day, and below 60 the days count from one later.
    long z = static_cast<long>(std::floor(serial)) - (serial < 60 ? 25568 : 25569);
    // The civil calendar from a day count (H. Hinnant's civil_from_days).
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long dayOfEra = z - era * 146097;
    const long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long mp = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const int year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
    return Date{year, month, day};
}

std::string DateText(const Date& date)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", date.nDay, date.nMonth, date.nYear);
    return text;
}

// Seconds into the day of a departure time: "08:05:00" as the Load writes
// it, or a spreadsheet time (a fraction of a day); 0 when neither.
int SecondsOfDay(const Sheet::RowCells& cells)
{
    if (const std::optional<double> fraction = cells.NumberAt(kDepartureTime))
        return std::isfinite(*fraction) ? static_cast<int>(std::lround((*fraction - std::floor(*fraction)) * 86400))
                                        : 0;
    int hours = 0, minutes = 0, seconds = 0;
    const std::string text = cells.ReadText(kDepartureTime);
    return std::sscanf(text.c_str(), "%d:%d:%d", &hours, &minutes, &seconds) >= 2
               ? hours * 3600 + minutes * 60 + seconds
               : 0;
}

// What one trip row adds to the sums of its month and of the period.
struct TripRow {
    ReportTrip trip;
    double dKmGps = 0.0;
    double dFuelAdded = 0.0;
    int nSecondsOfDay = 0;
};

void AddTrip(ReportSums& sums, const TripRow& row)
{
    ++sums.nTrips;
    sums.km.Add(row.trip.kind, KmTenthsOf(row.trip.dKm));
    sums.kmGps.Add(row.trip.kind, KmTenthsOf(row.dKmGps));
    if (!sums.odometerStart && row.trip.odometerStart)
        sums.odometerStart = row.trip.odometerStart;
    if (row.trip.odometerEnd)
        sums.odometerEnd = row.trip.odometerEnd;
    sums.dFuelAdded += row.dFuelAdded;
    if (std::find(sums.drivers.begin(), sums.drivers.end(), row.trip.strDriver) == sums.drivers.end())
        sums.drivers.push_back(row.trip.strDriver);
}

// The trip on `row`, or nothing when A holds no date.
std::optional<std::pair<Date, TripRow>> ReadTripRow(const Sheet::RowCells& cells, int row, bool withTexts)
{
    std::optional<Date> date;
    if (const std::optional<double> serial = cells.NumberAt(kDepartureDate))
        date = DateFromSerial(*serial);
    else
        date = DateFromText(cells.ReadText(kDepartureDate));
    if (!date)
        return std::nullopt;
    TripRow trip;
    ReportTrip& t = trip.trip;
    t.nRow = row + 1;
    t.strDate = DateText(*date);
    if (withTexts) {
        t.strTime = cells.ReadText(kDepartureTime);
        t.strArrivalDate = cells.ReadText(kArrivalDate);
        t.strArrivalTime = cells.ReadText(kArrivalTime);
        t.fuelStart = cells.NumberAt(kFuelDeparture);
        t.fuelEnd = cells.NumberAt(kFuelArrival);
        t.maxSpeed = cells.NumberAt(kMaxSpeed);
        t.strRecordFile = cells.ReadText(kRecordFile);
        t.strFolder = cells.ReadText(kFolder);
        t.strFrom = cells.ReadText(kDeparturePlace);
        t.strTo = cells.ReadText(kArrivalPlace);
        t.strPurpose = cells.ReadText(kPurpose);
    }
    t.kind = TripKindFromText(cells.ReadText(kKind));
    t.odometerStart = cells.NumberAt(kOdometerDeparture);
    t.odometerEnd = cells.NumberAt(kOdometerArrival);
    const std::optional<double> odometerKm = cells.NumberAt(kDistanceOdometer);
    const std::optional<double> gpsKm = cells.NumberAt(kDistanceGps);
    // The odometer's distance when there is one, else the GPS's.
    t.dKm = KmOf(RoundedKmTenths(odometerKm && *odometerKm > 0 ? *odometerKm : gpsKm.value_or(0.0)));
    trip.dKmGps = KmOf(RoundedKmTenths(gpsKm.value_or(0.0)));
    t.dKmGps = trip.dKmGps;
    trip.nSecondsOfDay = SecondsOfDay(cells);
    trip.dFuelAdded = cells.NumberAt(kRefuelledAmount).value_or(0.0);
    t.dFuelAdded = trip.dFuelAdded;
    t.strDriver = cells.ReadText(kDriver);
    return std::pair(*date, std::move(trip));
}

}  // namespace

bool ReportPeriod::Holds(int year, int month) const
{
    switch (span) {
    case Span::All:
        return true;
    case Span::Month:
        return year == nYear && month == nMonth;
    case Span::Year:
        return year == nYear;
    }
    return false;
}

void KindSums::Add(TripKind kind, KmTenths km)
{
    double& sum = kind == TripKind::Business ? dBusiness : kind == TripKind::Private ? dPrivate : dUnclassified;
    // Summed in tenths: no binary fraction creeps in over a year of trips.
    sum = KmOf(KmTenthsOf(sum) + km);
}

std::optional<double> PrivateSharePercent(const KindSums& km)
{
    const KmTenths all = KmTenthsOf(km.dBusiness) + KmTenthsOf(km.dPrivate) + KmTenthsOf(km.dUnclassified);
    if (all <= 0)
        return std::nullopt;
    // Tenths of a per cent: private × 1000 / all, half up.
    const KmTenths share = (KmTenthsOf(km.dPrivate) * 1000 * 2 + all) / (2 * all);
    return static_cast<double>(share) / 10.0;
}

std::optional<Reimbursement> Reimburse(KmTenths businessKm, const YearRates& rates)
{
    if (!rates.kmRate)
        return std::nullopt;
    const Halere km = KmAmount(businessKm, rates.kmRate->value);
    std::optional<Halere> fuel;
    if (rates.fuelConsumption && rates.fuelPrice)
        fuel = FuelAmount(businessKm, rates.fuelConsumption->value, rates.fuelPrice->value);
    Reimbursement money;
    money.dKm = CrownsOf(km);
    money.fuel = fuel ? std::optional(CrownsOf(*fuel)) : std::nullopt;
    money.dTotal = CrownsOf(km + fuel.value_or(0));
    return money;
}

namespace {

// The period's amounts: the sums of its months' amounts, never recomputed.
void AddReimbursement(std::optional<Reimbursement>& sum, const Reimbursement& month)
{
    if (!sum)
        sum = Reimbursement();
    sum->dKm = CrownsOf(HalereOf(sum->dKm) + HalereOf(month.dKm));
    if (month.fuel)
        sum->fuel = CrownsOf(HalereOf(sum->fuel.value_or(0.0)) + HalereOf(*month.fuel));
    sum->dTotal = CrownsOf(HalereOf(sum->dTotal) + HalereOf(month.dTotal));
}

}  // namespace

TripBookReport ReadTripBookReport(const std::string& bookPath, const ReportPeriod& period,
                                  const ReimbursementRates& rates, bool keepTrips)
{
    if (const std::optional<std::string> kind = NonFileKind(bookPath))
        throw BookError("Knihu jízd \"" + bookPath + "\" nelze přečíst: je to " + *kind + ", ne sešit.");
    const std::unique_ptr<Workbook> book = Workbook::Create();
    const Sheet* sheet = nullptr;
    try {
        if (!book->LoadForReading(bookPath))
            throw BookError("Kniha jízd \"" + bookPath + "\" neexistuje.");
        sheet = book->GetSheet(0);
    } catch (const WorkbookError& error) {
        throw BookError("Knihu jízd \"" + bookPath +
                        "\" nelze přečíst jako sešit Excel 97-2003 (.xls): " + BookReasonFor(error) + ".");
    }
    if (sheet == nullptr)
        throw BookError("Knihu jízd \"" + bookPath + "\" nelze přečíst: její první list není list s buňkami.");

    TripBookReport report;
    std::map<std::pair<int, int>, ReportSums> months;
    // Every trip of the book, in the period or not: a gap at the period's
    // start lies after a trip before it.
    std::vector<ChainedTrip> chain;
    std::map<int, std::pair<int, int>> monthOfRow;
    // Rows without records hold no trip and no number: only the others are read.
    sheet->ForEachRow([&](int row, const Sheet::RowCells& cells) {
        std::optional<std::pair<Date, TripRow>> trip = ReadTripRow(cells, row, keepTrips);
        if (!trip) {
            if (cells.NumberAt(kDistanceOdometer) || cells.NumberAt(kDistanceGps))
                report.unreadableRows.push_back(row + 1);
            return;
        }
        const Date& date = trip->first;
        const ReportTrip& t = trip->second.trip;
        chain.push_back({(date.nYear * 10000LL + date.nMonth * 100 + date.nDay) * 86400 + trip->second.nSecondsOfDay,
                         t.nRow, t.odometerStart, t.odometerEnd});
        if (!period.Holds(date.nYear, date.nMonth))
            return;
        monthOfRow[t.nRow] = {date.nYear, date.nMonth};
        ReportSums& month = months[{date.nYear, date.nMonth}];
        month.nYear = date.nYear;
        month.nMonth = date.nMonth;
        AddTrip(month, trip->second);
        AddTrip(report.total, trip->second);
        if (keepTrips)
            month.trips.push_back(std::move(trip->second.trip));
    });
    for (const OdometerGap& gap : OdometerGaps(std::move(chain))) {
        const auto month = monthOfRow.find(gap.nBeforeRow);
        if (month == monthOfRow.end())
            continue;
        for (ReportSums* sums : {&months[month->second], &report.total}) {
            sums->gaps.push_back(gap);
            if (gap.dKm > 0)
                sums->dKmUnrecorded = KmOf(KmTenthsOf(sums->dKmUnrecorded) + KmTenthsOf(gap.dKm));
        }
    }
    report.use = rates.use;
    for (auto& [key, month] : months) {
        if (rates.use == VehicleUse::CompanyCar) {
            report.months.push_back(std::move(month));
            continue;
        }
        month.rates = RatesForYear(month.nYear, rates);
        month.reimbursement = Reimburse(KmTenthsOf(month.km.dBusiness), *month.rates);
        if (month.reimbursement)
            AddReimbursement(report.total.reimbursement, *month.reimbursement);
        report.months.push_back(std::move(month));
    }
    return report;
}

}  // namespace jizdomat
