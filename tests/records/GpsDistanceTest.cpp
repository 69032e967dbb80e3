/*
 * Checks GpsDistance, which takes two points in decimal degrees and gives kilometres.
 */
#include "records/GpsDistance.h"

#include <gtest/gtest.h>

#include <cmath>

#include "records/Degrees.h"

namespace jizdomat {
namespace {

TEST(GpsDistance, SamePointIsZero)
{
    EXPECT_EQ(GpsDistance(49.2, 16.6, 49.2, 16.6), 0.0);
}

TEST(GpsDistance, OneDegreeOfLatitude)
{
    // 6372.795 km * 3.14159265359 / 180
    EXPECT_NEAR(GpsDistance(49.0, 16.6, 50.0, 16.6), 111.2263, 1e-3);
    EXPECT_NEAR(GpsDistance(50.0, 16.6, 49.0, 16.6), 111.2263, 1e-3);
}

// One step of 0.0001 minutes is about 0.0002 km. NaN is allowed as a result for points this close,
// so callers must expect it.
TEST(GpsDistance, JitterOfOneStepGivesAlmostNothingOrNotANumber)
{
    const double a = NmeaToDegrees(4913.3216), b = NmeaToDegrees(4913.3215);
    const double d = GpsDistance(a, NmeaToDegrees(1631.5190), b, NmeaToDegrees(1631.5190));
    EXPECT_TRUE(std::isnan(d) || d < 0.001) << d;
}

}  // namespace
}  // namespace jizdomat
