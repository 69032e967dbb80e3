// NMEA angles (ddmm.mmmm, dddmm.mmmm) to decimal degrees.
#pragma once

namespace jizdomat {

// Whole degrees from the integer part, minutes taken to four decimal places.
// 4907.1234 gives 49.11872333...; the sign of the hemisphere is never applied.
double NmeaToDegrees(double value);

}  // namespace jizdomat
