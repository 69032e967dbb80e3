#include "records/Degrees.h"

#include <cstdint>

namespace jizdomat {

namespace {

// Truncation toward zero to 32 bits; a value that doesn't fit (or is not a
// number) gives the lowest value, as the processor's own conversion does.
std::int32_t TruncateTo32(double v)
{
    if (!(v > -2147483649.0 && v < 2147483648.0))
        return INT32_MIN;
    return static_cast<std::int32_t>(v);
}

}  // namespace

double NmeaToDegrees(double value)
{
    const std::int32_t whole = TruncateTo32(value);
    const std::int32_t minutes = TruncateTo32(value * 10000.0) % 1000000;
    return whole / 100 + (static_cast<double>(minutes) / 1000000.0) / 0.6;
}

double LatitudeDegrees(const LATITUDE& latitude)
{
    const double degrees = NmeaToDegrees(latitude.dValue);
    return latitude.strHemisphere == "S" ? -degrees : degrees;
}

double LongitudeDegrees(const LONGITUDE& longitude)
{
    const double degrees = NmeaToDegrees(longitude.dValue);
    return longitude.strHemisphere == "W" ? -degrees : degrees;
}

}  // namespace jizdomat
