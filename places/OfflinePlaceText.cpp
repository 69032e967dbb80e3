#include "places/OfflinePlaceText.h"

#include <algorithm>
#include <cmath>

namespace jizdomat {

namespace {

// Sever, severovýchod, východ, … clockwise from the north, 45 degrees each.
constexpr const char* kCompassPoints[8] = {"S", "SV", "V", "JV", "J", "JZ", "Z", "SZ"};

}  // namespace

std::string OfflinePlaceText(const std::optional<GazetteerMatch>& match)
{
    if (!match)
        return "?";
    std::string text(match->name);
    if (match->bInside)
        return text;
    // Just outside a small place's circle rounds to 0 km, which would read as inside it.
    const long km = std::max(1L, std::lround(match->dDistanceKm));
    const int point = static_cast<int>(std::floor(match->dBearingDeg / 45.0 + 0.5)) % 8;
    return text + " (" + std::to_string(km) + " km " + kCompassPoints[point] + ")";
}

}  // namespace jizdomat
