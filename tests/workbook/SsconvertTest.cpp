// Gnumeric reads what the trip book writes, and a workbook Gnumeric made from a
// CSV source keeps its values when the trip book appends to it.
#include "BookReaders.h"
#include "tests/support/TempFolder.h"

#include "records/Refuelling.h"
#include "tripbook/TripBook.h"
#include "xls/Workbook.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace jizdomat::test {
namespace {

// Reads a field of the exported text as a number. strtod gives 0 for an empty field or one that
// starts with no number and ignores whatever follows a leading number, so an expected 0 would not
// tell a missing value from a real zero.
double Number(const std::string& field)
{
    return std::strtod(field.c_str(), nullptr);
}

TEST(Ssconvert, ReadsTheHeaderAndTheTripRows)
{
    TempFolder folder;
    TripList trips{Trip(40, 30, 1000, 1065.75, 64.8), Trip(36, 30, 0, 0, 14.2)};
    MarkRefuelling(trips);
    WriteTripBook(trips, folder / "kniha.xls");

    const auto sheets = ReadWithSsconvert(folder / "kniha.xls");
    ASSERT_EQ(sheets.size(), 1u);
    const auto& rows = sheets[0];
    // The header and two trips. This is an ASSERT because the lines below index the rows directly.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][0], "Datum odjezdu");
    EXPECT_EQ(rows[0][12], "Maximimální rychlost");
    EXPECT_EQ(rows[0][14], "Adresář");
    EXPECT_EQ(rows[1][5], "Praha, Žitná 7");
    EXPECT_EQ(Number(rows[1][9]), 1065.75);
    EXPECT_EQ(Number(rows[2][8]), 1065.75);
    EXPECT_EQ(Number(rows[2][9]), 1065.75 + 14.2);
    EXPECT_EQ(Number(rows[1][17]), 6);
    EXPECT_EQ(rows[2][13], "/data/jízdy/2026-12-15.clb");
}

TEST(Ssconvert, WorkbookMadeByGnumericKeepsItsValues)
{
    TempFolder folder;
    // I and J side by side: Gnumeric writes such pairs as one MULRK record.
    std::ofstream(folder / "zdroj.csv") << "Datum,Řidič,Poznámka,,,,,,Odjezd,Příjezd\n"
                                           "1.1.2025,Jana Dvořáková,\"služební, Brno\",,,,,,1100.5,1200.5\n"
                                           "2.1.2025,Petr Černý,soukromá,,,,,,1200.5,1300.25\n";
    const std::filesystem::path path = folder / "gnumeric.xls";
    RunCommand("ssconvert -T Gnumeric_Excel:excel_biff8 " + Quote(folder / "zdroj.csv") + " " + Quote(path) +
               " 2>/dev/null");
    // Both readings are taken now because WriteTripBook saves over the same path.
    const BookFacts before = ReadWithXlrd(path);
    const auto valuesBefore = ReadWithSsconvert(path);

    TripList trips{Trip(40, 30, 0, 0, 12.5)};
    WriteTripBook(trips, path);

    const BookFacts after = ReadWithXlrd(path);
    // Looks for each earlier line anywhere in the new list, so the appended row may add lines;
    // neither order nor repeats are checked here. The cell-by-cell loop below covers position.
    for (const std::string& line : before.lines) {
        EXPECT_NE(std::find(after.lines.begin(), after.lines.end(), line), after.lines.end()) << "lost: " << line;
    }
    const auto valuesAfter = ReadWithSsconvert(path);
    ASSERT_EQ(valuesAfter.size(), valuesBefore.size());
    // Exactly one row more, which also keeps the row index in the loop below within range.
    ASSERT_EQ(valuesAfter[0].size(), valuesBefore[0].size() + 1);
    for (std::size_t row = 0; row < valuesBefore[0].size(); ++row) {
        for (std::size_t col = 0; col < valuesBefore[0][row].size(); ++col) {
            EXPECT_EQ(valuesAfter[0][row][col], valuesBefore[0][row][col]) << row << "," << col;
        }
    }
    const auto& added = valuesAfter[0].back();
    EXPECT_EQ(added[0], "15-12-2026");
    // The last CSV row ends with 1300.25 in J; the trip has no odometer reading of its own, so it
    // starts there and ends at 1312.75.
    EXPECT_EQ(Number(added[8]), 1300.25);
    EXPECT_EQ(Number(added[9]), 1300.25 + 12.5);
}

TEST(Ssconvert, TouchedRowKeepsItsNumbersThroughMulRk)
{
    // Gnumeric writes I and J as two RK records; once the program touches that
    // row they go out as one MULRK, which the next load reads in place.
    TempFolder folder;
    std::ofstream(folder / "zdroj.csv") << "a,,,,,,,,1100.5,1200.5\n";
    const std::filesystem::path path = folder / "gnumeric.xls";
    RunCommand("ssconvert -T Gnumeric_Excel:excel_biff8 " + Quote(folder / "zdroj.csv") + " " + Quote(path) +
               " 2>/dev/null");
    {
        // The inner block ends the first workbook's life before the file is loaded again, so the
        // values checked below come from the saved file and not from memory.
        std::unique_ptr<Workbook> book = Workbook::Create();
        ASSERT_TRUE(book->Load(path));
        Format* fill = book->AddFormat();
        fill->SetFillPattern(1);
        fill->SetPatternColor(31);
        book->GetSheet(0)->SetCellFormat(0, 0, fill);
        book->Save(path);
    }
    std::unique_ptr<Workbook> book = Workbook::Create();
    ASSERT_TRUE(book->Load(path));
    EXPECT_EQ(book->GetSheet(0)->ReadNumber(0, 8), 1100.5);
    EXPECT_EQ(book->GetSheet(0)->ReadNumber(0, 9), 1200.5);
    // K lies just past the last value of the pair and must read as empty, not as a further number
    // of the record.
    EXPECT_EQ(book->GetSheet(0)->ReadNumber(0, 10), 0);
    const BookFacts facts = ReadWithXlrd(path);
    EXPECT_EQ(facts.Number(0, 0, 9), 1200.5);
    EXPECT_EQ(facts.Cell(0, 0, 0)->patternColour, 31);
    // Compared as text, so the way Gnumeric shows the number must survive too, not just its value.
    EXPECT_EQ(ReadWithSsconvert(path)[0][0][8], "1100.5");
}

// Foreign containers and sheets (see ForeignBookTest.cpp): Gnumeric reads the
// appended trip row where it belongs, with the rows above as they were.
struct ForeignCase {
    // Passed to the fixture script as the name of the book to make.
    const char* fixture;
    // Goes to the script unquoted after the output path, so an empty string adds no argument at
    // all.
    const char* arg;
    // Counted from 0, and expected to be the last row of the sheet: 10 means eleven rows after the
    // append.
    std::size_t tripRow;
    double tripJ;  // the odometer the trip ends with: J above (0 when empty) plus 12.5
};

class SsconvertForeign : public ::testing::TestWithParam<ForeignCase> { };

TEST_P(SsconvertForeign, ReadsTheAppendedRowBelowTheRowsAsTheyWere)
{
    TempFolder folder;
    const std::filesystem::path path = folder / "kniha.xls";
    RunCommand(Quote(JM_PYTHON) + " " + Quote(JM_CFB_FIXTURES) + " " + GetParam().fixture + " " + Quote(path) + " " +
               GetParam().arg);
    // Copies the sheet out of the temporary result, before the append changes the file.
    const auto before = ReadWithSsconvert(path).at(0);
    TripList trips{Trip(40, 30, 0, 0, 12.5)};
    WriteTripBook(trips, path);

    const auto rows = ReadWithSsconvert(path).at(0);
    ASSERT_EQ(rows.size(), GetParam().tripRow + 1);
    for (std::size_t row = 0; row < before.size(); ++row) {
        for (std::size_t column = 0; column < before[row].size(); ++column) {
            // at() throws if the appended book's row came back narrower than before, where plain
            // indexing would read past its end.
            EXPECT_EQ(rows[row].at(column), before[row][column]) << "row " << row << " column " << column;
        }
    }
    EXPECT_EQ(rows[GetParam().tripRow][0], "15-12-2026");
    EXPECT_EQ(Number(rows[GetParam().tripRow][9]), GetParam().tripJ);
}

// The cases with 1021.5 have 1009 in J above the trip; in merged-below J counts as 0, which leaves
// just the trip's 12.5.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, SsconvertForeign,
    ::testing::Values(ForeignCase{"embedded-object", "", 10, 1021.5}, ForeignCase{"stream-named", "Book", 10, 1021.5},
                      ForeignCase{"stream-named", "BOOK", 10, 1021.5}, ForeignCase{"dual-format", "", 10, 1021.5},
                      ForeignCase{"untouched-rows", "", 10, 1021.5}, ForeignCase{"merged-below", "", 26, 12.5}),
    [](const auto& info) {
        // The argument is part of the name because test names must differ: the two stream-named
        // cases become stream_namedBook and stream_namedBOOK. GoogleTest takes only letters,
        // digits and underscores here, hence the replaced hyphens.
        std::string name = std::string(info.param.fixture) + info.param.arg;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

}  // namespace
}  // namespace jizdomat::test
