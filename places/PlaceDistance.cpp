#include "places/PlaceDistance.h"

#include <algorithm>
#include <cmath>

#include "records/GpsDistance.h"

namespace jizdomat {

namespace {

// Metres per degree of latitude on GpsDistance's sphere (radius 6372.795 km),
// taken a percent short so that the box is never too small.
constexpr double kMetresPerDegree = 6372795.0 * 3.14159265359 / 180 * 0.99;

}  // namespace

double DistanceMeters(double latA, double lonA, double latB, double lonB)
{
    const double km = GpsDistance(latA, lonA, latB, lonB);
    return std::isnan(km) ? 0.0 : km * 1000.0;
}

PositionBox BoxAround(double lat, double lon, double meters)
{
    const double dLat = meters / kMetresPerDegree;
    const double cosLat = std::cos(lat * 3.14159265359 / 180);
    // Near a pole a degree of longitude shrinks to nothing: every longitude counts.
    const double dLon = cosLat > 1e-6 ? dLat / cosLat : 360.0;
    return {lat - dLat, lat + dLat, std::max(lon - dLon, -180.0), std::min(lon + dLon, 180.0)};
}

}  // namespace jizdomat
