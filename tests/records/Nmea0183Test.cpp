/*
 * Tests the decoding of RMC sentences, first through NMEA0183 itself and then through DecodeRmc,
 * which finds the sentence inside a log line. A decoder keeps its fields between sentences, so
 * most tests first decode a known good sentence and then check which fields a second one replaces.
 * A failed decode leaves the earlier values standing, apart from the time text in some cases. The
 * two modes of DecodeRmc differ in how much text they pass on and in whether the checksum is
 * tested.
 */
#include "records/Nmea0183.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "tests/support/RecordLines.h"
#include "records/RmcDecoding.h"

namespace jizdomat {
namespace {

using test::Rmc;
using test::WithChecksum;

// The known starting state; ExpectGoodFieldsBut repeats these values and must change with them.
const std::string kGood = Rmc("123519", "A", "4807.038", "01131.000", "22.4", "230394");

// The decoder after a good decode of kGood.
void DecodeGood(NMEA0183& decoder)
{
    decoder.SetSentence(kGood);
    ASSERT_TRUE(decoder.Parse());
}

// Checks that the fields still hold kGood. The time is passed separately because a refused time of
// day replaces the time text and nothing else.
void ExpectGoodFieldsBut(const RMC& rmc, const char* time)
{
    EXPECT_EQ(rmc.strUtcTime, time);
    EXPECT_EQ(rmc.Status, FixStatus::Valid);
    EXPECT_DOUBLE_EQ(rmc.Position.Latitude.dValue, 4807.038);
    EXPECT_EQ(rmc.Position.Latitude.strHemisphere, "N");
    EXPECT_DOUBLE_EQ(rmc.Position.Longitude.dValue, 1131.0);
    EXPECT_EQ(rmc.Position.Longitude.strHemisphere, "E");
    EXPECT_DOUBLE_EQ(rmc.dSpeedOverGroundKnots, 22.4);
    EXPECT_EQ(rmc.strDate, "230394");
}

// Without this, a decoder that has read nothing could pass for one with a fix.
TEST(NMEA0183, ANewDecoderHasNoValidFix)
{
    NMEA0183 decoder;
    EXPECT_NE(decoder.Rmc.Status, FixStatus::Valid);
}

TEST(NMEA0183, DecodesEveryRmcField)
{
    NMEA0183 decoder;
    DecodeGood(decoder);
    EXPECT_EQ(decoder.LastSentenceIdReceived(), "RMC");
    ExpectGoodFieldsBut(decoder.Rmc, "123519");
}

// Sentences that fail after a good decode: the identifier is recorded, and no
// RMC field but (for a bad time of day) the time text changes.
struct FailedCase {
    const char* name;
    std::string sentence;
    const char* identifier;
    const char* timeAfter;
};

// Test names show the case, not its bytes.
void PrintTo(const FailedCase& c, std::ostream* os)
{
    *os << c.name;
}

class FailedDecodeTest : public ::testing::TestWithParam<FailedCase> { };

// Parse must return false and still record the identifier, while the fields of the earlier
// sentence remain.
TEST_P(FailedDecodeTest, KeepsThePreviousFields)
{
    const FailedCase& c = GetParam();
    NMEA0183 decoder;
    DecodeGood(decoder);
    decoder.SetSentence(c.sentence);
    EXPECT_FALSE(decoder.Parse()) << c.name;
    EXPECT_EQ(decoder.LastSentenceIdReceived(), c.identifier) << c.name;
    ExpectGoodFieldsBut(decoder.Rmc, c.timeAfter);
}

// Differs from kGood in every field that is checked, so a single field written by mistake shows
// up.
const std::string kVoid = "$GPRMC,101010,V,5000.0,S,01400.0,W,5.0,0,010113,,";

// The checksum is tested before the time is stored, so a wrong one leaves "123519". With the
// checksum in order, or absent, a time such as "240000" is stored first and then refused, which
// ends the decode. The "B" of a joined line reads as one more hexadecimal digit and spoils a good
// checksum. The identifier is "P" for a proprietary sentence and empty without a "$".
INSTANTIATE_TEST_SUITE_P(
    Sentences, FailedDecodeTest,
    ::testing::Values(FailedCase{"wrong checksum", kVoid + "*00", "RMC", "123519"},
                      FailedCase{"checksum run on by a joined line", WithChecksum(kVoid) + "B,rest", "RMC", "123519"},
                      FailedCase{"checksum field without hex digits", kVoid + "*Z", "RMC", "123519"},
                      FailedCase{"hour 24", WithChecksum("$GPRMC,240000,V,,,,,,,010113,,"), "RMC", "240000"},
                      FailedCase{"leap second", WithChecksum("$GPRMC,235960.00,V,,,,,,,010113,,"), "RMC", "235960.00"},
                      FailedCase{"minute 60", "$GPRMC,126000,V,,,,,,,010113", "RMC", "126000"},
                      FailedCase{"proprietary sentence", "$PCAN,C,GET,R1,*", "P", "123519"},
                      FailedCase{"another talker's sentence", WithChecksum("$GPGGA,123519,4807.038,N"), "GGA",
                                 "123519"},
                      FailedCase{"short address field", "$RM,1,2", "RM", "123519"},
                      FailedCase{"no dollar", "GPRMC,101010,V", "", "123519"}),
    test::NameFromTable());

struct DecodeCase {
    const char* name;
    std::string sentence;
    const char* time;
    FixStatus status;
    double lat;
    double lon;
    double knots;
    const char* date;
};

// Test names show the case, not its bytes.
void PrintTo(const DecodeCase& c, std::ostream* os)
{
    *os << c.name;
}

class GoodDecodeTest : public ::testing::TestWithParam<DecodeCase> { };

// On success every field is replaced, also by empty text or 0 where the sentence has nothing, so
// no value of kGood may survive.
TEST_P(GoodDecodeTest, ReplacesEveryField)
{
    const DecodeCase& c = GetParam();
    NMEA0183 decoder;
    DecodeGood(decoder);
    decoder.SetSentence(c.sentence);
    EXPECT_TRUE(decoder.Parse()) << c.name;
    EXPECT_EQ(decoder.Rmc.strUtcTime, c.time) << c.name;
    EXPECT_EQ(decoder.Rmc.Status, c.status) << c.name;
    EXPECT_DOUBLE_EQ(decoder.Rmc.Position.Latitude.dValue, c.lat) << c.name;
    EXPECT_DOUBLE_EQ(decoder.Rmc.Position.Longitude.dValue, c.lon) << c.name;
    EXPECT_DOUBLE_EQ(decoder.Rmc.dSpeedOverGroundKnots, c.knots) << c.name;
    EXPECT_EQ(decoder.Rmc.strDate, c.date) << c.name;
}

// Fields are counted across the star: in "$GPRMC,101010,A*0b,9,8,7,6,5,4,3" field 3 is "0b", which
// gives latitude 0, field 5 gives longitude 8, field 7 speed 6 and field 9 the date "4". A
// checksum that is absent or empty is not tested, and a time text as short as "9999" is taken
// unchecked.
INSTANTIATE_TEST_SUITE_P(
    Sentences, GoodDecodeTest,
    ::testing::Values(
        DecodeCase{"no checksum is not tested", "$GPRMC,101010,V,5000.5,S,01400.25,W,5.5,0,010113", "101010",
                   FixStatus::Invalid, 5000.5, 1400.25, 5.5, "010113"},
        DecodeCase{"empty checksum field", "$GPRMC,101010,A,1,N,2,E,3,0,010113*,x", "101010", FixStatus::Valid, 1, 2, 3,
                   "010113"},
        DecodeCase{"lower-case checksum", "$GPRMC,1,A,,,,,,,*17", "1", FixStatus::Valid, 0, 0, 0, ""},
        DecodeCase{"short time text is not checked", "$GPRMC,9999,X,,,,,,,", "9999", FixStatus::Unknown, 0, 0, 0, ""},
        DecodeCase{"missing fields read as empty and 0", "$GPRMC,101010,A", "101010", FixStatus::Valid, 0, 0, 0, ""},
        DecodeCase{"numbers from their leading characters", "$GPRMC,101010,A,12.5x,N,-3e2,E,abc,0,1", "101010",
                   FixStatus::Valid, 12.5, -300, 0, "1"},
        DecodeCase{"fields run on past the checksum", "$GPRMC,101010,A*0b,9,8,7,6,5,4,3", "101010", FixStatus::Valid, 0,
                   8, 6, "4"},
        DecodeCase{"absurd numbers", "$GPRMC,101010,A,1e400,N,1e-400,E,99999999999999999999,,", "101010",
                   FixStatus::Valid, HUGE_VAL, 0, 1e20, ""}),
    test::NameFromTable());

// False means that the text holds no RMC sentence; the decoder is left untouched.
TEST(DecodeRmc, TextWithoutRmcChangesNothing)
{
    NMEA0183 decoder;
    DecodeGood(decoder);
    EXPECT_FALSE(DecodeRmc(decoder, "I/x $GPGGA,1,2,3 $PCAN,C,GET,R1,*", RmcWholeRest));
    ExpectGoodFieldsBut(decoder.Rmc, "123519");
}

TEST(DecodeRmc, WholeRestTestsTheChecksumOfTheJoinedText)
{
    const std::string line = "I/CanLogger: " + Rmc("101010", "A", "4900.0", "1600.0", "1.0", "010113");
    NMEA0183 decoder;
    // The "$" that follows the checksum is no hexadecimal digit, so the checksum ends where it
    // should and the sentence decodes.
    EXPECT_TRUE(DecodeRmc(decoder, line + "$PCAN,C,GET,R1,*", RmcWholeRest));
    EXPECT_EQ(decoder.Rmc.strUtcTime, "101010");
    NMEA0183 other;
    // True only says that an RMC sentence was found. Here the "B" runs into the checksum and the
    // decode fails, so the new decoder still has an empty time.
    EXPECT_TRUE(DecodeRmc(other, line + "B1 continuation", RmcWholeRest));
    EXPECT_EQ(other.Rmc.strUtcTime, "");
}

// The "*00" is cut off before decoding, so the sentence is taken as one without a checksum.
TEST(DecodeRmc, CutAtChecksumSkipsTheChecksumTest)
{
    NMEA0183 decoder;
    EXPECT_TRUE(DecodeRmc(decoder, "I/x $GPRMC,101010,A,4900.0,N,1600.0,E,1.0,0,010113,,*00", RmcCutAtChecksum));
    EXPECT_EQ(decoder.Rmc.Status, FixStatus::Valid);
    EXPECT_EQ(decoder.Rmc.strDate, "010113");
}

// The call returns true although nothing was decoded, and the decoder still shows the previous
// valid fix. The probe of a file counts such a sentence as a fix again.
TEST(DecodeRmc, CutAtChecksumDecodesNothingWithoutAStar)
{
    NMEA0183 decoder;
    DecodeGood(decoder);
    EXPECT_TRUE(DecodeRmc(decoder, "I/x $GPRMC,101010,V,4900.0,N,1600.0,E,1.0,0,010113", RmcCutAtChecksum));
    EXPECT_EQ(decoder.LastSentenceIdReceived(), "RMC");
    ExpectGoodFieldsBut(decoder.Rmc, "123519");
}

TEST(DecodeRmc, CutAtChecksumKeepsAt511Characters)
{
    // The head has 38 characters. With 600 digits the date starts after the 511th character and is
    // lost; with 400 it ends at 38 + 400 + 7 = 445 and is kept.
    const std::string head = "$GPRMC,101010,A,4900.0,N,1600.0,E,1.0,";
    NMEA0183 decoder;
    DecodeRmc(decoder, head + std::string(600, '9') + ",010113*00", RmcCutAtChecksum);
    EXPECT_EQ(decoder.Rmc.strDate, "");  // the date lay beyond the cut
    DecodeRmc(decoder, head + std::string(400, '9') + ",010113*00", RmcCutAtChecksum);
    EXPECT_EQ(decoder.Rmc.strDate, "010113");
}

}  // namespace
}  // namespace jizdomat
