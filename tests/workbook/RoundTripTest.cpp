// Workbooks made by other programs keep every sheet, cell and format when the
// trip book appends to them, and take the new rows below their last row.
#include "BookReaders.h"
#include "tests/support/TempFolder.h"

#include "compoundfile/CompoundFile.h"
#include "records/Refuelling.h"
#include "tripbook/TripBook.h"
#include "xls/Workbook.h"

#include <cstdio>

#include <gtest/gtest.h>

#include <algorithm>

namespace jizdomat::test {
namespace {

// Zero-based like the readers' columns, so the script's `first.write(9, 9, …)` fills J10, the cell
// from which the first appended row takes its I.
constexpr int kI = 8;
constexpr int kJ = 9;

// Three sheets: a formatted first sheet with rows 0 to 9 (merged cells, column
// widths, a formula, a date, fills, fonts and number formats), a second sheet with
// enough long texts to spread the string table over CONTINUE records, and an
// empty third sheet. `j9` is what the first sheet's J10 holds.
const char* const kXlwtBook = R"(
import sys, datetime, xlwt
path, j9 = sys.argv[1], sys.argv[2]
book = xlwt.Workbook(encoding="utf-8")
first = book.add_sheet("Kniha 2025")
bold = xlwt.easyxf("font: bold on, name Times New Roman, height 240; pattern: pattern solid, fore_colour yellow")
money = xlwt.easyxf(num_format_str="#,##0.00 [$Kč-405]")
when = xlwt.easyxf(num_format_str="DD.MM.YYYY")
for col, title in enumerate(["Datum", "Řidič", "Účel cesty"]):
    first.write(0, col, title, bold)
for row in range(1, 10):
    first.write(row, 0, datetime.date(2025, 1, row), when)
    first.write(row, 1, "Jiří Novák %d" % row)
    first.write(row, 6, row * 1.25, money)
    first.write(row, 7, row)
    first.write(row, 8, 4000 + row * 100.5)
    if row < 9:
        first.write(row, 9, 4100 + row * 100.5)
first.write(9, 9, float(j9) if j9 != "text" else "neuvedeno")
first.write(5, 10, xlwt.Formula("G2+G3"))
first.write_merge(0, 0, 3, 5, "Sloučené záhlaví", bold)
first.col(1).width = 6000
first.col(2).width = 9000
first.row(3).height_mismatch = True
first.row(3).height = 600
second = book.add_sheet("Další list")
for row in range(400):
    second.write(row, 0, "Dlouhý text číslo %d – %s" % (row, "žluťoučký kůň " * (row % 9 + 1)))
    second.write(row, 1, row * 0.5)
second.write(0, 3, "€ and ﬁ and 中文")
book.add_sheet("Prázdný")
book.save(path)
)";

// The second sheet holds a cell so that there is something to lose while the first sheet is being
// filled.
const char* const kXlwtEmptyFirstSheet = R"(
import sys, xlwt
book = xlwt.Workbook(encoding="utf-8")
book.add_sheet("Prázdný")
other = book.add_sheet("Data")
other.write(0, 0, "zůstane")
book.save(sys.argv[1])
)";

// Lines may be added but not lost. The sheet names are compared as whole lists, so a sheet added,
// renamed or moved fails too.
void ExpectKept(const BookFacts& before, const BookFacts& after)
{
    for (const std::string& line : before.lines) {
        EXPECT_NE(std::find(after.lines.begin(), after.lines.end(), line), after.lines.end()) << "lost: " << line;
    }
    EXPECT_EQ(after.sheetNames, before.sheetNames);
}

