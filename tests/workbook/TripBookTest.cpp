// The trip book as xlrd reads it back: header, values, fills, refuelling marks
// and the odometer rule, in new workbooks and across runs.
#include "BookReaders.h"
#include "tests/support/TempFolder.h"

#include "records/Refuelling.h"
#include "tripbook/BookedTrips.h"
#include "tripbook/TripBook.h"

#include <gtest/gtest.h>

#include <cmath>

namespace jizdomat::test {
namespace {

constexpr int kI = 8;
constexpr int kJ = 9;
constexpr int kP = 15;
constexpr int kQ = 16;
constexpr int kR = 17;
constexpr int kS = 18;

TEST(TripBook, NewWorkbookStartsWithTheHeaderRowOnSheetJizdomat)
{
    TempFolder folder;
    // The arguments are fuel at departure, fuel at arrival, odometer at departure, odometer at
    // arrival and GPS distance. The next test reads them back from G, H, I, J and L.
    TripList trips{Trip(40, 35, 1000, 1065, 64.8)};
    WriteTripBook(trips, folder / "kniha.xls");

    const BookFacts book = ReadWithXlrd(folder / "kniha.xls");
    ASSERT_EQ(book.sheetNames, std::vector<std::string>{"Jizdomat"});
    const std::map<int, std::string> header{{0, "Datum odjezdu"},
                                            {1, "Čas odjezdu"},
                                            {2, "Místo odjezdu"},
                                            {3, "Datum příjezdu"},
                                            {4, "Čas příjezdu"},
                                            {5, "Místo příjezdu"},
                                            {6, "Stavy paliva"},
                                            {8, "Stavy tachometru"},
                                            {10, "Vzdálenost dle tachometru"},
                                            {11, "Vzdálenost dle GPS"},
                                            {12, "Maximimální rychlost"},
                                            {13, "Soubor záznamu"},
                                            {14, "Adresář"},
                                            {15, "Účel jízdy"},
                                            {16, "Druh jízdy"},
                                            {18, "Řidič"}};
    // The map leaves out 7, 9 and 17, which must have no cell at all, not an empty text. Column 19
    // lies one past S, so a heading written too far right fails as well.
    for (int column = 0; column < 20; ++column) {
        const CellFact* cell = book.Cell(0, 0, column);
        if (header.contains(column)) {
            ASSERT_NE(cell, nullptr) << "column " << column;
            EXPECT_EQ(cell->kind, "text");
            EXPECT_EQ(cell->value, header.at(column));
            EXPECT_EQ(cell->fillPattern, 0);
        } else {
            EXPECT_EQ(cell, nullptr) << "column " << column;
        }
    }
}

TEST(TripBook, TripRowHoldsTextsAndNumbersAsTheTripHasThem)
{
    TempFolder folder;
    // 40.25, 35.5 and 1065.75 are exact in binary, so the difference in column 10, 1065.75 - 1000,
    // is exactly 65.75. 64.8 and the speed below are not exact, and they pass only if the file
    // keeps the full double, with no rounding to display digits.
    TripRecord trip = Trip(40.25, 35.5, 1000, 1065.75, 64.8);
    trip.strDeparturePlace = "?";
    trip.dMaxSpeed = 142.123456789;
    TripList trips{trip};
    WriteTripBook(trips, folder / "kniha.xls");

    const BookFacts book = ReadWithXlrd(folder / "kniha.xls");
    // Dates, times, arrival place and record file come from what Trip fills in itself. Column 14
    // is the folder part of the path in column 13.
    const std::vector<std::pair<int, std::string>> texts{{0, "15-12-2026"},
                                                         {1, "07:05:00"},
                                                         {2, "?"},
                                                         {3, "15-12-2026"},
                                                         {4, "08:10:30"},
                                                         {5, "Praha, Žitná 7"},
                                                         {13, "/data/jízdy/2026-12-15.clb"},
                                                         {14, "/data/jízdy"}};
    for (const auto& [column, text] : texts) {
        ASSERT_NE(book.Cell(0, 1, column), nullptr) << "column " << column;
        EXPECT_EQ(book.Cell(0, 1, column)->kind, "text") << "column " << column;
        EXPECT_EQ(book.Cell(0, 1, column)->value, text) << "column " << column;
    }
    const std::vector<std::pair<int, double>> numbers{{6, 40.25},  {7, 35.5},  {kI, 1000},         {kJ, 1065.75},
                                                      {10, 65.75}, {11, 64.8}, {12, 142.123456789}};
    for (const auto& [column, number] : numbers) {
        EXPECT_EQ(book.Number(0, 1, column), number) << "column " << column;
    }
    // Purpose, kind and refuelling were not set on this trip, so their columns get no cell, and
    // the row count of 2 is the header plus one trip.
    EXPECT_EQ(book.Cell(0, 1, 15), nullptr);
    EXPECT_EQ(book.Cell(0, 1, 16), nullptr);
    EXPECT_EQ(book.Cell(0, 1, kR), nullptr);
    EXPECT_EQ(book.Rows(0), 2);
}

TEST(TripBook, FirstAndLastRowOfARunCarryTheirFills)
{
    struct Case {
        std::size_t trips;
        std::vector<int> colours;  // pattern colour of A-F per trip row; 0: no fill
    };
    // The last-row colour 30 wins over the first-row colour 31 when one trip is both. With two
    // trips each end has its own colour, and with four the rows between carry no fill.
    const std::vector<Case> cases{
        {1, {30}},
        {2, {31, 30}},
        {4, {31, 0, 0, 30}},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        // Fuel stays at 40 from one trip to the next, so nothing here counts as refuelling. An R
        // cell would bring its own fill and fail the check that columns past F have none.
        TripList trips(c.trips, Trip(40, 40, 0, 0, 10));
        WriteTripBook(trips, folder / "kniha.xls");
        const BookFacts book = ReadWithXlrd(folder / "kniha.xls");
        for (std::size_t i = 0; i < c.trips; ++i) {
            const int row = static_cast<int>(i) + 1;
            for (int column = 0; column < 18; ++column) {
                const CellFact* cell = book.Cell(0, row, column);
                // A column without a value has no cell and so no fill to compare; the trips here
                // have no purpose or kind, for example.
                if (cell == nullptr) {
                    continue;
                }
                // Only A to F are coloured, so a filled cell from G on is an error even in the
                // first or last row. Pattern 1 is a solid fill.
                const bool filled = column <= 5 && c.colours[i] != 0;
                EXPECT_EQ(cell->fillPattern, filled ? 1 : 0) << c.trips << " trips, row " << row << " col " << column;
                if (filled) {
                    EXPECT_EQ(cell->patternColour, c.colours[i]) << c.trips << " trips, row " << row;
                }
            }
        }
    }
}

TEST(TripBook, RefuellingAboveFiveUnitsIsMarkedInColumnR)
{
    struct Case {
        double nextDeparture;  // the first trip arrives with 20
        bool marked;
    };
    // The amount is the next departure less the arrival with 20. 25.0 gives exactly 5 and stays
    // unmarked, 25.5 gives 5.5 and is marked, so the limit itself is excluded. Equal or falling
    // fuel, 20.0 and 10.0, is no refuelling.
    const std::vector<Case> cases{{25.0, false}, {25.5, true}, {20.0, false}, {10.0, false}, {60.0, true}};
    for (const Case& c : cases) {
        TempFolder folder;
        TripList trips{Trip(30, 20, 0, 0, 5), Trip(c.nextDeparture, 10, 0, 0, 5)};
        // The flag goes on the trip before the refuelling, not on the one that leaves with the
        // fuller tank, so trips[0] is the one checked. It is set here before the rows are written.
        MarkRefuelling(trips);
        WriteTripBook(trips, folder / "kniha.xls");
        EXPECT_EQ(trips[0].bRefuelled, c.marked) << c.nextDeparture;
        const BookFacts book = ReadWithXlrd(folder / "kniha.xls");
        const CellFact* mark = book.Cell(0, 1, kR);
        ASSERT_EQ(mark != nullptr, c.marked) << c.nextDeparture;
        if (c.marked) {
            // R holds the amount, not the new level: a departure with 60 after an arrival with 20
            // writes 40. Its pattern and colour differ from the row fill in A to F.
            EXPECT_EQ(book.Number(0, 1, kR), c.nextDeparture - 20);
            EXPECT_EQ(mark->fillPattern, 15);
            EXPECT_EQ(mark->patternColour, 29);
        }
        EXPECT_EQ(book.Cell(0, 2, kR), nullptr) << "the last trip of a run is never marked";
    }
}

TEST(TripBook, OdometerRuleInANewWorkbook)
{
    struct Case {
        const char* name;
        std::vector<TripRecord> trips;
        int row;
        double i;  // NaN: no cell
        double j;
    };
    const double none = std::nan("");
    // Readings of 0 and 0 mean that the trip has none. The first row then starts at 0 and adds the
    // GPS distance, even if that is 0. Below another row it starts from that row's J, so 120.5 +
    // 10 = 130.5, and the third trip runs from 130.5 to 135.5. With no distance below a row, both
    // cells stay out. Own readings are written as they are.
    const std::vector<Case> cases{
        {"first row, GPS distance", {Trip(0, 0, 0, 0, 14.2)}, 1, 0, 14.2},
        {"first row, no distance", {Trip(0, 0, 0, 0, 0)}, 1, 0, 0},
        {"own readings", {Trip(0, 0, 100, 120.5, 14.2)}, 1, 100, 120.5},
        {"continues the row above", {Trip(0, 0, 100, 120.5, 3), Trip(0, 0, 0, 0, 14.2)}, 2, 120.5, 120.5 + 14.2},
        {"no distance below a row", {Trip(0, 0, 100, 120.5, 3), Trip(0, 0, 0, 0, 0)}, 2, none, none},
        {"chain of two", {Trip(0, 0, 100, 120.5, 3), Trip(0, 0, 0, 0, 10), Trip(0, 0, 0, 0, 5)}, 3, 130.5, 135.5},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        TripList trips = c.trips;
        WriteTripBook(trips, folder / "kniha.xls");
        const BookFacts book = ReadWithXlrd(folder / "kniha.xls");
        // NaN equals nothing, itself included, so the cases without cells have to be picked with
        // isnan and not by comparison.
        if (std::isnan(c.i)) {
            EXPECT_EQ(book.Cell(0, c.row, kI), nullptr) << c.name;
            EXPECT_EQ(book.Cell(0, c.row, kJ), nullptr) << c.name;
        } else {
            EXPECT_EQ(book.Number(0, c.row, kI), c.i) << c.name;
            // The comparison is exact, which is why the expected value is spelled as the sum 120.5
            // + 14.2: it gets the same rounding as an addition of the two doubles, where a typed
            // decimal might differ in the last bit.
            EXPECT_EQ(book.Number(0, c.row, kJ), c.j) << c.name;
        }
    }
}

TEST(TripBook, SecondRunAppendsBelowAndContinuesTheOdometer)
{
    TempFolder folder;
    const std::filesystem::path path = folder / "kniha.xls";
    TripList first{Trip(40, 30, 100, 120.5, 20), Trip(30, 25, 120.5, 150, 29)};
    WriteTripBook(first, path);
    const BookFacts before = ReadWithXlrd(path);

    // This trip has no readings of its own and the first list is not passed again, so its start of
    // 150 can come only from column J of the saved book.
    TripList second{Trip(50, 45, 0, 0, 14.2)};
    WriteTripBook(second, path);
    const BookFacts after = ReadWithXlrd(path);

    // The lines are searched for, not compared by position, because the second run adds a row and
    // an R cell. What was there before must still turn up unchanged.
    for (const std::string& line : before.lines) {
        EXPECT_NE(std::find(after.lines.begin(), after.lines.end(), line), after.lines.end()) << line;
    }
    // Rows are the header, two trips of the first run and one of the second, so the new trip has
    // index 3.
    ASSERT_EQ(after.Rows(0), 4);
    EXPECT_EQ(after.Cell(0, 3, 0)->value, "15-12-2026") << "no second header";
    EXPECT_EQ(after.Number(0, 3, kI), 150);
    EXPECT_EQ(after.Number(0, 3, kJ), 150 + 14.2);
    EXPECT_EQ(after.Cell(0, 3, 0)->patternColour, 30) << "a run of one trip ends with the last-row fill";
    // The first run's last trip arrived with 25, the second leaves with 50.
    EXPECT_EQ(after.Number(0, 2, kR), 25) << "fuel bought between the runs goes into the row above";
}

// The book's last trip row and the run's first trip are neighbours: a
// refuelling between them goes into R of that row, with the refuel fill, and
// every other cell of the book stays as it was.
TEST(TripBook, RefuellingBetweenTheBooksLastRowAndTheRunGoesIntoThatRowsR)
{
    struct Case {
        const char* name;
        double firstDeparture;  // the book's last row arrived with 20
        double mark;            // NaN: no mark
    };
    // The limit is the same as inside a run: 25.5 - 20 = 5.5 is marked, 25.0 - 20 = 5 is not, and
    // a departure with 12 means fuel was used, not bought.
    const Case cases[] = {
        {"5.5 more", 25.5, 5.5},
        {"exactly 5 more", 25.0, NAN},
        {"less", 12.0, NAN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::filesystem::path path = folder / "kniha.xls";
        // The first trip arrives with 35 and the next leaves with 30, so the first run has no
        // refuelling of its own. A mark found later in row 2 must stem from the second run.
        TripList first{Trip(40, 35, 0, 0, 5), Trip(30, 20, 0, 0, 5)};
        WriteTripBook(first, path);
        const BookFacts before = ReadWithXlrd(path);
        TripList second{Trip(c.firstDeparture, 10, 0, 0, 5)};
        WriteTripBook(second, path);
        const BookFacts after = ReadWithXlrd(path);

        for (const std::string& line : before.lines)
            EXPECT_NE(std::find(after.lines.begin(), after.lines.end(), line), after.lines.end()) << line;
        // The search above proves that old cells survive but would let extra ones pass. This loop
        // closes that gap: in rows 0 to 2, the old book, the one key that may be new is R of row
        // 2.
        for (const auto& [key, cell] : after.cells) {
            const auto& [sheet, row, column] = key;
            if (row <= 2 && !(row == 2 && column == kR)) {
                EXPECT_TRUE(before.cells.contains(key)) << "a new cell in row " << row << ", column " << column;
            }
        }
        const CellFact* mark = after.Cell(0, 2, kR);
        // Comparing the two conditions covers both directions in one check: a missing mark and an
        // unwanted one each fail, and the reads below are reached with the expected state.
        ASSERT_EQ(mark != nullptr, !std::isnan(c.mark));
        if (mark) {
            EXPECT_EQ(after.Number(0, 2, kR), c.mark);
            EXPECT_EQ(mark->fillPattern, 15);
            EXPECT_EQ(mark->patternColour, 29);
        }
    }
}

// No mark above the run where the book's last row is no trip row (a row of
// sums, no record file in N) or holds an R already (written by hand).
TEST(TripBook, NoRefuellingMarkAboveARowOfSumsOrOverAnR)
{
    struct Case {
        const char* name;
        const char* lastRow;  // xlwt lines for row 2, below a trip row that arrived with 20
        int row;              // the row whose R is looked at
        const char* r;        // its value afterwards, nullptr: no cell
    };
    // Both last rows have 20 in H and the run leaves with 40, so the amount of 20 is far above the
    // limit and cannot be what stops the mark. In the first case the empty N does, in the second
    // the R that is already there, whose text must survive.
    const Case cases[] = {
        {"a row of sums", "sheet.write(2, 7, 20.0)", 2, nullptr},
        {"an R written by hand", "sheet.write(2, 7, 20.0)\nsheet.write(2, 13, 'b.clb')\nsheet.write(2, 17, 'plná')", 2,
         "plná"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::filesystem::path path = folder / "kniha.xls";
        // The case's own lines are spliced in between the fixed trip row 1 and the save, so they
        // share the script's sheet variable and must be complete Python statements without
        // indentation.
        RunPython(std::string("import sys, xlwt\n"
                              "book = xlwt.Workbook(encoding='utf-8')\n"
                              "sheet = book.add_sheet('Jízdy')\n"
                              "sheet.write(1, 7, 20.0)\n"
                              "sheet.write(1, 13, 'a.clb')\n") +
                      c.lastRow + "\nbook.save(sys.argv[1])\n",
                  {path.string()});
        TripList trips{Trip(40, 10, 0, 0, 5)};
        WriteTripBook(trips, path);
        const BookFacts after = ReadWithXlrd(path);
        const CellFact* r = after.Cell(0, c.row, kR);
        ASSERT_EQ(r != nullptr, c.r != nullptr);
        if (r) {
            EXPECT_EQ(r->value, c.r);
        }
        // Row 1 is a proper trip row that arrived with 20, yet it must not get the mark in place
        // of the row below it: only the book's last row is a neighbour of the run.
        EXPECT_EQ(after.Cell(0, 1, kR), nullptr);
    }
}

// P, Q and S hold what is known of a trip's purpose, kind and driver; a row of
// nothing known keeps them empty.
TEST(TripBook, PurposeKindAndDriverOnlyWhereKnown)
{
    TempFolder folder;
    TripRecord business = Trip(40, 30, 100, 120.5, 20);
    business.strPurpose = "Zákazník Novák";
    business.kind = TripKind::Business;
    business.strDriver = "Jan Dvořák";
    TripRecord privateTrip = Trip(30, 25, 120.5, 150, 29);
    privateTrip.kind = TripKind::Private;
    // The three trips go from everything known to nothing known. The second has a kind alone,
    // which shows that each of the three columns is filled independently of the others.
    TripList trips{business, privateTrip, Trip(25, 20, 150, 160, 10)};
    WriteTripBook(trips, folder / "kniha.xls");

    const BookFacts book = ReadWithXlrd(folder / "kniha.xls");
    const struct {
        int row;
        const char* purpose;
        const char* kind;
        const char* driver;
    } rows[] = {{1, "Zákazník Novák", "služební", "Jan Dvořák"},
                {2, nullptr, "soukromá", nullptr},
                {3, nullptr, nullptr, nullptr}};
    for (const auto& row : rows) {
        // The first entry names std::pair and thereby fixes the element type, which the braced
        // entries after it take over. A null text stands for a cell that must not exist.
        for (const auto& [column, text] : {std::pair{kP, row.purpose}, {kQ, row.kind}, {kS, row.driver}}) {
            const CellFact* cell = book.Cell(0, row.row, column);
            if (text == nullptr) {
                EXPECT_EQ(cell, nullptr) << "row " << row.row << " column " << column;
            } else {
                ASSERT_NE(cell, nullptr) << "row " << row.row << " column " << column;
                EXPECT_EQ(cell->kind, "text");
                EXPECT_EQ(cell->value, text);
            }
        }
    }
}

// A book started elsewhere keeps its header row as it is, and its rows as they
// were; only the new row gets P, Q and S.
TEST(TripBook, ExistingHeaderAndRowsStayAsTheyWere)
{
    TempFolder folder;
    const std::filesystem::path path = folder / "kniha.xls";
    // The heading in P is a different one from a new book's, Q to S have none, and row 1 has a J
    // but no I. The run has to append to such a sheet without completing or correcting it.
    RunPython("import sys, xlwt\n"
              "book = xlwt.Workbook(encoding='utf-8')\n"
              "sheet = book.add_sheet('Jízdy')\n"
              "for column, text in enumerate(['Datum', 'Čas', 'Odkud']):\n"
              "    sheet.write(0, column, text)\n"
              "sheet.write(0, 15, 'Poznámka')\n"
              "sheet.write(1, 0, '14-12-2026'); sheet.write(1, 10, 12.5); sheet.write(1, 15, 'ručně')\n"
              "sheet.write(1, 9, 1000)\n"
              "book.save(sys.argv[1])\n",
              {path.string()});
    const BookFacts before = ReadWithXlrd(path);
    TripRecord trip = Trip(40, 30, 1000, 1020, 20);
    trip.strPurpose = "Porada";
    trip.kind = TripKind::Business;
    trip.strDriver = "Eva";
    TripList trips{trip};
    WriteTripBook(trips, path);

    const BookFacts after = ReadWithXlrd(path);
    for (const std::string& line : before.lines) {
        EXPECT_NE(std::find(after.lines.begin(), after.lines.end(), line), after.lines.end()) << line;
    }
    // Row 2 gets values in Q and S, but the heading cells above them stay missing. The purpose
    // goes into P although the heading there says something else: columns are chosen by position,
    // not by heading text.
    EXPECT_EQ(after.Cell(0, 0, kQ), nullptr) << "no header cell added";
    EXPECT_EQ(after.Cell(0, 0, kS), nullptr);
    EXPECT_EQ(after.Cell(0, 0, kP)->value, "Poznámka");
    EXPECT_EQ(after.Cell(0, 2, kP)->value, "Porada");
    EXPECT_EQ(after.Cell(0, 2, kQ)->value, "služební");
    EXPECT_EQ(after.Cell(0, 2, kS)->value, "Eva");
}

TEST(TripBook, EmptyTripListSavesHeaderOnlyOrLeavesRowsAsTheyWere)
{
    TempFolder folder;
    const std::filesystem::path path = folder / "kniha.xls";
    TripList none;
    // A run without trips still creates the file, with the header as its one row. The next run
    // then finds an existing book and appends below that header.
    WriteTripBook(none, path);
    EXPECT_EQ(ReadWithXlrd(path).Rows(0), 1);

    TripList one{Trip(40, 30, 100, 120.5, 20)};
    WriteTripBook(one, path);
    const BookFacts before = ReadWithXlrd(path);
    WriteTripBook(none, path);
    // Here the whole list of lines is compared, so unlike in the append tests an added, lost or
    // reordered line fails too.
    EXPECT_EQ(ReadWithXlrd(path).lines, before.lines);
}

TEST(TripBook, ManyLongTextsSplitTheStringTableAcrossRecords)
{
    // Over 8224 bytes of strings, some needing two bytes a character, so the
    // string table runs on in CONTINUE records and some strings are cut.
    TempFolder folder;
    TripList trips;
    for (int i = 0; i < 300; ++i) {
        TripRecord trip = Trip(10, 10, 0, 0, 1);
        // The number makes each text unique, so the string table cannot merge them, and the
        // changing padding moves the places where strings are cut. Ř and € lie outside Latin-1, so
        // each departure text takes two bytes a character: at least 66 characters, 132 bytes, and
        // 39,600 bytes for the 300 trips. The arrival texts fit one byte a character, which mixes
        // both widths in one table.
        trip.strDeparturePlace = "Řečkovice, Novoměstská " + std::to_string(i) + std::string(40 + i % 7, 'x') + " €";
        trip.strArrivalPlace = "Brno-Komín, Hlavní " + std::to_string(i) + std::string(30 + i % 5, 'y');
        trips.push_back(trip);
    }
    WriteTripBook(trips, folder / "kniha.xls");
    const BookFacts book = ReadWithXlrd(folder / "kniha.xls");
    for (int i = 0; i < 300; ++i) {
        // A wrongly continued string shifts those after it, so the test stops at the first
        // mismatch and does not report hundreds that follow from it.
        ASSERT_EQ(book.Cell(0, i + 1, 2)->value, trips[static_cast<std::size_t>(i)].strDeparturePlace);
        ASSERT_EQ(book.Cell(0, i + 1, 5)->value, trips[static_cast<std::size_t>(i)].strArrivalPlace);
    }
}

// A book kept by hand in another program (xlwt stands in for it): rows whose
// record file and departure match a trip make it a booked trip, whatever folder
// the file was in, a Windows one included.
TEST(BookedTrips, RowsOfAForeignBookMatchByFileNameAndDeparture)
{
    TempFolder folder;
    const std::filesystem::path path = folder / "kniha.xls";
    RunPython(R"(
import sys, xlwt
book = xlwt.Workbook(encoding="utf-8")
sheet = book.add_sheet("Jízdy")
sheet.write(0, 0, "Datum odjezdu")
rows = [("15-12-2026", "07:05:00", r"C:\Jízdy\2026-12-15.clb"),
        ("15-12-2026", "09:00:00", "/telefon/2026-12-15b.clb"),
        ("16-12-2026", "07:05:00", "2026-12-16.clb")]
for row, (date, time, record) in enumerate(rows, start=1):
    sheet.write(row, 0, date)
    sheet.write(row, 1, time)
    sheet.write(row, 13, record)
book.save(sys.argv[1])
)",
              {path.string()});

    // Only departure date, departure time and record file vary. The trips agree in fuel, readings
    // and distance, so a match or a miss can come only from these three.
    auto trip = [](const char* date, const char* time, const char* file) {
        TripRecord t = Trip(40, 35, 1000, 1065, 64.8);
        t.strDepartureDate = date;
        t.strDepartureTime = time;
        t.strRecordFile = file;
        return t;
    };
    TripList trips{trip("15-12-2026", "07:05:00", "/data/jízdy/2026-12-15.clb"),        // booked, other folder
                   trip("15-12-2026", "09:00:01", "/data/jízdy/2026-12-15b.clb"),       // a second later: new
                   trip("16-12-2026", "07:05:00", "/data/jízdy/2026-12-16.clb"),        // booked
                   trip("16-12-2026", "07:05:00", "/data/jízdy/2026-12-16-copy.clb")};  // other file: new
    // The result counts the trips taken out, and the list itself shrinks to the new ones in their
    // old order. The temporary that OpenTripBook returns lives until the end of the full
    // expression, so it is still there while its sheet is read.
    EXPECT_EQ(LeaveOutBookedTrips(trips, *OpenTripBook(path.string(), 0).sheet, path.string()), 2u);
    ASSERT_EQ(trips.size(), 2u);
    EXPECT_EQ(trips[0].strRecordFile, "/data/jízdy/2026-12-15b.clb");
    EXPECT_EQ(trips[1].strRecordFile, "/data/jízdy/2026-12-16-copy.clb");

    // This trip has the file name and departure of a row booked above, so the 0 comes from the
    // book that does not exist yet and not from a trip that would match nowhere.
    TripList none{trip("15-12-2026", "07:05:00", "2026-12-15.clb")};
    EXPECT_EQ(LeaveOutBookedTrips(none, *OpenTripBook((folder / "nová.xls").string(), 0).sheet, "nová.xls"),
              0u);  // no book yet
    EXPECT_EQ(none.size(), 1u);
}

// Unlike the helper above, this one sets the arrival as well, because a longer record shows only
// there. The fixed folder lets the warning be checked for the path of the record.
TripRecord TripAt(const char* file, const char* date, const char* departure, const char* arrivalDate,
                  const char* arrival)
{
    TripRecord trip = Trip(40, 35, 1000, 1065, 64.8);
    trip.strRecordFile = std::string("/phone/") + file;
    trip.strDepartureDate = date;
    trip.strDepartureTime = departure;
    trip.strArrivalDate = arrivalDate;
    trip.strArrivalTime = arrival;
    return trip;
}

// A book kept now with the time shift, now without it, holds a trip in either
// form; a trip whose record file grew since its row was written is told, and
// its row stays.
TEST(BookedTrips, EitherTimeFormMatchesAndALongerRecordIsTold)
{
    TempFolder folder;
    const std::filesystem::path path = folder / "kniha.xls";
    TripList shifted{TripAt("leto.clb", "15-07-2026", "10:00:00", "15-07-2026", "10:30:00"),
                     TripAt("zima.clb", "15-12-2026", "07:05:00", "15-12-2026", "08:10:30")};
    WriteTripBook(shifted, path);
    // The second run puts a UTC row below the two shifted ones, so one book holds both forms and
    // the form has to be found row by row.
    TripList utc{TripAt("noc.clb", "15-07-2026", "22:30:00", "15-07-2026", "23:10:00")};
    WriteTripBook(utc, path);

    struct Case {
        const char* name;
        // Tells which form the trip's own times are in: true for shifted, false for UTC. The row
        // may be in either form.
        bool bAdjustTime;
        TripRecord trip;
        bool booked;
        const char* told;  // a part of the warning, or nullptr for none
    };
    // The shift is two hours in July and one in December: 08:00 UTC matches the row of 10:00, and
    // 06:05 that of 07:05. 22:30 UTC becomes 00:30 of the next day, so the date has to move along.
    // 09:00 UTC in July would be 11:00, and neither that nor 09:00 is in the book, so the trip is
    // new.
    const Case cases[] = {
        {"the same form", true, TripAt("leto.clb", "15-07-2026", "10:00:00", "15-07-2026", "10:30:00"), true, nullptr},
        {"UTC of a summer row", false, TripAt("leto.clb", "15-07-2026", "08:00:00", "15-07-2026", "08:30:00"), true,
         nullptr},
        {"UTC of a winter row", false, TripAt("zima.clb", "15-12-2026", "06:05:00", "15-12-2026", "07:10:30"), true,
         nullptr},
        {"shifted, of a UTC row, past midnight", true,
         TripAt("noc.clb", "16-07-2026", "00:30:00", "16-07-2026", "01:10:00"), true, nullptr},
        {"another hour", false, TripAt("leto.clb", "15-07-2026", "09:00:00", "15-07-2026", "09:30:00"), false, nullptr},
        {"a longer record", true, TripAt("leto.clb", "15-07-2026", "10:00:00", "15-07-2026", "10:45:00"), true,
         "řádek 2: příjezd 15-07-2026 10:30:00, v záznamu 15-07-2026 10:45:00"},
        {"a longer record in UTC", false, TripAt("zima.clb", "15-12-2026", "06:05:00", "15-12-2026", "07:20:00"), true,
         "řádek 3: příjezd 15-12-2026 08:10:30, v záznamu 15-12-2026 08:20:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TripList trips{c.trip};
        std::vector<std::string> told;
        const std::size_t left =
            LeaveOutBookedTrips(trips, *OpenTripBook(path.string(), 0).sheet, path.string(), c.bAdjustTime,
                                [&told](const std::string& w) { told.push_back(w); });
        EXPECT_EQ(left, c.booked ? 1u : 0u);
        // Besides checking that a trip of unchanged length brings no warning, this makes sure that
        // told[0] exists before it is read.
        ASSERT_EQ(told.size(), c.told ? 1u : 0u);
        if (c.told) {
            EXPECT_NE(told[0].find("/phone/"), std::string::npos) << told[0];
            EXPECT_NE(told[0].find("jízda v knize je kratší než záznam"), std::string::npos) << told[0];
            EXPECT_NE(told[0].find(path.string()), std::string::npos) << told[0];
            // The row number in the warning counts from 1 with the header, so index 1 is řádek 2.
            // Both arrivals are given in the row's form: 07:20 UTC in December is told as 08:20
            // beside the booked 08:10:30.
            EXPECT_NE(told[0].find(c.told), std::string::npos) << told[0];
        }
    }
}

}  // namespace
}  // namespace jizdomat::test
