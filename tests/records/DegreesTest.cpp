/*
 * Checks that NmeaToDegrees turns degrees and minutes packed into one number into decimal degrees.
 */
#include "records/Degrees.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace jizdomat {
namespace {

TEST(NmeaToDegrees, WholeDegreesAndMinutesToFourPlaces)
{
    // 4907.1234 holds 49 degrees and 7.1234 minutes, so the result is 49 + 7.1234 / 60, written
    // here as 0.071234 / 0.6.
    const std::pair<double, double> cases[] = {
        {4907.1234, 49 + 0.071234 / 0.6},
        {1342.5678, 13 + 0.425678 / 0.6},
        {5000.0, 50.0},
        {0.0, 0.0},
        {3352.1234, 33 + 0.521234 / 0.6},      // a southern latitude stays positive
        {4907.12349999, 49 + 0.071234 / 0.6},  // a fifth decimal of the minutes is dropped
        {59.5, 0.595 / 0.6},
    };
    for (const auto& [value, degrees] : cases)
        EXPECT_DOUBLE_EQ(NmeaToDegrees(value), degrees) << value;
}

TEST(NmeaToDegrees, AbsurdValuesGiveANumber)
{
    // Only finiteness is asserted, for infinity and NaN too; the number itself is left open.
    for (const double v : {1e300, -1e300, HUGE_VAL, double(NAN), 2147483648.0, 1e6})
        EXPECT_TRUE(std::isfinite(NmeaToDegrees(v))) << v;
}

}  // namespace
}  // namespace jizdomat
