// Where a new trip's purpose and kind come from: named places at either end,
// the book's history (by departure and arrival, by arrival alone, only rows
// departing before the trip), the working hours at their edges and on
// holidays, the profile's default.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/CaseName.h"
#include "loadrun/TripClassification.h"
#include "tripbook/TripBookColumns.h"
#include "xls/Workbook.h"

namespace jizdomat {
namespace {

// Positions of named places, far enough apart for their radii; kUnnamed is none's.
constexpr double kCustomer = 49.1, kHome = 49.2, kShop = 49.3, kUnnamed = 50.0;
// One longitude for all positions, so distances come from latitude alone: 0.1 degree between two
// places is about 11 km.
constexpr double kLon = 16.6;

// Domov has a kind but no purpose, Obchod a purpose but no kind, so a trip from one to the other
// shows that the two values are looked up separately.
const std::vector<NamedPlace> kNamedPlaces{
    {"Novák", kCustomer, kLon, 150, "Zákazník Novák", TripKind::Business},
    {"Domov", kHome, kLon, 150, "", TripKind::Private},
    {"Obchod", kShop, kLon, 150, "Nákup", TripKind::None},
};

// The book's rows: date, time, C, F, P, Q.
const std::vector<std::vector<std::string>> kBookRows{
    {"05-01-2026", "08:00:00", "Kounicova 12, Brno", "Pekárna Bystrc", "Rozvoz", "služební"},
    {"06-01-2026", "09:00:00", "Jinde 1, Brno", "Pekárna Bystrc", "Nákup chleba", "soukromá"},
    {"07-01-2026", "09:00:00", "Kounicova 12, Brno", "Pekárna Bystrc", "", ""},
    {"20-01-2026", "09:00:00", "Kounicova 12, Brno", "Pekárna Bystrc", "Pozdější", "soukromá"},
};

// Purpose and kind each have an expected source, since a trip can get them from different places
// or get only one. Cases meant for the book or the working hours put both ends at kUnnamed, so
// that no named place answers first.
struct ClassCase {
    const char* name;
    const char* date;
    const char* time;
    const char* from;
    const char* to;
    double fromLat;
    double toLat;
    const char* workHours;  // "" : none
    TripKind defaultKind;
    std::string purpose;
    ClassSource purposeSource;
    TripKind kind;
    ClassSource kindSource;
};

using enum ClassSource;
// N as defaultKind means that the profile has no default; as an expected kind it means that no
// source gave one.
constexpr TripKind B = TripKind::Business, P = TripKind::Private, N = TripKind::None;
// The second part runs past midnight: Friday's shift covers Saturday from 00:00 up to but not
// including 06:00. It counts as the day it starts on, so 01:00 on Saturday 4. 4. 2026 is private,
// because that shift began on Good Friday.
constexpr const char* kHours = "Po-Pá 7:00-17:00; Pá 22:00-6:00";

// 5. 1. 2026 is a Monday; Easter Sunday 2026 is 5. 4., so Good Friday is 3. 4.
const ClassCase kCases[] = {
    {"arrival named gives both", "06-01-2026", "20:00:00", "x", "Novák", kUnnamed, kCustomer, kHours, P,
     "Zákazník Novák", NamedPlace, B, NamedPlace},
    {"departure named gives the kind, never the purpose", "10-01-2026", "10:00:00", "Novák", "Pekárna X", kCustomer,
     kUnnamed, kHours, P, "", None, B, NamedPlace},
    {"purpose of arrival, kind of departure", "06-01-2026", "10:00:00", "Domov", "Obchod", kHome, kShop, kHours, N,
     "Nákup", NamedPlace, P, NamedPlace},
    {"history by departure and arrival", "08-01-2026", "10:00:00", "Kounicova 12, Brno", "Pekárna Bystrc", kUnnamed,
     kUnnamed, kHours, N, "Rozvoz", Book, B, Book},
    {"history by arrival alone", "08-01-2026", "10:00:00", "Elsewhere", "Pekárna Bystrc", kUnnamed, kUnnamed, kHours, N,
     "Nákup chleba", Book, P, Book},
    {"history only of rows departing before", "05-01-2026", "07:59:00", "Kounicova 12, Brno", "Pekárna Bystrc",
     kUnnamed, kUnnamed, kHours, N, "", None, B, WorkHours},
    {"a failed lookup has no history", "30-01-2026", "10:00:00", "Kounicova 12, Brno", "?", kUnnamed, kUnnamed, "", N,
     "", None, N, None},
    {"first minute of the working hours", "06-01-2026", "07:00:00", "a", "b", kUnnamed, kUnnamed, kHours, N, "", None,
     B, WorkHours},
    {"the minute before them", "06-01-2026", "06:59:59", "a", "b", kUnnamed, kUnnamed, kHours, N, "", None, P,
     WorkHours},
    {"last minute of the working hours", "06-01-2026", "16:59:59", "a", "b", kUnnamed, kUnnamed, kHours, N, "", None, B,
     WorkHours},
    {"their end is outside", "06-01-2026", "17:00:00", "a", "b", kUnnamed, kUnnamed, kHours, N, "", None, P, WorkHours},
    {"a weekend", "10-01-2026", "10:00:00", "a", "b", kUnnamed, kUnnamed, kHours, N, "", None, P, WorkHours},
    {"a night shift before midnight", "09-01-2026", "23:59:00", "a", "b", kUnnamed, kUnnamed, kHours, N, "", None, B,
     WorkHours},
    {"a night shift at midnight", "10-01-2026", "00:00:00", "a", "b", kUnnamed, kUnnamed, kHours, N, "", None, B,
     WorkHours},
    {"a night shift's end", "10-01-2026", "06:00:00", "a", "b", kUnnamed, kUnnamed, kHours, N, "", None, P, WorkHours},
    {"midnight after a day shift", "07-01-2026", "00:00:00", "a", "b", kUnnamed, kUnnamed, kHours, N, "", None, P,
     WorkHours},
    {"New Year's Day", "01-01-2026", "10:00:00", "a", "b", kUnnamed, kUnnamed, kHours, N, "", None, P, WorkHours},
    {"St Wenceslas", "28-09-2026", "10:00:00", "a", "b", kUnnamed, kUnnamed, kHours, N, "", None, P, WorkHours},
    {"the Thursday before Easter", "02-04-2026", "10:00:00", "a", "b", kUnnamed, kUnnamed, kHours, N, "", None, B,
     WorkHours},
    {"Good Friday 2026", "03-04-2026", "10:00:00", "a", "b", kUnnamed, kUnnamed, kHours, N, "", None, P, WorkHours},
    {"Good Friday's night shift", "04-04-2026", "01:00:00", "a", "b", kUnnamed, kUnnamed, kHours, N, "", None, P,
     WorkHours},
    {"Easter Monday 2026", "06-04-2026", "10:00:00", "a", "b", kUnnamed, kUnnamed, kHours, N, "", None, P, WorkHours},
    {"no working hours: the default", "06-01-2026", "10:00:00", "a", "b", kUnnamed, kUnnamed, "", P, "", None, P,
     Default},
    {"no working hours and no default", "06-01-2026", "10:00:00", "a", "b", kUnnamed, kUnnamed, "", N, "", None, N,
     None},
};

class ClassifyTripTest : public testing::TestWithParam<ClassCase> { };

// The sources are tried in order: named places, the book, the working hours, the default. In the
// first case 20:00 on a Tuesday would be private by the hours, yet the named customer makes the
// trip business. The hours and the default give only a kind, so the purpose then stays empty.
TEST_P(ClassifyTripTest, TakesTheFirstSourceThatGives)
{
    const ClassCase& c = GetParam();
    std::unique_ptr<Workbook> book = Workbook::Create();
    Sheet* sheet = book->InsertSheet(0, "Jizdomat");
    ASSERT_NE(sheet, nullptr);
    sheet->WriteText(0, kDepartureDate, "Datum odjezdu");
    // For a trip on 8. 1. the row of 20. 1. is still to come, and that of 7. 1. has neither
    // purpose nor kind and must not hide older ones. From Kounicova the answer is thus Rozvoz of
    // 5. 1., from Elsewhere it is Nákup chleba of 6. 1.
    for (std::size_t i = 0; i < kBookRows.size(); ++i) {
        const std::vector<std::string>& r = kBookRows[i];
        const int row = static_cast<int>(i) + 1;
        for (const auto& [column, text] : {std::pair{kDepartureDate, r[0]},
                                           {kDepartureTime, r[1]},
                                           {kDeparturePlace, r[2]},
                                           {kArrivalPlace, r[3]},
                                           {kPurpose, r[4]},
                                           {kKind, r[5]}})
            if (!text.empty())
                sheet->WriteText(row, column, text);
    }
    BookHistory history(*sheet, book->Dates());
    // An empty text in the case leaves the working hours unset, so that the classification goes on
    // to the default instead of calling the trip private for lying outside them.
    ClassificationRules rules{kNamedPlaces, std::nullopt, c.defaultKind};
    if (*c.workHours != '\0')
        rules.workHours = ParseWorkHours(c.workHours);

    // With a single trip, whatever the history gives can only come from the book's rows, not from
    // an earlier trip of the run.
    TripList trips(1);
    TripRecord& trip = trips[0];
    trip.strDepartureDate = c.date;
    trip.strDepartureTime = c.time;
    trip.strDeparturePlace = c.from;
    trip.strArrivalPlace = c.to;
    trip.dDepartureLat = c.fromLat;
    trip.dArrivalLat = c.toLat;
    trip.dDepartureLon = trip.dArrivalLon = kLon;
    // Purpose and kind are written into the trips themselves; the returned list tells, trip by
    // trip, where each came from.
    const std::vector<TripClassSources> sources = ClassifyTrips(trips, rules, history);

    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(trip.strPurpose, c.purpose);
    EXPECT_EQ(ClassSourceName(sources[0].purpose), ClassSourceName(c.purposeSource));
    EXPECT_EQ(TripKindName(trip.kind), TripKindName(c.kind));
    EXPECT_EQ(ClassSourceName(sources[0].kind), ClassSourceName(c.kindSource));
}

INSTANTIATE_TEST_SUITE_P(Classification, ClassifyTripTest, testing::ValuesIn(kCases), test::NameFromTable{});

// The run's trips count as the book's rows do, in their order.
TEST(ClassifyTrips, LearnsFromTheRunsEarlierTrips)
{
    // There is no workbook behind this history, so what the second trip learns must come from the
    // first.
    BookHistory history;
    ClassificationRules rules{{}, ParseWorkHours("Po-Pá 7:00-17:00"), TripKind::None};
    TripList trips(2);
    for (TripRecord& trip : trips) {
        trip.strDepartureTime = "10:00:00";
        trip.strArrivalPlace = "Chata 5, Vír";
    }
    trips[0].strDepartureDate = "10-01-2026";  // a Saturday: private by the working hours
    trips[0].strDeparturePlace = "Domov";
    trips[1].strDepartureDate = "13-01-2026";  // a Tuesday, but to where the run went privately
    trips[1].strDeparturePlace = "Jinde";
    // By the hours alone the second trip, on a Tuesday at 10:00, would be business. It comes out
    // private because the first one has joined the history by then, and it matches by arrival
    // alone, as the two departures differ.
    const std::vector<TripClassSources> sources = ClassifyTrips(trips, rules, history);
    EXPECT_EQ(ClassSourceName(sources[0].kind), "work-hours");
    EXPECT_EQ(ClassSourceName(sources[1].kind), "book");
    EXPECT_EQ(trips[1].kind, TripKind::Private);
}

// Texts the profile may hold, and whether they read as working hours.
TEST(ParseWorkHours, ReadsWhatPeopleWrite)
{
    // Spaces around a part, a closing semicolon, a range past midnight, 24:00 as an end and days
    // that wrap over the weekend (Pá-Po) are all accepted.
    for (const char* text : {"Po-Pá 7:00-17:00", "Po-Čt 7:00-15:30; Pá 7:00-12:00", " Út 07:30-16:00 ;",
                             "Po-Pá 22:00-6:00", "So-Ne 0:00-24:00", "Pá-Po 8:00-9:00"})
        EXPECT_TRUE(ParseWorkHours(text)) << text;
    // Refused are missing days or times, English day names, hours without minutes, equal ends, an
    // en dash for the hyphen, and hours or minutes out of range. One bad part spoils the whole
    // text, even after a valid one.
    for (const char* text :
         {"", "Po-Pá", "7:00-17:00", "Mo-Fr 7:00-17:00", "Po-Pá 7-17", "Po-Pá 7:00-7:00", "Po-Pá 7:00–17:00",
          "Po-Pá 25:00-26:00", "Po-Pá 7:60-17:00", "Po-Pá 7:00-17:00; x", "Po-Xy 7:00-17:00"})
        EXPECT_FALSE(ParseWorkHours(text)) << text;
}

// Easter Sunday is 31. 3. in 2024, 20. 4. in 2025, 5. 4. in 2026 and 25. 4. in 2038, its latest
// possible date; the holidays lie two days before it and one day after.
TEST(CzechPublicHoliday, FollowsEasterFromYearToYear)
{
    using namespace std::chrono;
    // Good Friday and Easter Monday of years whose Easter falls early and late.
    for (const year_month_day day : {2024y / March / 29, 2024y / April / 1, 2025y / April / 18, 2025y / April / 21,
                                     2026y / April / 3, 2026y / April / 6, 2038y / April / 23, 2038y / April / 26})
        EXPECT_TRUE(IsCzechPublicHoliday(day)) << static_cast<int>(day.year());
    // The Thursday before Easter, Easter Sunday itself and the Tuesday after do not count as
    // holidays here, nor does the day before Christmas Eve.
    for (const year_month_day day : {2026y / April / 2, 2026y / April / 5, 2026y / April / 7, 2026y / December / 23})
        EXPECT_FALSE(IsCzechPublicHoliday(day)) << static_cast<unsigned>(day.day());
}

}  // namespace
}  // namespace jizdomat