TEST(RoundTrip, XlwtWorkbookKeepsEverythingAndTakesRowsBelowItsLastRow)
{
    TempFolder folder;
    const std::filesystem::path path = folder / "xlwt.xls";
    RunPython(kXlwtBook, {path.string(), "5005.5"});
    const BookFacts before = ReadWithXlrd(path);
    ASSERT_EQ(before.Rows(0), 10);

    // The first two trips bring no odometer reading and continue from the row above; the third
    // brings 6000, which must win over the 5025.5 reached by then. The third also starts at 28
    // where the second ended at 20, which makes the refuelling of 8.
    TripList trips{Trip(40, 30, 0, 0, 12.5), Trip(30, 20, 0, 0, 7.5), Trip(28, 20, 6000, 6050, 50)};
    // Has to come before the write: it works on the list, and the writer then puts the amount into
    // the row of the trip before the refuelling.
    MarkRefuelling(trips);
    WriteTripBook(trips, path);
    const BookFacts after = ReadWithXlrd(path);

    ExpectKept(before, after);
    ASSERT_EQ(after.Rows(0), 13);
    EXPECT_EQ(after.Cell(0, 10, 0)->value, "15-12-2026") << "no header in a loaded workbook";
    EXPECT_EQ(after.Number(0, 10, kI), 5005.5);
    EXPECT_EQ(after.Number(0, 10, kJ), 5005.5 + 12.5);
    // 5005.5 + 12.5 = 5018 was J of row 10, so the chain also holds between rows added in the same
    // run.
    EXPECT_EQ(after.Number(0, 11, kI), 5005.5 + 12.5);
    EXPECT_EQ(after.Number(0, 12, kI), 6000);
    EXPECT_EQ(after.Cell(0, 10, 0)->patternColour, 31);
    EXPECT_EQ(after.Cell(0, 12, 5)->patternColour, 30);
    // Fatal, because the next two checks read this cell and `Cell` gives a null pointer where
    // there is none.
    ASSERT_NE(after.Cell(0, 11, 17), nullptr) << "refuelled 8 units before the third trip";
    EXPECT_EQ(after.Number(0, 11, 17), 8);
    EXPECT_EQ(after.Cell(0, 11, 17)->patternColour, 29);
}

TEST(RoundTrip, TextAboveCountsAsOdometerZero)
{
    TempFolder folder;
    const std::filesystem::path path = folder / "xlwt.xls";
    RunPython(kXlwtBook, {path.string(), "text"});
    TripList trips{Trip(40, 30, 0, 0, 12.5)};
    WriteTripBook(trips, path);
    const BookFacts after = ReadWithXlrd(path);
    EXPECT_EQ(after.Number(0, 10, kI), 0);
    EXPECT_EQ(after.Number(0, 10, kJ), 12.5);
}

TEST(RoundTrip, EmptyFirstSheetTakesTheFirstTripInRowZeroWithoutHeader)
{
    TempFolder folder;
    const std::filesystem::path path = folder / "empty-first.xls";
    RunPython(kXlwtEmptyFirstSheet, {path.string()});
    const BookFacts before = ReadWithXlrd(path);

    TripList trips{Trip(40, 30, 0, 0, 12.5), Trip(30, 20, 0, 0, 7.5)};
    WriteTripBook(trips, path);
    const BookFacts after = ReadWithXlrd(path);

    ExpectKept(before, after);
    EXPECT_EQ(after.sheetNames.front(), "Prázdný") << "the first sheet's name is not looked at";
    EXPECT_EQ(after.Cell(0, 0, 0)->value, "15-12-2026");
    EXPECT_EQ(after.Number(0, 0, kI), 0) << "row 0 has no trip row above";
    EXPECT_EQ(after.Number(0, 0, kJ), 12.5);
    // J of row 0 holds 12.5 and is still not taken over. In a book the writer starts itself, row 0
    // is the header and row 1 the first trip, so the chain begins only at row 2.
    EXPECT_EQ(after.Number(0, 1, kI), 0) << "row 1 counts as having no trip row above either";
    EXPECT_EQ(after.Number(0, 1, kJ), 7.5);
    EXPECT_EQ(after.Rows(0), 2);
}

