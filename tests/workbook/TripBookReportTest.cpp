// The trip book's summary, read from a book made apart from our writer (xlwt)
// as a user leaves it after corrections: a retyped date, a distance typed over,
// rows that are no trip, a month without trips, both distance columns.
#include "BookReaders.h"
#include "tests/support/TempFolder.h"

#include "tripbook/TripBookReport.h"
#include "tripbook/BookError.h"
#include "tripbook/TripBookColumns.h"

#include <gtest/gtest.h>

namespace jizdomat::test {
namespace {

// Row by row (1-based numbers in the comments):
//  1 the header; 2-4 January (business, private, unclassified with K = 0);
//  5 a note; 6 an impossible date with a distance; 7 a date retyped as a
//  spreadsheet date, L typed over with a text that reads as a number; 8 a
//  distance without a date; 9 a distance typed over with a text that is no
//  number; 10 December of the year before, below the others.
const char kBook[] = R"(import sys, datetime, xlwt
book = xlwt.Workbook(encoding='utf-8')
sheet = book.add_sheet('Jizdomat')
for column, text in {0: 'Datum odjezdu', 10: 'Vzdálenost dle tachometru', 15: 'Účel jízdy', 16: 'Druh jízdy'}.items():
    sheet.write(0, column, text)
rows = {
    1: {0: '05-01-2026', 1: '08:00:00', 2: 'Brno', 5: 'Praha', 8: 1000, 9: 1100, 10: 100, 11: 98.5,
        15: 'Porada', 16: 'služební', 17: 20.5},
    2: {0: '06-01-2026', 8: 1100, 9: 1130, 10: 30, 11: 29, 16: 'soukromá'},
    3: {0: '07-01-2026', 10: 0, 11: 12.25, 16: 'jiná'},
    4: {0: 'Poznámka: servis 12. 1.'},
    5: {0: '31-02-2026', 10: 40},
    6: {8: 1200, 9: 1250, 10: 50, 11: '50,5', 16: 'služební'},
    7: {11: 7},
    8: {0: '10-03-2026', 9: 1300, 10: '??', 11: 8, 16: 'soukromá'},
    9: {0: '01-12-2025', 10: 5, 16: 'služební'},
}
for row, cells in rows.items():
    for column, value in cells.items():
        sheet.write(row, column, value)
sheet.write(6, 0, datetime.date(2026, 3, 2), xlwt.easyxf(num_format_str='DD.MM.YYYY'))
book.save(sys.argv[1])
)";

const std::vector<UnreadableRow> kUnreadable = {{6, kDepartureDate, RowFault::NoDate},
                                                {8, kDepartureDate, RowFault::NoDate},
                                                {9, kDistanceOdometer, RowFault::Text, 2026, 3}};

class TripBookReportTest : public ::testing::Test {
protected:
    void SetUp() override { RunPython(kBook, {Book()}); }
    std::string Book() const { return (m_folder / "kniha.xls").string(); }
    TripBookReport Read(ReportPeriod period = {}, ReimbursementRates rates = {}) const
    {
        return ReadTripBookReport(Book(), period, rates);
    }

