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

double GpsDistance(double latA, double lonA, double latB, double lonB)
{
    if (latA == latB && lonA == lonB)
        return 0.0;
    const double phiA = Radians(latA), lambdaA = Radians(lonA);
    const double phiB = Radians(latB), lambdaB = Radians(lonB);
    const double x = std::cos(lambdaA) * std::cos(phiA) * std::cos(phiB) * std::cos(lambdaB) +
                     std::sin(lambdaA) * std::cos(phiA) * std::cos(phiB) * std::sin(lambdaB) +
                     std::sin(phiB) * std::sin(phiA);
    return std::acos(x) * kEarthRadiusKm;
}

}  // namespace jizdomat
