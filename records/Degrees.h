// NMEA angles (ddmm.mmmm, dddmm.mmmm) to decimal degrees.
#pragma once

#include "records/Nmea0183.h"

namespace jizdomat {

// Whole degrees from the integer part, minutes taken to four decimal places.
// 4907.1234 gives 49.11872333...; the value is taken as it stands, whatever its
// hemisphere.
double NmeaToDegrees(double value);

// The position's signed degrees: south of the equator and west of Greenwich are
// negative. Only a hemisphere field of exactly "S" (latitude) or "W" (longitude)
// negates; "N", "E", an empty field and anything else keep the value.
double LatitudeDegrees(const LATITUDE& latitude);
double LongitudeDegrees(const LONGITUDE& longitude);

}  // namespace jizdomat