    TempFolder m_folder;
};

void ExpectKinds(const KindSums& sums, double business, double privateKm, double unclassified, const char* what)
{
    EXPECT_DOUBLE_EQ(sums.dBusiness, business) << what;
    EXPECT_DOUBLE_EQ(sums.dPrivate, privateKm) << what;
    EXPECT_DOUBLE_EQ(sums.dUnclassified, unclassified) << what;
}

TEST_F(TripBookReportTest, SumsPerMonthInTimeOrderAndForThePeriod)
{
    const TripBookReport report = Read();
    ASSERT_EQ(report.months.size(), 3u) << "February has no trips and is left out";
    const ReportSums& december = report.months[0];
    const ReportSums& january = report.months[1];
    const ReportSums& march = report.months[2];
    EXPECT_EQ(std::pair(december.nYear, december.nMonth), std::pair(2025, 12));
    EXPECT_EQ(std::pair(march.nYear, march.nMonth), std::pair(2026, 3));

    EXPECT_EQ(january.nTrips, 3);
    ExpectKinds(january.km, 100, 30, 12.3, "January km: K, and L where K is 0, rounded half up to 0,1 km");
    ExpectKinds(january.kmGps, 98.5, 29, 12.3, "January GPS km");
    EXPECT_EQ(january.odometerStart, 1000);
    EXPECT_EQ(january.odometerEnd, 1130);
    EXPECT_EQ(january.dFuelAdded, 20.5);
    EXPECT_EQ(january.reimbursement->dKm, 590) << "no KmRate: the decree's 5,90 Kč/km of 2026";
    ASSERT_EQ(january.trips.size(), 3u);
    EXPECT_EQ(january.trips[0].strPurpose, "Porada");
    EXPECT_EQ(january.trips[0].strFrom, "Brno");
    EXPECT_EQ(january.trips[0].nRow, 2);

    EXPECT_EQ(march.nTrips, 1);
    ExpectKinds(march.km, 50, 0, 0, "March: a retyped date counts; a row with a text in K is left out");
    ExpectKinds(march.kmGps, 50.5, 0, 0, "March GPS km, a text that reads as a number");
    EXPECT_EQ(march.trips[0].strDate, "02-03-2026");
    EXPECT_EQ(march.odometerStart, 1200);
    EXPECT_EQ(march.odometerEnd, 1250);
    EXPECT_EQ(march.dFuelAdded, 0);

    EXPECT_EQ(report.total.nTrips, 5);
    ExpectKinds(report.total.km, 155, 30, 12.3, "total km");
    EXPECT_EQ(report.total.odometerStart, 1000) << "the first trip by date holding a number in I";
    EXPECT_EQ(report.total.odometerEnd, 1250) << "the last trip by date holding a number in J";
    EXPECT_EQ(report.unreadableRows, kUnreadable);
}

TEST_F(TripBookReportTest, MonthOrYearAlone)
{
    const TripBookReport january = Read({ReportPeriod::Span::Month, 2026, 1});
    ASSERT_EQ(january.months.size(), 1u);
    EXPECT_EQ(january.total.nTrips, 3);
    EXPECT_EQ(january.unreadableRows, kUnreadable) << "unreadable rows are listed whatever the period";

    const TripBookReport year2025 = Read({ReportPeriod::Span::Year, 2025, 0});
    ASSERT_EQ(year2025.months.size(), 1u);
    EXPECT_EQ(year2025.total.km.dBusiness, 5);

    const TripBookReport february = Read({ReportPeriod::Span::Month, 2026, 2});
    EXPECT_TRUE(february.months.empty());
    EXPECT_EQ(february.total.nTrips, 0);
    EXPECT_FALSE(february.total.odometerStart);
}

// Each month at the rates of its year, the decree's unless the profile gives
// its own; December 2025 has 5 business km, January 2026 100, March 50.
TEST_F(TripBookReportTest, ReimbursementOfTheBusinessKmByTheRatesGiven)
{
    const struct {
        const char* name;
        ReimbursementRates rates;
        bool reimbursed;
        std::optional<double> januaryFuel;
        double januaryTotal;
        double total;
    } cases[] = {
        {"no rate: the decrees' 5,80 and 5,90", {}, true, {}, 590, 29 + 590 + 295},
        {"km rate alone", {5.9, {}, {}}, true, {}, 590, 914.5},
        {"consumption without price or fuel", {5.9, 6.5, {}}, true, {}, 590, 914.5},
        {"price without km rate: the decrees'",
         {{}, 6.5, 38.9},
         true,
         252.85,
         842.85,
         29 + 12.64 + 842.85 + 295 + 126.43},
        {"the decree's price of petrol 95",
         {5.9, 6.5, {}, Fuel::Benzin95},
         true,
         225.55,
         815.55,
         29.5 + 11.64 + 815.55 + 295 + 112.78},
        {"all three, each month's fuel rounded half up",
         {5.9, 6.5, 38.9},
         true,
         252.85,
         842.85,
         29.5 + 12.64 + 842.85 + 295 + 126.43},
        {"a company car", {5.9, 6.5, 38.9, Fuel::Unset, VehicleUse::CompanyCar}, false, {}, 0, 0},
    };
    for (const auto& c : cases) {
        const TripBookReport report = Read({}, c.rates);
        const ReportSums& january = report.months[1];
        ASSERT_EQ(january.reimbursement.has_value(), c.reimbursed) << c.name;
        ASSERT_EQ(report.total.reimbursement.has_value(), c.reimbursed) << c.name;
        if (!c.reimbursed)
            continue;
        EXPECT_DOUBLE_EQ(january.reimbursement->dKm, 590) << c.name;
        EXPECT_EQ(january.reimbursement->fuel, c.januaryFuel) << c.name;
        EXPECT_DOUBLE_EQ(january.reimbursement->dTotal, c.januaryTotal) << c.name;
        EXPECT_EQ(HalereOf(report.total.reimbursement->dTotal), HalereOf(c.total)) << c.name << ": the months' sum";
    }
}

// A short workbook stream lies in the compound file's mini stream, which is
// read into a buffer of its own rather than where it lies in the file: the
// report reads that copy to the same sums.
TEST_F(TripBookReportTest, AWorkbookStreamInTheMiniStreamIsReadAlike)
{
    const std::string small = (m_folder / "mala.xls").string();
    RunPython(std::string(kBook) + R"(
import os
sys.path.insert(0, os.path.dirname(sys.argv[3]))
import cfb_fixtures
stream = book.get_biff_data()
assert len(stream) < 4096, "a stream of 4096 bytes or more leaves the mini stream"
with open(sys.argv[2], 'wb') as out:
    out.write(cfb_fixtures.pack([cfb_fixtures.Entry('Workbook', stream)]))
)",
              {Book(), small, JM_CFB_FIXTURES});
    const TripBookReport mapped = Read();
    const TripBookReport copied = ReadTripBookReport(small, {}, {});
    EXPECT_EQ(copied.total.nTrips, mapped.total.nTrips);
    ExpectKinds(copied.total.km, mapped.total.km.dBusiness, mapped.total.km.dPrivate, mapped.total.km.dUnclassified,
                "total km");
    EXPECT_EQ(copied.total.odometerEnd, mapped.total.odometerEnd);
    EXPECT_EQ(copied.unreadableRows, mapped.unreadableRows);
    ASSERT_EQ(copied.months.size(), 3u);
    EXPECT_EQ(copied.months[1].trips.at(0).strPurpose, "Porada");
}