// Formats added anew on each save would make the file grow, so its size is compared after three
// runs with no trips. Then the same trips are written again, into rows 3 and 4 below the header
// and rows 1 and 2.
TEST(RoundTrip, RepeatedRunsReuseTheirCellFormats)
{
    TempFolder folder;
    const std::filesystem::path path = folder / "kniha.xls";
    TripList trips{Trip(40, 30, 0, 0, 1), Trip(30, 20, 0, 0, 1)};
    WriteTripBook(trips, path);
    const auto size = std::filesystem::file_size(path);
    TripList none;
    for (int run = 0; run < 3; ++run) {
        WriteTripBook(none, path);
    }
    EXPECT_EQ(std::filesystem::file_size(path), size) << "a run without trips adds nothing";
    WriteTripBook(trips, path);
    const BookFacts book = ReadWithXlrd(path);
    // Only the part of each line from the marker on is compared, as what comes before may differ
    // between two rows. If the marker were missing, `substr` would get npos and throw, so the test
    // cannot pass by comparing nothing.
    EXPECT_EQ(book.Cell(0, 1, 0)->line.substr(book.Cell(0, 1, 0)->line.find("\t16\t")),
              book.Cell(0, 3, 0)->line.substr(book.Cell(0, 3, 0)->line.find("\t16\t")))
        << "the second run's first row uses the same XF as the first run's";
}

TEST(RoundTrip, StreamsBesideTheWorkbookAreCarriedOver)
{
    // Document properties and a macro storage, as Excel keeps them beside the workbook stream.
    TempFolder folder;
    const std::filesystem::path path = folder / "kniha.xls";
    TripList first{Trip(40, 30, 100, 120.5, 20)};
    WriteTripBook(first, path);
    biff::CompoundFile file = biff::ReadCompoundFile(path);
    // 300 bytes lie below the 4096-byte limit of a compound file's mini stream and the 5000 of
    // "dir" above it, so both ways of storing a stream are carried over.
    file.others.push_back({"\005SummaryInformation", false, biff::Bytes(300, 0x5A), {}, {}});
    file.others.push_back(
        {"_VBA_PROJECT_CUR", true, {}, {{"VBA", true, {}, {{"dir", false, biff::Bytes(5000, 0x17), {}, {}}}, {}}}, {}});
    file.root.classId = {0x20, 0x08, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
    {
        // The block closes the file, and with it flushes the last bytes, before `WriteTripBook`
        // opens the same path.
        std::unique_ptr<FILE, int (*)(FILE*)> out(std::fopen(path.c_str(), "w+b"), std::fclose);
        biff::WriteCompoundFile(file, out.get());
    }

    TripList second{Trip(40, 30, 0, 0, 5)};
    WriteTripBook(second, path);

    const biff::CompoundFile after = biff::ReadCompoundFile(path);
    ASSERT_EQ(after.others.size(), 2u);
    // Looks entries up by name, so the test does not depend on their order. A missing name gives
    // `end()`, which is why a fatal check stands before each first use of the result.
    const auto named = [&after](const std::string& name) {
        return std::find_if(after.others.begin(), after.others.end(), [&](const auto& e) { return e.name == name; });
    };
    ASSERT_NE(named("\005SummaryInformation"), after.others.end());
    EXPECT_EQ(named("\005SummaryInformation")->data, biff::Bytes(300, 0x5A));
    ASSERT_NE(named("_VBA_PROJECT_CUR"), after.others.end());
    ASSERT_EQ(named("_VBA_PROJECT_CUR")->children.size(), 1u);
    // The nested stream, two storages down, shows that the whole tree is carried over and not only
    // its top level.
    EXPECT_EQ(named("_VBA_PROJECT_CUR")->children[0].children.at(0).data, biff::Bytes(5000, 0x17));
    EXPECT_EQ(after.root.classId, file.root.classId);
    // Row 0 is the header and row 1 the first trip, whose J is 120.5; the second trip in row 2
    // goes on from there.
    EXPECT_EQ(ReadWithXlrd(path).Number(0, 2, kI), 120.5);
}

}  // namespace
}  // namespace jizdomat::test
