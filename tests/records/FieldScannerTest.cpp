/*
 * Tests the low-level reading of sentence text: numbers taken from the start of a field, and the
 * splitting of a sentence into fields. SentenceFields treats both "," and "*" as separators and
 * remembers where the first star and the end of the checksum field lie. Fields that are absent
 * read as empty text and as 0.
 */
#include "records/FieldScanner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

namespace jizdomat {
namespace {

// Reading stops at the first character that does not fit, and no number at all gives 0. Unlike
// strtod, leading blanks, "inf", "nan" and hexadecimal are not accepted: "0x1A" gives its leading
// 0.
TEST(ReadLeadingNumber, LeadingNumericCharactersOnly)
{
    const std::pair<const char*, double> cases[] = {
        {"4913.3216", 4913.3216},
        {"64831.6", 64831.6},
        {"5", 5},
        {"-3e2", -300},
        {"+2.5x", 2.5},
        {".5", 0.5},
        {"5.", 5},
        {"", 0},
        {".", 0},
        {"-", 0},
        {"--5", 0},
        {"inf", 0},
        {"nan", 0},
        {" 5", 0},
        {"0x1A", 0},
        {"1e400", HUGE_VAL},
        {"1e-400", 0},
        {"12345678901234567890", 12345678901234567890.0},
        {"0.000000000000000000001", 1e-21},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(ReadLeadingNumber(text), value) << text;
}

TEST(ReadLeadingNumber, AgreesWithStrtodOnLoggerReadings)
{
    // The fixed seed repeats the same texts on each run. The point may fall before the first digit
    // or after the last.
    std::mt19937 random(7);
    for (int i = 0; i < 20000; ++i) {
        std::string text = std::to_string(random() % 100000000);
        const int point = static_cast<int>(random() % (text.size() + 1));
        text.insert(static_cast<std::size_t>(point), ".");
        EXPECT_EQ(ReadLeadingNumber(text), std::strtod(text.c_str(), nullptr)) << text;
    }
}

// Values beyond the range of int are clamped to its limits instead of wrapping.
TEST(ReadLeadingInteger, SignDigitsAndLimits)
{
    const std::pair<const char*, int> cases[] = {
        {"1850", 1850},
        {"-5", -5},
        {"+7,", 7},
        {"12.9", 12},
        {"", 0},
        {"x1", 0},
        {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(ReadLeadingInteger(text), value) << text;
}

TEST(SentenceFields, FindsASeparatorAtAnyPositionOfThreeWords)
{
    // 24 characters make three words of eight bytes, so the separator visits each byte position of
    // each word.
    for (std::size_t at = 0; at < 24; ++at) {
        for (const char separator : {',', '*'}) {
            std::string text(24, 'x');
            text[at] = separator;
            const SentenceFields fields(text);
            EXPECT_EQ(fields.Field(0), text.substr(0, at)) << at;
            EXPECT_EQ(fields.Field(1), text.substr(at + 1)) << at;
            EXPECT_EQ(fields.Field(2), "") << at;
            EXPECT_EQ(fields.Star(), separator == '*' ? at : std::string_view::npos) << at;
        }
    }
}

TEST(SentenceFields, ReadsFieldsAndTheChecksumFieldPastTheTenth)
{
    // The star ends field 2 as a comma would, which leaves field 3 empty between "*" and ",". Only
    // the first star counts, at index 14; the later "*7A" does not move it.
    const SentenceFields fields("$GPRMC,abc,1.5*,x,y,z,1,2,3,4,5,6,*7A,8");
    EXPECT_EQ(fields.Field(1), "abc");
    EXPECT_EQ(fields.Number(2), 1.5);
    EXPECT_EQ(fields.Field(3), "");
    EXPECT_EQ(fields.Number(3), 0);
    EXPECT_EQ(fields.Field(9), "3");
    EXPECT_EQ(fields.Star(), 14u);
    EXPECT_EQ(fields.ChecksumFieldEnd(), 15u);

    // With nothing after the checksum, its field ends at the end of the text, index 13.
    const SentenceFields late("$GPRMC,1,2*7A");
    EXPECT_EQ(late.Field(2), "2");
    EXPECT_EQ(late.Field(3), "7A");
    EXPECT_EQ(late.Field(4), "");
    EXPECT_EQ(late.Star(), 10u);
    EXPECT_EQ(late.ChecksumFieldEnd(), 13u);
    EXPECT_EQ(SentenceFields("$GPRMC,1,2").Star(), std::string_view::npos);
}

}  // namespace
}  // namespace jizdomat
