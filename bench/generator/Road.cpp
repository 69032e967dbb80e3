/*
 * Builds a closed polyline once, in the constructor, and then answers questions about it by
 * distance in metres. The constructor projects the places of kLoop onto a flat metre grid, bends
 * each stretch sideways with a sine wave, and adds up the distance at every vertex and junction.
 * The lookups reduce any distance to one lap and binary-search those ascending tables. Nothing
 * changes after construction.
 */
#include "Road.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace jizdomat::generator {
namespace {

constexpr double kOriginLat = 49.19;
constexpr double kOriginLon = 16.61;
constexpr double kMetresPerDegreeLat = 111200.0;
// A degree of longitude shrinks with the cosine of the latitude, here to about 72.75 km. One fixed
// value serves the whole loop, and At divides by the same factors the constructor multiplied by,
// so places come back where they were put.
const double kMetresPerDegreeLon = 111320.0 * std::cos(kOriginLat * std::numbers::pi / 180.0);

struct Place {
    double dLat, dLon;
    RoadKind kind;  // of the stretch that leaves this place
};

// Approximate positions of real places; the loop runs through them in order.
const Place kLoop[] = {
    {49.1906, 16.6126, RoadKind::City},      // main station
    {49.1987, 16.6085, RoadKind::City},      // Moravské náměstí
    {49.2150, 16.5990, RoadKind::City},      // Královo Pole
    {49.2470, 16.5820, RoadKind::Suburban},  // Řečkovice
    {49.2800, 16.5620, RoadKind::Country},   // Česká
    {49.2980, 16.5330, RoadKind::Country},   // Kuřim
    {49.2530, 16.5070, RoadKind::Suburban},  // Rozdrojovice
    {49.2240, 16.5240, RoadKind::City},      // Bystrc
    {49.1960, 16.5380, RoadKind::Suburban},  // Kohoutovice
    {49.1760, 16.5300, RoadKind::Suburban},  // Bosonohy
    {49.1630, 16.5460, RoadKind::Motorway},  // D1 exit Brno-západ
    {49.1470, 16.6300, RoadKind::Motorway},  // D1 exit Brno-jih
    {49.1550, 16.7000, RoadKind::Suburban},  // D1 exit Brno-Slatina
    {49.1750, 16.6950, RoadKind::City},      // Slatina
    {49.2070, 16.6900, RoadKind::City},      // Líšeň
    {49.2010, 16.6450, RoadKind::City},      // Židenice
    {49.1900, 16.6200, RoadKind::City},      // Zvonařka
};

// How far the road swings sideways between two places.
double Swing(RoadKind kind)
{
    switch (kind) {
    case RoadKind::City:
        return 35.0;
    case RoadKind::Suburban:
        return 90.0;
    case RoadKind::Country:
        return 160.0;
    case RoadKind::Motorway:
        return 120.0;
    }
    // Reached only by a value outside the enumeration; no swing leaves the stretch straight.
    return 0.0;
}

}  // namespace

double SpeedLimitKmh(RoadKind kind)
{
    switch (kind) {
    case RoadKind::City:
        return 50.0;
    case RoadKind::Suburban:
        return 70.0;
    case RoadKind::Country:
        return 90.0;
    case RoadKind::Motorway:
        return 130.0;
    }
    return 50.0;
}

