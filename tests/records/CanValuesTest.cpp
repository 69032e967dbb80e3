/*
 * Feeds whole entries to ParseCanValues and compares the four optional numbers it finds behind the
 * letters of the first $PCAN,C,GET sentence. The table covers what counts as a sentence, what
 * counts as a number and how far into a sentence letters are seen.
 */
#include "records/CanValues.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

namespace jizdomat {
namespace {

using Value = std::optional<double>;
constexpr std::nullopt_t none = std::nullopt;

struct CanCase {
    const char* name;
    std::string entry;
    Value r, s, t, l;
};

// Test names show the case, not its bytes.
void PrintTo(const CanCase& c, std::ostream* os)
{
    *os << c.name;
}

class ParseCanValuesTest : public ::testing::TestWithParam<CanCase> { };

// Comparing optionals keeps a missing value apart from a zero: "R," gives 0, "RX" gives none.
TEST_P(ParseCanValuesTest, ReadsTheLettersItUses)
{
    const CanCase& c = GetParam();
    const CanValues v = ParseCanValues(c.entry);
    EXPECT_EQ(v.R, c.r) << c.entry;
    EXPECT_EQ(v.S, c.s) << c.entry;
    EXPECT_EQ(v.T, c.t) << c.entry;
    EXPECT_EQ(v.L, c.l) << c.entry;
}

// The two long cases differ by one x: after the 12 characters of "$PCAN,C,GET," and 485 x the R is
// the sentence's 498th character and is read, one place later it is lost. The R inside $GPRMC must
// not be taken for a value, and numbers too large become the largest 32-bit int or infinity.
INSTANTIATE_TEST_SUITE_P(
    Entries, ParseCanValuesTest,
    ::testing::Values(
        CanCase{"all four values", "I/x $PCAN,C,GET,R1850,S62.5,T123456.7,L38.2,*", 1850, 62.5, 123456.7, 38.2},
        CanCase{"a letter without a number is no value", "I/x $PCAN,C,GET,RX,S50,*", none, 50, none, none},
        CanCase{"negative engine value", "I/x $PCAN,C,GET,R-5,*", -5, none, none, none},
        CanCase{"empty numbers read as 0", "I/x $PCAN,C,GET,R,S,T,L,*", 0, 0, 0, 0},
        CanCase{"engine value truncated", "I/x $PCAN,C,GET,R12.9,*", 12, none, none, none},
        CanCase{"no closing comma and star", "I/x $PCAN,C,GET,R800,S40", none, none, none, none},
        CanCase{"no comma before the star", "I/x $PCAN,C,GET,R800,S40*", none, none, none, none},
        CanCase{"the R past the line limit is not seen", "I/x $PCAN,C,GET," + std::string(486, 'x') + "R1,*", none,
                none, none, none},
        CanCase{"the R at the line limit is seen", "I/x $PCAN,C,GET," + std::string(485, 'x') + "R1,*", 1, none, none,
                none},
        CanCase{"the first capital anywhere", "I/x $PCAN,C,GET,ST5,*", none, 0, 5, none},
        CanCase{"only the first L counts", "I/x $PCAN,C,GET,LX,L40,*", none, none, none, none},
        CanCase{"engine value clamped", "I/x $PCAN,C,GET,R99999999999,*", 2147483647, none, none, none},
        CanCase{"odometer overflow is infinite", "I/x $PCAN,C,GET,T1e999,*", none, none, HUGE_VAL, none},
        CanCase{"only the first CAN sentence counts", "I/x $GPRMC,1,A $PCAN,C,GET,R1,* $PCAN,C,GET,R2,*", 1, none, none,
                none},
        CanCase{"SET is no GET sentence", "I/x $PCAN,C,SET,R1,*", none, none, none, none},
        CanCase{"empty entry", "", none, none, none, none}),
    test::NameFromTable());

}  // namespace
}  // namespace jizdomat
