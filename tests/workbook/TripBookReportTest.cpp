// The trip book's summary, read from a book made apart from our writer (xlwt)
// as a user leaves it after corrections: a retyped date, a distance typed over,
// rows that are no trip, a month without trips, both distance columns.
#include "BookReaders.h"
#include "tests/support/TempFolder.h"

#include "tripbook/TripBookReport.h"
#include "tripbook/BookError.h"

#include <gtest/gtest.h>

namespace jizdomat::test {
namespace {

// Row by row (1-based numbers in the comments):
//  1 the header; 2-4 January (business, private, unclassified with K = 0);
//  5 a note; 6 an impossible date with a distance; 7 a date retyped as a
//  spreadsheet date; 8 a distance without a date; 9 a distance typed over
//  with a text; 10 December of the year before, below the others.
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
    6: {8: 1200, 9: 1250, 10: 50, 11: 'x', 16: 'služební'},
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

    EXPECT_EQ(march.nTrips, 2);
    ExpectKinds(march.km, 50, 8, 0, "March: a retyped date counts, a text in K gives way to L");
    ExpectKinds(march.kmGps, 0, 8, 0, "March GPS km");
    EXPECT_EQ(march.trips[0].strDate, "02-03-2026");
    EXPECT_EQ(march.odometerStart, 1200);
    EXPECT_EQ(march.odometerEnd, 1300);
    EXPECT_EQ(march.dFuelAdded, 0);

    EXPECT_EQ(report.total.nTrips, 6);
    ExpectKinds(report.total.km, 155, 38, 12.3, "total km");
    EXPECT_EQ(report.total.odometerStart, 1000) << "the first trip row in the sheet's order";
    EXPECT_EQ(report.total.odometerEnd, 1300) << "the last trip row with a number in J";
    EXPECT_EQ(report.unreadableRows, (std::vector<int>{6, 8}));
}

TEST_F(TripBookReportTest, MonthOrYearAlone)
{
    const TripBookReport january = Read({ReportPeriod::Span::Month, 2026, 1});
    ASSERT_EQ(january.months.size(), 1u);
    EXPECT_EQ(january.total.nTrips, 3);
    EXPECT_EQ(january.unreadableRows, (std::vector<int>{6, 8})) << "rows without a month are listed always";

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