// A book saved in the 1904 date system counts its serial dates from
// 1 January 1904: xlrd reads the trip of row 2 as 9 March 2026, and so must
// the report. A number in A that is not formatted as a date is no date.
TEST_F(TripBookReportTest, DatesFollowTheBooksDateSystemAndFormat)
{
    const std::string book = (m_folder / "1904.xls").string();
    RunPython(R"(import sys, datetime, xlwt, xlrd
book = xlwt.Workbook()
book.dates_1904 = True
sheet = book.add_sheet('Jizdomat')
sheet.write(1, 0, datetime.datetime(2026, 3, 9, 7, 30), xlwt.easyxf(num_format_str='D.M.YYYY h:mm'))
sheet.write(1, 10, 25)
sheet.write(2, 0, 44628)
sheet.write(2, 10, 5)
sheet.write(3, 0, 44629, xlwt.easyxf(num_format_str='[$-405]d\\. mmmm\\ yyyy'))
sheet.write(3, 10, 7)
sheet.write(4, 0, 0.5, xlwt.easyxf(num_format_str='hh:mm'))
book.save(sys.argv[1])
read = xlrd.open_workbook(sys.argv[1])
assert read.datemode == 1
cells = read.sheet_by_index(0)
assert xlrd.xldate_as_tuple(cells.cell_value(1, 0), 1)[:3] == (2026, 3, 9)
assert xlrd.xldate_as_tuple(cells.cell_value(3, 0), 1)[:3] == (2026, 3, 10)
)",
              {book});
    const TripBookReport report = ReadTripBookReport(book, {}, {});
    ASSERT_EQ(report.months.size(), 1u);
    EXPECT_EQ(std::pair(report.months[0].nYear, report.months[0].nMonth), std::pair(2026, 3));
    EXPECT_EQ(report.months[0].nTrips, 2);
    EXPECT_EQ(report.months[0].km.Sum(), 32);
    EXPECT_EQ(report.months[0].trips.at(0).strDate, "09-03-2026");
    EXPECT_EQ(report.months[0].trips.at(1).strDate, "10-03-2026");
    EXPECT_EQ(report.unreadableRows, (std::vector<UnreadableRow>{{3, kDepartureDate, RowFault::NumberNotDate},
                                                                 {5, kDepartureDate, RowFault::NumberNotDate}}))
        << "a plain number and a time of day in A are no dates";
}

