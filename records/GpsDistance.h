// Distance between two fixes on a sphere (spherical law of cosines).
#pragma once

namespace jizdomat {

// A position with the cosines and sines of its angles, worked out once: the
// analysis measures each fix against the one before and the one after it.
struct GpsPoint {
    GpsPoint() = default;
    GpsPoint(double lat, double lon);

    double dLat = 0.0;  // decimal degrees
    double dLon = 0.0;
    double dCosLat = 1.0, dSinLat = 0.0;
    double dCosLon = 1.0, dSinLon = 0.0;
};

// Kilometres between A and B (decimal degrees). Points a few centimetres apart can
// give not-a-number (rounding puts the cosine above 1); callers count that as 0.
double GpsDistance(double latA, double lonA, double latB, double lonB);
double GpsDistance(const GpsPoint& a, const GpsPoint& b);

}  // namespace jizdomat
