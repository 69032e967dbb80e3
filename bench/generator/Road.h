// The road the generated car drives: a closed loop through Brno and its
// outskirts (city streets, suburban roads, the I/43 towards Kuřim and a stretch
// of the D1 motorway), drawn through real places and made curvy between them.
// The road is the same for every seed; only the drive along it varies.
#pragma once

#include <cstddef>
#include <vector>

namespace jizdomat::generator {

enum class RoadKind { City, Suburban, Country, Motorway };

double SpeedLimitKmh(RoadKind kind);

struct RoadPoint {
    double dLat = 0.0;
    double dLon = 0.0;
    double dCourse = 0.0;  // degrees clockwise from north
    RoadKind kind = RoadKind::City;
};

class Road {
public:
    Road();

    // The loop's length in metres.
    double Length() const { return m_vdDistance.back(); }

    // The place `distance` metres along the loop (any value; the loop repeats).
    RoadPoint At(double distance) const;

    // Where the stretch of road at `distance` ends (its next junction), and the
    // kind of the stretch after it.
    double NextJunction(double distance) const;
    RoadKind KindAt(double distance) const;

private:
    struct Vertex {
        double x, y;  // metres east and north of the town centre
        std::size_t nStretch;
    };
    std::size_t Locate(double wrapped) const;

    std::vector<Vertex> m_vVertices;
    std::vector<double> m_vdDistance;  // along the loop, per vertex; the last closes the loop
    std::vector<double> m_vdJunction;  // along the loop, where each stretch begins
    std::vector<RoadKind> m_vKind;     // per stretch
};

}  // namespace jizdomat::generator