Road::Road()
{
    constexpr double kStep = 25.0;  // metres between vertices
    const std::size_t count = std::size(kLoop);
    for (std::size_t i = 0; i < count; ++i) {
        const Place& a = kLoop[i];
        // The modulo pairs the last place with the first, which closes the loop.
        const Place& b = kLoop[(i + 1) % count];
        const double ax = (a.dLon - kOriginLon) * kMetresPerDegreeLon;
        const double ay = (a.dLat - kOriginLat) * kMetresPerDegreeLat;
        const double bx = (b.dLon - kOriginLon) * kMetresPerDegreeLon;
        const double by = (b.dLat - kOriginLat) * kMetresPerDegreeLat;
        const double length = std::hypot(bx - ax, by - ay);
        // (nx, ny) is the unit vector to the left of travel: heading east, (1, 0), gives (0, 1),
        // north. Neighbouring places must differ, or `length` is zero.
        const double nx = -(by - ay) / length;
        const double ny = (bx - ax) / length;
        // A whole number of half waves makes the sine zero at both ends, so the bent road still
        // passes through the places. Motorways get one wide arc, other stretches 2 to 5 half
        // waves; i = 1 gives 2 + 7 % 4 = 5.
        const int halfWaves = a.kind == RoadKind::Motorway ? 1 : 2 + static_cast<int>(i * 7 % 4);
        // An eighth of the length caps the swing on short stretches: a 200 m city stretch swings
        // 25 m, not 35.
        const double swing = std::min(Swing(a.kind), length / 8.0) * (i % 2 ? 1.0 : -1.0);
        const int pieces = std::max(2, static_cast<int>(length / kStep));
        m_vKind.push_back(a.kind);
        // `t` stays below 1, because the next stretch adds the shared place as its own first
        // vertex. A 1010 m stretch gets 40 pieces of 25.25 m along the straight line.
        for (int k = 0; k < pieces; ++k) {
            const double t = static_cast<double>(k) / pieces;
            const double off = swing * std::sin(std::numbers::pi * halfWaves * t);
            m_vVertices.push_back({ax + t * (bx - ax) + off * nx, ay + t * (by - ay) + off * ny, i});
        }
    }
    m_vVertices.push_back(m_vVertices.front());  // closes the loop
    // The copied vertex says stretch 0, but here it marks the end of the last one.
    m_vVertices.back().nStretch = count - 1;

    m_vdDistance.push_back(0.0);
    m_vdJunction.push_back(0.0);
    for (std::size_t v = 1; v < m_vVertices.size(); ++v) {
        const Vertex& p = m_vVertices[v - 1];
        const Vertex& q = m_vVertices[v];
        m_vdDistance.push_back(m_vdDistance.back() + std::hypot(q.x - p.x, q.y - p.y));
        // The closing vertex is left out; NextJunction uses Length() for the end of the lap.
        if (v + 1 < m_vVertices.size() && q.nStretch != p.nStretch)
            m_vdJunction.push_back(m_vdDistance.back());
    }
}

std::size_t Road::Locate(double wrapped) const
{
    // Finds the segment that holds `wrapped`; a distance exactly on a vertex belongs to the
    // segment starting there. With distances 0, 25, 50, the value 25 gives 1. The clamp keeps v +
    // 1 a valid vertex even when `wrapped` equals the full length.
    const auto it = std::upper_bound(m_vdDistance.begin(), m_vdDistance.end(), wrapped);
    const std::size_t v = static_cast<std::size_t>(it - m_vdDistance.begin());
    return std::clamp<std::size_t>(v, 1, m_vdDistance.size() - 1) - 1;
}

RoadPoint Road::At(double distance) const
{
    // floor also brings negative distances into the lap: on a 1000 m loop, -30 becomes 970.
    const double wrapped = distance - std::floor(distance / Length()) * Length();
    const std::size_t v = Locate(wrapped);
    const Vertex& p = m_vVertices[v];
    const Vertex& q = m_vVertices[v + 1];
    const double span = m_vdDistance[v + 1] - m_vdDistance[v];
    const double t = span > 0.0 ? (wrapped - m_vdDistance[v]) / span : 0.0;
    RoadPoint point;
    point.dLat = kOriginLat + (p.y + t * (q.y - p.y)) / kMetresPerDegreeLat;
    point.dLon = kOriginLon + (p.x + t * (q.x - p.x)) / kMetresPerDegreeLon;
    // With east as the first argument, atan2 measures clockwise from north: due east is 90, due
    // west -90, which becomes 270.
    const double course = std::atan2(q.x - p.x, q.y - p.y) * 180.0 / std::numbers::pi;
    point.dCourse = course < 0.0 ? course + 360.0 : course;
    point.kind = m_vKind[p.nStretch];
    return point;
}

double Road::NextJunction(double distance) const
{
    const double lap = std::floor(distance / Length()) * Length();
    const double wrapped = distance - lap;
    // upper_bound passes over a junction equal to `wrapped`, so a car standing on one is given the
    // next. The result keeps the laps already driven: on a 1000 m loop with its last junction at
    // 900, 2950 gives 3000.
    const auto it = std::upper_bound(m_vdJunction.begin(), m_vdJunction.end(), wrapped);
    return lap + (it == m_vdJunction.end() ? Length() : *it);
}

RoadKind Road::KindAt(double distance) const
{
    return At(distance).kind;
}

}  // namespace jizdomat::generator
