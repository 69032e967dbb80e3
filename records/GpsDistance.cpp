/*
 * Measures great-circle distance from the sines and cosines each point computes at construction;
 * the overload taking plain degrees builds two points and passes them on.
 */
#include "records/GpsDistance.h"

#include <cmath>

namespace jizdomat {

namespace {

constexpr double kPi = 3.14159265359;
constexpr double kEarthRadiusKm = 6372.795;

double Radians(double degrees)
{
    return degrees * kPi / 180;
}

}  // namespace

GpsPoint::GpsPoint(double lat, double lon)
    : dLat(lat), dLon(lon), dCosLat(std::cos(Radians(lat))), dSinLat(std::sin(Radians(lat))),
      dCosLon(std::cos(Radians(lon))), dSinLon(std::sin(Radians(lon)))
{
}

double GpsDistance(const GpsPoint& a, const GpsPoint& b)
{
    // Equal positions skip acos, where a cosine rounded above 1 would give not-a-number instead of
    // 0.
    if (a.dLat == b.dLat && a.dLon == b.dLon)
        return 0.0;
    // Each product from left to right, the three terms added in this order.
    const double x = a.dCosLon * a.dCosLat * b.dCosLat * b.dCosLon + a.dSinLon * a.dCosLat * b.dCosLat * b.dSinLon +
                     b.dSinLat * a.dSinLat;
    // The angle is in radians, so one degree of arc gives about 111.2 km.
    return std::acos(x) * kEarthRadiusKm;
}

double GpsDistance(double latA, double lonA, double latB, double lonB)
{
    return GpsDistance(GpsPoint(latA, lonA), GpsPoint(latB, lonB));
}

}  // namespace jizdomat