// One hostile cell per row, all in April 2026. A row with a cell that cannot
// be read is listed with its column and why, and adds nothing to the sums; a
// text that reads as a number counts as that number.
TEST_F(TripBookReportTest, HostileNumbersMakeTheirRowUnreadable)
{
    const struct {
        const char* name;
        const char* cells;  // a Python dict of column: value
        std::optional<std::pair<int, RowFault>> fault;
    } cases[] = {
        {"NaN in K", "{10: float('nan')}", std::pair<int, RowFault>(kDistanceOdometer, RowFault::NotFinite)},
        {"infinity in L", "{10: 0, 11: float('inf')}", std::pair<int, RowFault>(kDistanceGps, RowFault::NotFinite)},
        {"1e308 in G", "{10: 1, 6: 1e308}", std::pair<int, RowFault>(kFuelDeparture, RowFault::OutOfRange)},
        {"minus infinity in H", "{10: 1, 7: float('-inf')}",
         std::pair<int, RowFault>(kFuelArrival, RowFault::NotFinite)},
        {"1e308 in I", "{10: 1, 8: 1e308}", std::pair<int, RowFault>(kOdometerDeparture, RowFault::OutOfRange)},
        {"NaN in J", "{10: 1, 9: float('nan')}", std::pair<int, RowFault>(kOdometerArrival, RowFault::NotFinite)},
        {"1e308 in R", "{10: 1, 17: 1e308}", std::pair<int, RowFault>(kRefuelledAmount, RowFault::OutOfRange)},
        {"a trip above 10 000 km", "{10: 10000.5}", std::pair<int, RowFault>(kDistanceOdometer, RowFault::OutOfRange)},
        {"a trip below 0 km", "{10: -5, 11: 3}", std::pair<int, RowFault>(kDistanceOdometer, RowFault::OutOfRange)},
        {"texts in K and L", "{10: 'abc', 11: 'def'}", std::pair<int, RowFault>(kDistanceOdometer, RowFault::Text)},
        {"TRUE in K", "{10: True, 11: 'error'}", std::pair<int, RowFault>(kDistanceOdometer, RowFault::TruthValue)},
        {"#N/A in L", "{10: 5, 11: 'error'}", std::pair<int, RowFault>(kDistanceGps, RowFault::Error)},
        {"a text that is no number in R", "{10: 1, 17: '15 l'}",
         std::pair<int, RowFault>(kRefuelledAmount, RowFault::Text)},
        {"R as text with a decimal comma", "{10: 1, 17: '15,5'}", {}},
        {"K as text with a decimal comma", "{10: '12,5', 11: 99}", {}},
        {"K as text with a decimal point", "{10: ' 12.5 ', 11: 99}", {}},
        {"10 000 km", "{10: 10000}", {}},
    };
    std::string rows = "rows = [\n";
    for (const auto& c : cases)
        rows += "    " + std::string(c.cells) + ",\n";
    const std::string book = (m_folder / "hostile.xls").string();
    RunPython(rows + R"(]
import sys, xlwt
book = xlwt.Workbook(encoding='utf-8')
sheet = book.add_sheet('Jizdomat')
for row, cells in enumerate(rows, start=1):
    sheet.write(row, 0, '15-04-2026')
    for column, value in cells.items():
        if value == 'error':
            sheet.row(row).set_cell_error(column, '#N/A!')
        else:
            sheet.write(row, column, value)
book.save(sys.argv[1])
)",
              {book});
    const TripBookReport report = ReadTripBookReport(book, {}, {});
    std::vector<UnreadableRow> unreadable;
    int readable = 0;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        if (cases[i].fault)
            unreadable.push_back({static_cast<int>(i) + 2, cases[i].fault->first, cases[i].fault->second, 2026, 4});
        else
            ++readable;
    }
    EXPECT_EQ(report.unreadableRows, unreadable);
    for (std::size_t i = 0; i < std::min(report.unreadableRows.size(), unreadable.size()); ++i)
        EXPECT_EQ(report.unreadableRows[i], unreadable[i]) << cases[report.unreadableRows[i].nRow - 2].name;
    EXPECT_EQ(report.total.nTrips, readable) << "an unreadable row is left out of the sums";
    EXPECT_DOUBLE_EQ(report.total.km.dUnclassified, 1 + 12.5 + 12.5 + 10000);
    EXPECT_DOUBLE_EQ(report.total.kmGps.dUnclassified, 99 + 99);
    EXPECT_DOUBLE_EQ(report.total.dFuelAdded, 15.5);
    EXPECT_FALSE(report.total.odometerStart);
}

