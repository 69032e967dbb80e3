#include "places/PlaceDistance.h"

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
    // A degree of longitude is shortest on the box's edge nearer the pole; where
    // the box reaches the pole (and beyond it, where positions lie on the other
    // side of it) every longitude counts.
    const double poleward = std::abs(lat) + dLat;
    const double cosLat = poleward < 90 ? std::cos(poleward * 3.14159265359 / 180) : 0.0;
    const double dLon = cosLat > 1e-6 ? dLat / cosLat : 360.0;
    if (dLon >= 180)
        return {lat - dLat, lat + dLat, -180.0, 180.0};
    // Across the antimeridian the range goes on from the other end.
    const auto wrap = [](double l) { return l < -180 ? l + 360 : l > 180 ? l - 360 : l; };
    return {lat - dLat, lat + dLat, wrap(lon - dLon), wrap(lon + dLon)};
}

}  // namespace jizdomat
