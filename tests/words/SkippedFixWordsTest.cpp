#include "words/SkippedFixWords.h"

#include <gtest/gtest.h>

#include <string>

namespace jizdomat {
namespace {

// Each reason the analysis refuses a fix for, with the texts it holds as the
// record file gave them, and the warning the user reads.
struct SkippedFixCase {
    const char* name;
    SkippedFix skipped;
    std::string warning;
};

const SkippedFixCase kCases[] = {
    {"empty date (cold start)",
     {"/rec/a.clb", 24, "", "081403.000", FixTimeCheck::TooShort},
     R"(/rec/a.clb:24: poloha GPS přeskočena: datum "" a čas "081403.000" musí mít po šesti znacích.)"},
    {"short time",
     {"a.clb", 3, "140524", "0814", FixTimeCheck::TooShort},
     R"(a.clb:3: poloha GPS přeskočena: datum "140524" a čas "0814" musí mít po šesti znacích.)"},
    {"day 0",
     {"/rec/b.clb", 13, "000524", "081403.000", FixTimeCheck::OutOfRange},
     R"(/rec/b.clb:13: poloha GPS přeskočena: datum "000524" a čas "081403.000" nejsou platné datum a čas.)"},
    {"control and non-ASCII bytes are shown as ?",
     {"/rec/jízda.clb", 7, "14\t524",
      "25\xC3\xA1"
      "000",
      FixTimeCheck::OutOfRange},
     R"(/rec/jízda.clb:7: poloha GPS přeskočena: datum "14?524" a čas "25??000" nejsou platné datum a čas.)"},
};

TEST(SkippedFixWarning, NamesTheFileLineTextsAndReason)
{
    for (const SkippedFixCase& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SkippedFixWarning(c.skipped), c.warning);
    }
}

}  // namespace
}  // namespace jizdomat