// The odometer of a month runs from its first trip by date and time to its
// last, however the rows are sorted (here newest first, two trips of one day).
TEST_F(TripBookReportTest, TheOdometerFollowsDateAndTimeNotTheRowOrder)
{
    const std::string book = (m_folder / "newest-first.xls").string();
    RunPython(R"(import sys, datetime, xlwt
book = xlwt.Workbook()
sheet = book.add_sheet('Jizdomat')
rows = [('12-03-2026', '17:00:00', 1020, 1030), ('12-03-2026', '08:00:00', 1010, 1020),
        ('11-03-2026', '09:00:00', 1000, 1010), ('28-02-2026', '23:00:00', 990, 1000)]
for row, (date, time, start, end) in enumerate(rows, start=1):
    for column, value in ((0, date), (1, time), (8, start), (9, end), (10, end - start)):
        sheet.write(row, column, value)
# A trip retyped as a spreadsheet date and time, the latest of March, without a time in B.
sheet.write(5, 0, datetime.datetime(2026, 3, 12, 18, 0), xlwt.easyxf(num_format_str='DD.MM.YYYY hh:mm'))
for column, value in ((8, 1030), (9, 1040), (10, 10)):
    sheet.write(5, column, value)
book.save(sys.argv[1])
)",
              {book});
    const TripBookReport report = ReadTripBookReport(book, {}, {});
    ASSERT_EQ(report.months.size(), 2u);
    const ReportSums& march = report.months[1];
    EXPECT_EQ(march.odometerStart, 1000);
    EXPECT_EQ(march.odometerEnd, 1040);
    EXPECT_EQ(report.total.odometerStart, 990);
    EXPECT_EQ(report.total.odometerEnd, 1040);
}

TEST_F(TripBookReportTest, ABookThatCannotBeReadIsNamed)
{
    for (const std::string& path : {(m_folder / "chybí.xls").string(), m_folder.Path().string()}) {
        try {
            ReadTripBookReport(path, {}, {});
            ADD_FAILURE() << path << " was read";
        } catch (const BookError& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace jizdomat::test
