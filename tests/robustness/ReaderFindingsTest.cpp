// Inputs that the fuzz targets (tests/fuzz) or the fault tests found to break a
// reader, each kept as the smallest case that showed the fault.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "nominatim/NominatimAnswer.h"
#include "tripbook/TripBook.h"
#include "xls/Workbook.h"
#include "tripbook/BookError.h"
#include "xls/WorkbookError.h"
#include "tests/support/TempFolder.h"

namespace jizdomat {
namespace {

// An answer whose result nests its text a million elements deep (7 MB): the
// text was gathered by one call per level and overflowed the stack.
TEST(NominatimAnswerFinding, DeeplyNestedResultTextIsGatheredWithoutOverflow)
{
    constexpr int kDepth = 1'000'000;
    std::string xml = "<reversegeocode><result place_id=\"1\">Brno, ";
    for (int i = 0; i < kDepth; ++i) {
        xml += "<a>";
    }
    xml += "Česko";
    for (int i = 0; i < kDepth; ++i) {
        xml += "</a>";
    }
    xml += "!</result></reversegeocode>";
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(xml.c_str()));

    EXPECT_EQ(GetNodeText(document.child("reversegeocode").child("result")), "Brno, Česko!");
}

std::string FileBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<std::string> WorkbookFindings()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(JM_FINDINGS_DIR "/workbook")) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Workbooks that fuzz_workbook found (findings/workbook/, one file each): two
// trips appended either fail with a BookError and leave the file as it was, or
// give a workbook that loads again with the two rows on its first sheet.
//   cell-past-last-column-in-a-split-row.xls: a cell in column 268 of a row
//   whose records another row's record interrupts was taken in, written out,
//   and the saved workbook could no longer be read.
class WorkbookFinding : public ::testing::TestWithParam<std::string> { };

TEST_P(WorkbookFinding, AppendLeavesTheFileAloneOrSavesAWorkbookThatLoads)
{
    test::TempFolder folder(test::TempFolder::AsTmpdir);
    const std::filesystem::path path = folder / "book.xls";
    std::filesystem::copy_file(std::filesystem::path(JM_FINDINGS_DIR "/workbook") / GetParam(), path);
    const std::string before = FileBytes(path);
    TripList trips(2);
    try {
        WriteTripBook(trips, path.string());
    } catch (const BookError&) {
        EXPECT_EQ(FileBytes(path), before);
        return;
    }
    std::unique_ptr<Workbook> saved = Workbook::Create();
    try {
        ASSERT_TRUE(saved->Load(path.string()));
        ASSERT_NE(saved->GetSheet(0), nullptr);
        EXPECT_GE(saved->GetSheet(0)->FirstFreeRow(), 2);
    } catch (const WorkbookError& error) {
        ADD_FAILURE() << "the saved workbook does not load: " << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Found, WorkbookFinding, ::testing::ValuesIn(WorkbookFindings()), [](const auto& info) {
    std::string name = info.param.substr(0, info.param.find('.'));
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
});

}  // namespace
}  // namespace jizdomat
