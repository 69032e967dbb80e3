/*
 * Reads the first sheet of a trip book into sums per month and a total over them. Each row becomes
 * a trip, an unreadable row or nothing; trips are added to their month, and all of them, whatever
 * the period, go into one odometer chain. Only when every row is read are the gaps found and given
 * to months, and only then are rates and reimbursement worked out, month by month. The total comes
 * last, from the finished months. A narrower period can be cut from a finished report without
 * reading the book again.
 */
#include "tripbook/TripBookReport.h"

#include "tripbook/BookError.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <utility>
#include <variant>

#include "safereplace/SafeReplace.h"
#include "tripbook/BookCalendar.h"
#include "tripbook/OdometerGaps.h"
#include "tripbook/TripBookColumns.h"
#include "tripbook/TripCells.h"
#include "words/SaveWords.h"
#include "xls/Workbook.h"

namespace jizdomat {

namespace {

// What one trip row adds to the sums of its month.
struct TripRow {
    std::chrono::year_month_day date;
    std::chrono::sys_seconds departure;  // date and time, which orders the odometer
    ReportTrip trip;
};

// The km are added as whole tenths under the trip's kind; drivers are listed once each, in the
// order first met.
void AddTrip(ReportSums& sums, const TripRow& row)
{
    ++sums.nTrips;
    sums.km.Add(row.trip.kind, KmTenthsOf(row.trip.dKm));
    sums.kmGps.Add(row.trip.kind, KmTenthsOf(row.trip.dKmGps));
    sums.dFuelAdded += row.trip.dFuelAdded;
    if (std::find(sums.drivers.begin(), sums.drivers.end(), row.trip.strDriver) == sums.drivers.end())
        sums.drivers.push_back(row.trip.strDriver);
}

// The odometer at a span's start and end: I of its first trip by date and time
// that holds one, J of its last, whatever order the rows stand in (a book
// sorted newest first). Of trips at the same time the upper row is the first.
class OdometerEnds {
public:
    void Add(const TripRow& row)
    {
        // The strict comparison here and the >= below settle ties: with rows 5 and 6 both at
        // 08:00, added from the top down, the start comes from row 5 and the end from row 6. A
        // trip lacking one reading can still supply the other.
        if (row.trip.odometerStart && (!m_start || row.departure < m_start->first))
            m_start = std::pair(row.departure, *row.trip.odometerStart);
        if (row.trip.odometerEnd && (!m_end || row.departure >= m_end->first))
            m_end = std::pair(row.departure, *row.trip.odometerEnd);
    }
    void Into(ReportSums& sums) const
    {
        sums.odometerStart = m_start ? std::optional(m_start->second) : std::nullopt;
        sums.odometerEnd = m_end ? std::optional(m_end->second) : std::nullopt;
    }

private:
    std::optional<std::pair<std::chrono::sys_seconds, double>> m_start;
    std::optional<std::pair<std::chrono::sys_seconds, double>> m_end;
};

// What `row` holds: a trip, an unreadable row, or neither (a header, a note).
using RowReading = std::variant<std::monostate, TripRow, UnreadableRow>;

// `row` counts from 0 and the report's rows from 1, hence the + 1 throughout. The first fault
// found ends the reading, so a row is reported at most once.
RowReading ReadTripRow(const Sheet::RowCells& cells, int row, const DateCells& dates, bool withTexts)
{
    const DateCell date = ReadDateCell(cells, dates);
    if (date.fault)
        return UnreadableRow{row + 1, kDepartureDate, *date.fault};
    // Indexed by the column itself, so kNumberColumns must hold nothing beyond kRefuelledAmount; a
    // column it leaves out stays empty here.
    std::optional<double> numbers[kRefuelledAmount + 1];
    for (const NumberColumn& column : kNumberColumns) {
        const NumberCell number = ReadNumberCell(cells, column);
        // A number fault counts only in a dated row: a header has texts in these columns and must
        // not be reported. The year and month go along, as they are known by now.
        if (number.fault && date.date)
            return UnreadableRow{row + 1, column.column, *number.fault, static_cast<int>(date.date->year()),
                                 static_cast<int>(static_cast<unsigned>(date.date->month()))};
        numbers[column.column] = number.value;
    }
    // The cells are asked again beside `numbers`, because a faulty number in an undated row was
    // passed over above.
    if (!date.date) {
        // A distance without a date is a trip the report cannot place.
        if (numbers[kDistanceOdometer] || numbers[kDistanceGps] || cells.NumberAt(kDistanceOdometer) ||
            cells.NumberAt(kDistanceGps))
            return UnreadableRow{row + 1, kDepartureDate, RowFault::NoDate};
        return std::monostate();
    }
    TripRow trip;
    trip.date = *date.date;
    // Midnight of the date plus the time of day, so that trips of one day can be put in order too.
    trip.departure = std::chrono::sys_days(*date.date) + ReadTimeCell(cells, date.timeOfDay);
    ReportTrip& t = trip.trip;
    t.nRow = row + 1;
    t.strDate = DateText(*date.date);
    // These fields serve only the list of single trips; the sums need none of them, so they are
    // read on request. Kind, driver, distances and odometer are read either way.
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
    t.odometerStart = numbers[kOdometerDeparture];
    t.odometerEnd = numbers[kOdometerArrival];
    // An odometer distance of 0 counts as none: with 0 here and 12,34 from the GPS the trip has
    // 12,3 km.
    const std::optional<double>& odometerKm = numbers[kDistanceOdometer];
    const std::optional<double>& gpsKm = numbers[kDistanceGps];
    // The odometer's distance when there is one, else the GPS's.
    t.dKm = KmOf(RoundedKmTenths(odometerKm && *odometerKm > 0 ? *odometerKm : gpsKm.value_or(0.0)));
    t.dKmGps = KmOf(RoundedKmTenths(gpsKm.value_or(0.0)));
    t.dFuelAdded = numbers[kRefuelledAmount].value_or(0.0);
    t.strDriver = cells.ReadText(kDriver);
    return trip;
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
    // A kind that is neither business nor private falls to the unclassified km.
    double& sum = kind == TripKind::Business ? dBusiness : kind == TripKind::Private ? dPrivate : dUnclassified;
    // Summed in tenths: no binary fraction creeps in over a year of trips.
    sum = KmOf(KmTenthsOf(sum) + km);
}

std::optional<double> PrivateSharePercent(const KindSums& km)
{
    // Unclassified km count in the whole, so they lower the private share. With 200,0 private km
    // of 300,0 the sum below is (2000 × 2000 + 3000) / 6000 = 667, that is 66,7 %. A whole of zero
    // has no share and must not reach the division.
    const KmTenths all = KmTenthsOf(km.dBusiness) + KmTenthsOf(km.dPrivate) + KmTenthsOf(km.dUnclassified);
    if (all <= 0)
        return std::nullopt;
    // Tenths of a per cent: private × 1000 / all, half up.
    const KmTenths share = (KmTenthsOf(km.dPrivate) * 1000 * 2 + all) / (2 * all);
    return static_cast<double>(share) / 10.0;
}

namespace {

// The km rate × business km, and the fuel for them when a consumption and a
// price are known; nothing without a km rate.
std::optional<Reimbursement> Reimburse(KmTenths businessKm, const YearRates& rates)
{
    if (!rates.kmRate)
        return std::nullopt;
    const Halere km = KmAmount(businessKm, rates.kmRate->value);
    // Stays empty, not zero, when the consumption or the price is unknown; the total is then the
    // km part alone.
    std::optional<Halere> fuel;
    if (rates.fuelConsumption && rates.fuelPrice)
        fuel = FuelAmount(businessKm, rates.fuelConsumption->value, rates.fuelPrice->value);
    Reimbursement money;
    money.dKm = CrownsOf(km);
    money.fuel = fuel ? std::optional(CrownsOf(*fuel)) : std::nullopt;
    // Added in haléře before the conversion, so the total agrees with its two parts to the haléř.
    money.dTotal = CrownsOf(km + fuel.value_or(0));
    return money;
}

}  // namespace

namespace {

// A period's amounts are the sums of its months' amounts: adds a month's to
// `sum` (nothing yet: zero).
void AddReimbursement(std::optional<Reimbursement>& sum, const Reimbursement& month)
{
    // Adding up the months' amounts, not recomputing from the summed km, keeps the total equal to
    // the months shown, and lets months of different years have different rates.
    if (!sum)
        sum = Reimbursement();
    sum->dKm = CrownsOf(HalereOf(sum->dKm) + HalereOf(month.dKm));
    // One month with a fuel amount is enough to give the sum one; months without it add nothing.
    if (month.fuel)
        sum->fuel = CrownsOf(HalereOf(sum->fuel.value_or(0.0)) + HalereOf(*month.fuel));
    sum->dTotal = CrownsOf(HalereOf(sum->dTotal) + HalereOf(month.dTotal));
}

void AddKinds(KindSums& sums, const KindSums& more)
{
    sums.Add(TripKind::Business, KmTenthsOf(more.dBusiness));
    sums.Add(TripKind::Private, KmTenthsOf(more.dPrivate));
    // TripKind::None is the way into dUnclassified, see KindSums::Add.
    sums.Add(TripKind::None, KmTenthsOf(more.dUnclassified));
}

// The months in time order, summed.
ReportSums SumOfMonths(const std::vector<ReportSums>& months)
{
    // Trips and rates are not carried over: the total may span years with different rates. Without
    // months it stays at zero, with no reimbursement.
    ReportSums total;
    for (const ReportSums& month : months) {
        total.nTrips += month.nTrips;
        AddKinds(total.km, month.km);
        AddKinds(total.kmGps, month.kmGps);
        // The first month that has a start gives the total's start, and the last that has an end
        // gives its end; this holds only while the months come in time order.
        if (!total.odometerStart)
            total.odometerStart = month.odometerStart;
        if (month.odometerEnd)
            total.odometerEnd = month.odometerEnd;
        total.dFuelAdded += month.dFuelAdded;
        for (const std::string& driver : month.drivers)
            if (std::find(total.drivers.begin(), total.drivers.end(), driver) == total.drivers.end())
                total.drivers.push_back(driver);
        total.gaps.insert(total.gaps.end(), month.gaps.begin(), month.gaps.end());
        total.dKmUnrecorded = KmOf(KmTenthsOf(total.dKmUnrecorded) + KmTenthsOf(month.dKmUnrecorded));
        if (month.reimbursement)
            AddReimbursement(total.reimbursement, *month.reimbursement);
    }
    return total;
}

}  // namespace

// `whole` must already cover the period, since months it lacks cannot be added here. The months
// are copied with their gaps, so a gap at the period's start is kept although the trip before it
// lies outside.
TripBookReport ReportOfPeriod(const TripBookReport& whole, const ReportPeriod& period)
{
    TripBookReport part;
    part.period = period;
    part.use = whole.use;
    part.fuel = whole.fuel;
    // All of them, whatever the period: a row without a readable date belongs to no month.
    part.unreadableRows = whole.unreadableRows;
    for (const ReportSums& month : whole.months)
        if (period.Holds(month.nYear, month.nMonth))
            part.months.push_back(month);
    part.total = SumOfMonths(part.months);
    return part;
}

TripBookReport ReadTripBookReport(const std::string& bookPath, const ReportPeriod& period,
                                  const ReimbursementRates& rates, bool keepTrips)
{
    if (const std::optional<NonFile> kind = NonFileKind(bookPath))
        throw BookError("Knihu jízd \"" + bookPath + "\" nelze přečíst: je to " + NonFileNoun(*kind) + ", ne sešit.");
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
    // Keyed by year and month, so walking the map gives the time order that SumOfMonths relies on.
    std::map<std::pair<int, int>, ReportSums> months;
    // Kept beside the sums because choosing the ends needs the departure times, which ReportSums
    // does not get.
    std::map<std::pair<int, int>, OdometerEnds> monthOdometers;
    const DateCells dates = book->Dates();
    // Every trip of the book, in the period or not: a gap at the period's
    // start lies after a trip before it.
    std::vector<ChainedTrip> chain;
    // Holds only the trips inside the period, by their 1-based row; this is how a gap finds its
    // month later.
    std::map<int, std::pair<int, int>> monthOfRow;
    // Rows without records hold no trip and no number: only the others are read.
    sheet->ForEachRow([&](int row, const Sheet::RowCells& cells) {
        RowReading reading = ReadTripRow(cells, row, dates, keepTrips);
        if (const auto* unreadable = std::get_if<UnreadableRow>(&reading))
            report.unreadableRows.push_back(*unreadable);
        auto* trip = std::get_if<TripRow>(&reading);
        if (trip == nullptr)
            return;
        const int year = static_cast<int>(trip->date.year());
        const int monthNumber = static_cast<int>(static_cast<unsigned>(trip->date.month()));
        const ReportTrip& t = trip->trip;
        // Must come before the period test, or the first gap of the period would be lost.
        chain.push_back({trip->departure.time_since_epoch().count(), t.nRow, t.odometerStart, t.odometerEnd});
        if (!period.Holds(year, monthNumber))
            return;
        monthOfRow[t.nRow] = {year, monthNumber};
        ReportSums& month = months[{year, monthNumber}];
        month.nYear = year;
        month.nMonth = monthNumber;
        AddTrip(month, *trip);
        monthOdometers[{year, monthNumber}].Add(*trip);
        // The move comes last because `t` refers to the same trip and is used above.
        if (keepTrips)
            month.trips.push_back(std::move(trip->trip));
    });
    // Both maps are filled together, so months[key] finds an existing month and creates none.
    for (auto& [key, odometer] : monthOdometers)
        odometer.Into(months[key]);
    // If January ends at 5000 km and the first trip of February starts at 5012, the gap of 12 km
    // belongs to February, even in a report of February alone. A gap whose later trip is outside
    // the period is skipped.
    for (const OdometerGap& gap : OdometerGaps(std::move(chain))) {
        const auto month = monthOfRow.find(gap.nBeforeRow);
        if (month == monthOfRow.end())
            continue;
        ReportSums& sums = months[month->second];
        sums.gaps.push_back(gap);
        // Only forward jumps are unrecorded km: gaps of 12 and -3 are both listed, but the sum is
        // 12,0.
        if (gap.dKm > 0)
            sums.dKmUnrecorded = KmOf(KmTenthsOf(sums.dKmUnrecorded) + KmTenthsOf(gap.dKm));
    }
    report.period = period;
    report.use = rates.use;
    report.fuel = rates.fuel;
    for (auto& [key, month] : months) {
        // A company car gets neither rates nor reimbursement.
        if (rates.use == VehicleUse::CompanyCar) {
            report.months.push_back(std::move(month));
            continue;
        }
        // Looked up by the month's own year: with no KmRate in the profile, a book across 2024 and
        // 2025 uses 5,60 and then 5,80.
        month.rates = RatesForYear(month.nYear, rates);
        month.reimbursement = Reimburse(KmTenthsOf(month.km.dBusiness), *month.rates);
        report.months.push_back(std::move(month));
    }
    // Taken from report.months, as the entries of the map have been moved from.
    report.total = SumOfMonths(report.months);
    return report;
}

}  // namespace jizdomat
