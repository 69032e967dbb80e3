// Distance between two fixes on a sphere (spherical law of cosines).
#pragma once

namespace jizdomat {

// Kilometres between A and B (decimal degrees). Points a few centimetres apart can
// give not-a-number (rounding puts the cosine above 1); callers count that as 0.
double GpsDistance(double latA, double lonA, double latB, double lonB);

}  // namespace jizdomat
