/*
 * Converts UTF-8 texts to the one-byte code page 1250 and checks the resulting bytes, including
 * for input that is not valid UTF-8 and for output that runs out of room. What cannot be converted
 * becomes a question mark, and the conversion goes on behind it.
 */
#include "records/Cp1250.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace jizdomat {
namespace {

// Both texts are std::string because one case holds a zero byte, at which a const char* would end.
struct ConversionCase {
    const char* name;
    std::string utf8;
    std::string cp1250;
};

// Test names show the case, not its bytes.
void PrintTo(const ConversionCase& c, std::ostream* os)
{
    *os << c.name;
}

class Utf8ToCp1250Test : public ::testing::TestWithParam<ConversionCase> { };

TEST_P(Utf8ToCp1250Test, ConvertsOneByteACharacter)
{
    const ConversionCase& c = GetParam();
    char out[64];
    EXPECT_EQ(std::string(out, Utf8ToCp1250(c.utf8, out, sizeof out)), c.cp1250);
}

// Broken input differs in its question marks: E2 82 is a proper start of a character and gives one
// in all, while C0 AF and ED A0 80 are no such start and give one for each byte.
INSTANTIATE_TEST_SUITE_P(
    Texts, Utf8ToCp1250Test,
    ::testing::Values(ConversionCase{"Czech letters", "Nalezené záznamy", "Nalezen\xE9 z\xE1znamy"},
                      ConversionCase{"more Czech letters", "\xC5\x98\xC3\xAD\xC5\xA1\xC5\xA5",
                                     "\xD8\xED\x9A\x9D"},  // Říšť
                      ConversionCase{"a character the code page lacks", "\xF0\x9F\x98\x80!", "?!"},
                      ConversionCase{"a byte order mark is such a character", "\xEF\xBB\xBFI", "?I"},
                      ConversionCase{"a broken sequence is one question mark", "\xE2\x82x", "?x"},
                      ConversionCase{"overlong form each byte", "\xC0\xAF", "??"},
                      ConversionCase{"an encoded surrogate", "\xED\xA0\x80", "???"},
                      ConversionCase{"a zero byte is kept", std::string("a\0b", 3), std::string("a\0b", 3)}),
    test::NameFromTable());

// Three letters need three output bytes; with room for two the third is dropped, and the '#'
// behind them shows that nothing was written there.
TEST(Utf8ToCp1250, NeverWritesPastTheOutput)
{
    char out[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(Utf8ToCp1250("\xC3\xA1\xC3\xA1\xC3\xA1", out, 2), 2u);
    EXPECT_EQ(out[2], '#');
}

TEST(IsAscii, LooksAtEveryByte)
{
    EXPECT_TRUE(IsAscii(""));
    EXPECT_TRUE(IsAscii("$GPRMC,123519,A,4807.038,N,01131.000,E"));
    EXPECT_FALSE(IsAscii("$GPRMC,123519,A,4807.038,N,01131.000,\xC3\xA9"));
    // The literal is split because the hex escape would otherwise take the digits after it as its
    // own.
    EXPECT_FALSE(IsAscii("\x80"
                         "1234567"));
}

}  // namespace
}  // namespace jizdomat
