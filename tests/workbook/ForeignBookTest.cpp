// Workbooks whose container or first sheet another program made: appending
// keeps every directory entry's facts, the workbook stream's own name, a stale
// stream beside it, and the untouched rows' records byte for byte; new rows go
// below merged ranges; a first sheet that holds no cells is refused. The
// fixtures come from cfb_fixtures.py (packed apart from our writer); xlrd and
// olefile judge the results beside our own reading of the directory.
#include "BookReaders.h"
#include "tests/support/TempFolder.h"

#include "xls/BiffRecords.h"
#include "compoundfile/CompoundDirectory.h"
#include "compoundfile/CompoundFile.h"
#include "tripbook/TripBook.h"
#include "tripbook/TripCount.h"
#include "tripbook/BookError.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <iterator>
#include <memory>

namespace jizdomat::test {
namespace {

constexpr int kI = 8;
constexpr int kJ = 9;

// Has the fixture script write the workbook into `folder` and returns its path. `arg` goes into
// both the file name and the command, so "stream-named" with "Book" gives stream-namedBook.xls.
std::filesystem::path Fixture(const TempFolder& folder, const std::string& fixture, const std::string& arg = "")
{
    const std::filesystem::path path = folder / (fixture + arg + ".xls");
    // An empty `arg` is left out altogether, since a quoted empty string would still reach the
    // script as one more argument.
    RunCommand(Quote(JM_PYTHON) + " " + Quote(JM_CFB_FIXTURES) + " " + fixture + " " + Quote(path) +
               (arg.empty() ? "" : " " + Quote(arg)));
    return path;
}

std::string OlefileFacts(const std::filesystem::path& path)
{
    return RunCommand(Quote(JM_PYTHON) + " " + Quote(JM_CFB_FIXTURES) + " facts " + Quote(path));
}

// The entries' names as olefile lists them, in directory order.
std::vector<std::string> OlefileNames(const std::filesystem::path& path)
{
    std::vector<std::string> names;
    std::istringstream lines(OlefileFacts(path));
    for (std::string line; std::getline(lines, line);) {
        // The name is what stands before the first tab; a line without a tab is taken whole,
        // because `find` then gives npos.
        names.push_back(line.substr(0, line.find('\t')));
    }
    return names;
}

biff::Bytes FileBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Our own reading of the directory: every entry's name, kind and facts, in directory order.
std::vector<std::string> DirectoryFacts(const std::filesystem::path& path)
{
    // `ReadDirectory` works on the descriptor inside this FILE, so the FILE has to stay open until
    // the walk is done; the pointer closes it on return.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    std::vector<std::pair<std::uint32_t, std::string>> placed;
    // A lambda cannot name itself in its own initializer, so it gets itself as `self` to go down
    // into the children at any depth.
    const auto walk = [&placed](const auto& self, const biff::DirectoryEntry& entry) -> void {
        std::string line = entry.name + (entry.isStorage ? " storage" : " stream");
        // `to_string` widens each byte to int, so the class id appears as decimal numbers (0x20 as
        // 32) and never as raw characters.
        for (const std::uint8_t byte : entry.facts.classId) {
            line += " " + std::to_string(byte);
        }
        line += " state " + std::to_string(entry.facts.stateBits) + " created " + std::to_string(entry.facts.created) +
                " modified " + std::to_string(entry.facts.modified);
        placed.emplace_back(entry.facts.place, line);
        for (const biff::DirectoryEntry& child : entry.children) {
            self(self, child);
        }
    };
    walk(walk, biff::ReadDirectory(fileno(file.get())));
    // The walk goes from each parent to its children, which need not be directory order. Pairs
    // compare by `place` first, so sorting brings the entries into that order, and an entry that
    // moved to another place changes the result.
    std::sort(placed.begin(), placed.end());
    std::vector<std::string> lines;
    for (const auto& [place, line] : placed) {
        lines.push_back(line);
    }
    return lines;
}

// The check goes one way: each line from before must still be there, while lines the save added
// are allowed. It looks at neither order nor count, and as a non-fatal check it names all the lost
// lines in one run.
void ExpectKept(const BookFacts& before, const BookFacts& after)
{
    for (const std::string& line : before.lines) {
        EXPECT_NE(std::find(after.lines.begin(), after.lines.end(), line), after.lines.end()) << "lost: " << line;
    }
}

// Everything is read before the save, because the save replaces the file at the same path. Both
// directory readings cover all levels of the tree, so the loop over `others` only adds the
// streams' bytes and the number of children.
TEST(ForeignContainer, EmbeddedObjectAndFormStoragesKeepTheirDirectoryFactsAndOrder)
{
    TempFolder folder;
    const std::filesystem::path path = Fixture(folder, "embedded-object");
    const std::string olefileBefore = OlefileFacts(path);
    const std::vector<std::string> ownBefore = DirectoryFacts(path);
    const biff::CompoundFile contentsBefore = biff::ReadCompoundFile(path);
    const BookFacts xlrdBefore = ReadWithXlrd(path);
    // Makes sure the fixture does carry a class id; without one the comparison below could pass
    // with nothing there to lose.
    ASSERT_NE(olefileBefore.find("00020906-0000-0000-C000-000000000046"), std::string::npos);

    TripList trips{Trip(40, 30, 0, 0, 12.5)};
    WriteTripBook(trips, path);

    EXPECT_EQ(OlefileFacts(path), olefileBefore);
    EXPECT_EQ(DirectoryFacts(path), ownBefore);
    const biff::CompoundFile after = biff::ReadCompoundFile(path);
    // Has to be fatal: the loop indexes both lists with the same `i`, and equal sizes keep it
    // inside both.
    ASSERT_EQ(after.others.size(), contentsBefore.others.size());
    for (std::size_t i = 0; i < after.others.size(); ++i) {
        EXPECT_EQ(after.others[i].name, contentsBefore.others[i].name);
        EXPECT_EQ(after.others[i].data, contentsBefore.others[i].data);
        EXPECT_EQ(after.others[i].children.size(), contentsBefore.others[i].children.size());
    }
    const BookFacts xlrdAfter = ReadWithXlrd(path);
    ExpectKept(xlrdBefore, xlrdAfter);
    // Rows count from zero too, so row 10 is the first one below the fixture's rows 0 to 9.
    EXPECT_EQ(xlrdAfter.Number(0, 10, kI), 1009);
    EXPECT_EQ(xlrdAfter.Number(0, 10, kJ), 1009 + 12.5);
}

// The parameter is the workbook stream's name: the fixture is built with it, and the same spelling
// is expected back after the save.
class WorkbookStreamName : public ::testing::TestWithParam<std::string> { };

TEST_P(WorkbookStreamName, IsFoundInAnyCaseAndKeptOnSave)
{
    TempFolder folder;
    const std::filesystem::path path = Fixture(folder, "stream-named", GetParam());
    TripList trips{Trip(40, 30, 0, 0, 12.5)};
    WriteTripBook(trips, path);

    // Comparing the whole list also fixes the order and shows that no second workbook stream was
    // added. The doubled backslash is meant: the script prints the control character as the text
    // \x05.
    EXPECT_EQ(OlefileNames(path), (std::vector<std::string>{"Root Entry", GetParam(), "\\x05SummaryInformation"}));
    EXPECT_EQ(biff::ReadCompoundFile(path).workbookName, GetParam());
    EXPECT_EQ(ReadWithXlrd(path).Number(0, 10, kJ), 1009 + 12.5);
}

// The parameter itself becomes the end of the test's name, so a value added here may hold only
// letters, digits and underscores and must not occur twice.
INSTANTIATE_TEST_SUITE_P(Names, WorkbookStreamName, ::testing::Values("Book", "BOOK", "WorkBook"),
                         [](const auto& info) { return info.param; });

// With both streams present the reader takes "Workbook" and hands over "Book" among `others`. The
// directory order is separate from that choice: "Book" comes first there and has to stay first.
TEST(WorkbookStreamNameDualFormat, StaleBookBesideTheWorkbookIsKeptAsItIs)
{
    TempFolder folder;
    const std::filesystem::path path = Fixture(folder, "dual-format");
    const biff::CompoundFile before = biff::ReadCompoundFile(path);
    ASSERT_EQ(before.workbookName, "Workbook");
    TripList trips{Trip(40, 30, 0, 0, 12.5)};
    WriteTripBook(trips, path);

    const biff::CompoundFile after = biff::ReadCompoundFile(path);
    ASSERT_EQ(after.others.size(), 1u);
    EXPECT_EQ(after.others[0].name, "Book");
    EXPECT_EQ(after.others[0].data, before.others[0].data);
    EXPECT_EQ(ReadWithXlrd(path).Number(0, 10, kJ), 1009 + 12.5);
    EXPECT_EQ(OlefileNames(path), (std::vector<std::string>{"Root Entry", "Book", "Workbook"}));
}

TEST(WorkbookStreamNameOlderBiff, BookHoldingBiff5IsRefusedAndTheFileStaysAsItWas)
{
    TempFolder folder;
    const std::filesystem::path path = Fixture(folder, "biff5-only");
    const biff::Bytes before = FileBytes(path);
    TripList trips{Trip(40, 30, 0, 0, 12.5)};
    // The failure line is reached only when nothing was thrown. Only `BookError` is caught, so an
    // exception of another type leaves the test and fails it as well.
    try {
        WriteTripBook(trips, path);
        ADD_FAILURE() << "an older BIFF was taken in";
    } catch (const BookError& error) {
        EXPECT_NE(std::string(error.what()).find("BIFF8"), std::string::npos) << error.what();
    }
    EXPECT_EQ(FileBytes(path), before);
}

TEST(DamagedContainer, IsRefusedWithOurMessageAloneOnStderr)
{
    TempFolder folder;
    const std::filesystem::path path = Fixture(folder, "damaged-minifat");
    const biff::Bytes before = FileBytes(path);
    TripList trips{Trip(40, 30, 0, 0, 12.5)};
    // The capture works on the descriptor, so it also catches what a library prints past our own
    // streams. `EXPECT_THROW` does not end the test, so the capture is always closed on the next
    // line.
    testing::internal::CaptureStderr();
    EXPECT_THROW(WriteTripBook(trips, path), BookError);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(FileBytes(path), before);
}

TEST(MergedRange, TripsStartBelowAMergedRangeThatReachesBelowTheLastCell)
{
    // L11:Q26 merged, cells down to row 18.
    TempFolder folder;
    const std::filesystem::path path = Fixture(folder, "merged-below");
    const BookFacts before = ReadWithXlrd(path);
    ASSERT_EQ(before.Rows(0), 18);
    // The line gives sheet, first row, row past the last, first column, column past the last, all
    // from zero: L11:Q26 is rows 10 to 25 and columns 11 to 16. The first free row is therefore
    // 26, the larger of 18 (cells) and 26 (range).
    ASSERT_NE(std::find(before.lines.begin(), before.lines.end(), "merged\t0\t10\t26\t11\t17"), before.lines.end());
    TripList trips{Trip(40, 30, 0, 0, 12.5), Trip(30, 20, 0, 0, 7.5)};
    WriteTripBook(trips, path);

    const BookFacts after = ReadWithXlrd(path);
    ExpectKept(before, after);
    // Rows 26 and 27 take the two trips, which makes 28 rows.
    EXPECT_EQ(after.Rows(0), 28);
    EXPECT_EQ(after.Cell(0, 25, 0), nullptr) << "the merged range's last row stays empty";
    EXPECT_EQ(after.Cell(0, 26, 0)->value, "15-12-2026");
    EXPECT_EQ(after.Number(0, 26, kI), 0) << "J of the row above holds no number";
    EXPECT_EQ(after.Number(0, 26, kJ), 12.5);
    // The second trip goes on from J of the first, 0 + 12.5, so only the gap above row 26 resets
    // the odometer.
    EXPECT_EQ(after.Number(0, 27, kI), 12.5);
}

TEST(MergedRange, RangeToTheLastRowLeavesNoRoomAndTheMessageCountsTheTrips)
{
    TempFolder folder;
    const std::filesystem::path path = Fixture(folder, "merged-to-last-row");
    const biff::Bytes before = FileBytes(path);
    // Four default-made trips: only their number matters here, as the message has to count them
    // with the right plural.
    TripList trips(4);
    try {
        WriteTripBook(trips, path);
        ADD_FAILURE() << "trips were written past the merged range";
    } catch (const BookError& error) {
        EXPECT_NE(std::string(error.what()).find("se nevejde 4 jízdy:"), std::string::npos) << error.what();
    }
    EXPECT_EQ(FileBytes(path), before);
}

// Each row's ROW record and then its cell records, in the order they stand in
// the first sheet (a ROW record's place among the cells is the writer's).
std::map<int, std::vector<biff::Record>> RowRecords(const std::filesystem::path& path)
{
    const biff::CompoundFile file = biff::ReadCompoundFile(path);
    const std::vector<biff::Record> globals = biff::ReadSubstream(file.workbook, 0);
    // The first BOUNDSHEET record belongs to the first sheet, and its data starts with the
    // four-byte offset of that sheet's substream in the workbook stream.
    const auto bound =
        std::find_if(globals.begin(), globals.end(), [](const biff::Record& r) { return r.type == biff::kBoundSheet; });
    std::map<int, std::vector<biff::Record>> rows;
    for (biff::Record& record : biff::ReadSubstream(file.workbook, biff::ReadU32(bound->data, 0))) {
        switch (record.type) {
        case biff::kRow:
            // ROW goes to the front, so it is compared at index 0 wherever it stood. `std::move`
            // is only a cast; the record is emptied inside `insert`, after both reads of its row
            // number.
            rows[biff::ReadU16(record.data, 0)].insert(rows[biff::ReadU16(record.data, 0)].begin(), std::move(record));
            break;
        case biff::kLabelSst:
        case biff::kNumber:
        case biff::kRk:
        case biff::kBlank:
        case biff::kMulRk:
        case biff::kMulBlank:
        case biff::kFormula:
            // These records all begin with their row number. A cell record type missing from the
            // list above is not collected, so a fixture that uses another one needs it added
            // there.
            rows[biff::ReadU16(record.data, 0)].push_back(std::move(record));
            break;
        default:
            break;
        }
    }
    return rows;
}

TEST(UntouchedRows, KeepTheirRowAndCellRecordsByteForByte)
{
    // ROW records wider than their cells, and row 3's records interrupted by row 4's.
    TempFolder folder;
    const std::filesystem::path path = Fixture(folder, "untouched-rows");
    const std::map<int, std::vector<biff::Record>> before = RowRecords(path);
    const BookFacts xlrdBefore = ReadWithXlrd(path);
    TripList trips{Trip(40, 30, 0, 0, 12.5)};
    WriteTripBook(trips, path);

    // Not const, because `after[row]` is used below: a row that was lost comes up as an empty list
    // and fails the size check under its number. The new row 10 is not in `before` and so is not
    // compared.
    std::map<int, std::vector<biff::Record>> after = RowRecords(path);
    ASSERT_EQ(before.size(), 10u);
    for (const auto& [row, records] : before) {
        ASSERT_EQ(after[row].size(), records.size()) << "row " << row;
        for (std::size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(after[row][i].type, records[i].type) << "row " << row << " record " << i;
            EXPECT_EQ(after[row][i].data, records[i].data) << "row " << row << " record " << i;
        }
    }
    const BookFacts xlrdAfter = ReadWithXlrd(path);
    ExpectKept(xlrdBefore, xlrdAfter);
    EXPECT_EQ(xlrdAfter.Number(0, 10, kJ), 1009 + 12.5);
}

// The parameter is the kind of the first sheet, passed on to the fixture script.
class FirstSheet : public ::testing::TestWithParam<std::string> { };

TEST_P(FirstSheet, ThatHoldsNoCellsIsRefusedAndTheBookStaysAsItWas)
{
    TempFolder folder;
    const std::filesystem::path path = Fixture(folder, "first-sheet", GetParam());
    const biff::Bytes before = FileBytes(path);
    ReadWithXlrd(path);  // the fixture is a workbook xlrd reads
    TripList trips{Trip(40, 30, 0, 0, 12.5)};
    try {
        WriteTripBook(trips, path);
        ADD_FAILURE() << "trips were written into a " << GetParam() << " sheet";
    } catch (const BookError& error) {
        EXPECT_NE(std::string(error.what()).find("první list není list s buňkami"), std::string::npos) << error.what();
    }
    EXPECT_EQ(FileBytes(path), before);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FirstSheet, ::testing::Values("chart", "macro", "dialog"),
                         [](const auto& info) { return info.param; });

TEST(TripCount, TakesTheCzechPluralOfItsNumber)
{
    const std::vector<std::pair<std::size_t, std::string>> cases{
        {0, "0 jízd"}, {1, "1 jízda"}, {2, "2 jízdy"}, {4, "4 jízdy"}, {5, "5 jízd"}, {12, "12 jízd"}, {22, "22 jízd"}};
    // One takes "jízda", 2 to 4 take "jízdy", zero and 5 upwards take "jízd". The case 22 shows
    // that the whole number decides and not its last digit.
    for (const auto& [count, text] : cases) {
        EXPECT_EQ(TripCount(count), text);
    }
}

}  // namespace
}  // namespace jizdomat::test
