// Distances between a trip's position and a stored one, in metres, for the
// place cache and the named places.
#pragma once

namespace jizdomat {

// Metres on the sphere of the trip analysis (GpsDistance); positions a few
// centimetres apart, where its rounding gives no number, are 0 apart.
double DistanceMeters(double latA, double lonA, double latB, double lonB);

// A latitude and longitude range that holds every position within `meters`
// of the centre (a little more), so that a database index can narrow the search.
// A box across the antimeridian has dMinLon > dMaxLon: it holds the longitudes
// from dMinLon up to 180 and from -180 up to dMaxLon.
struct PositionBox {
    double dMinLat, dMaxLat, dMinLon, dMaxLon;
};
PositionBox BoxAround(double lat, double lon, double meters);

}  // namespace jizdomat
