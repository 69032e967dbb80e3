#include "places/OfflineGazetteerBorders.h"

#include <numbers>
#include <algorithm>
#include <cmath>
#include <vector>

#include "places/OfflineGazetteerFile.h"

namespace jizdomat {

using namespace placesfile;

namespace {

std::uint32_t ColumnOf(double lon)
{
    const double column = std::floor((lon + 180.0) / kBandDegrees);
    return column < 0 ? 0 : column >= kColumnCount ? kColumnCount - 1 : static_cast<std::uint32_t>(column);
}

// Whether a piece of border (u16 latitude and longitude of its ends from the
// cell's south-west corner) crosses the path from a point to the cell's centre:
// north or south along the point's longitude to the centre's latitude, then east
// or west to the centre. Each leg counts the crossings of a ray from its far end
// beyond its near end, so that a country's border crossed an odd number of
// times turns the country on or off.
bool CrossesPathToCentre(const unsigned char* piece, double y, double x)
{
    constexpr double kCentre = kCellE5 / 2;
    const double y1 = U16(piece);
    const double x1 = U16(piece + 2);
    const double y2 = U16(piece + 4);
    const double x2 = U16(piece + 6);
    bool crosses = false;
    if ((x1 > x) != (x2 > x)) {  // the leg along the longitude
        const double yi = y1 + (x - x1) * (y2 - y1) / (x2 - x1);
        crosses ^= yi > std::min(y, kCentre) && yi <= std::max(y, kCentre);
    }
    if ((y1 > kCentre) != (y2 > kCentre)) {  // the leg along the centre's latitude
        const double xi = x1 + (kCentre - y1) * (x2 - x1) / (y2 - y1);
        crosses ^= xi > std::min(x, kCentre) && xi <= std::max(x, kCentre);
    }
    return crosses;
}

// The country of the piece of border nearest a point of its cell (1e-5
// degrees from the cell's south-west corner; a longitude unit is `cosLat` of a
// latitude unit on the ground).
std::array<char, 2> NearestBorderCountry(const unsigned char* pieces, std::uint32_t first, std::uint32_t last, double y,
                                         double x, double cosLat)
{
    std::array<char, 2> nearest = kNoCountry;
    double bestD2 = 0;
    for (std::uint32_t p = first; p < last; ++p) {
        const unsigned char* piece = pieces + kPieceSize * p;
        const double ay = U16(piece) - y;
        const double ax = (U16(piece + 2) - x) * cosLat;
        const double dy = U16(piece + 4) - double(U16(piece));
        const double dx = (U16(piece + 6) - double(U16(piece + 2))) * cosLat;
        const double length2 = dx * dx + dy * dy;
        // The point of the piece nearest the position, as a share of the way along it.
        const double t = length2 > 0 ? std::clamp(-(ax * dx + ay * dy) / length2, 0.0, 1.0) : 0.0;
        const double ny = ay + t * dy;
        const double nx = ax + t * dx;
        const double d2 = nx * nx + ny * ny;
        if (nearest == kNoCountry || d2 < bestD2) {
            bestD2 = d2;
            nearest = Country(piece + 8);
        }
    }
    return nearest;
}

}  // namespace

// The pieces of a record end where the next record's begin.
std::uint32_t OfflineBorders::PiecesEnd(std::uint32_t record) const
{
    return record + 1 < m_recordCount ? U32(m_records + kRecordSize * (record + 1) + 4) : m_pieceCount;
}

// The band's border records start at column 0 and go east, each with its
// pieces inside its cell and a country code on each.
bool OfflineBorders::CheckBand(std::uint32_t band) const
{
    const std::uint32_t begin = U32(m_bands + 4 * band);
    const std::uint32_t end = U32(m_bands + 4 * (band + 1));
    if (begin == end || U16(m_records + kRecordSize * begin) != 0)
        return false;
    std::uint32_t column = 0;
    for (std::uint32_t r = begin; r < end; ++r) {
        const unsigned char* record = m_records + kRecordSize * r;
        const std::uint32_t first = U32(record + 4);
        const std::uint32_t last = PiecesEnd(r);
        if ((r > begin && U16(record) <= column) || U16(record) >= kColumnCount ||
            !IsCountryCode(Country(record + 2)) || first > last || last > m_pieceCount)
            return false;
        column = U16(record);
        for (std::uint32_t p = first; p < last; ++p) {
            const unsigned char* piece = m_pieces + kPieceSize * p;
            for (int k = 0; k < 4; ++k)
                if (U16(piece + 2 * k) > kCellE5)
                    return false;
            if (!IsCountryCode(Country(piece + 8)) || Country(piece + 8) == kNoCountry)
                return false;
        }
    }
    return true;
}

// The country whose border holds a position: its cell's country, or, where
// borders cross the cell, the cell centre's country turned on and off by the
// borders between the position and the centre. kNoCountry at open sea.
std::array<char, 2> OfflineBorders::CountryAt(double lat, double lon) const
{
    const std::uint32_t band = BandOf(lat);
    const std::uint32_t column = ColumnOf(lon);
    const std::uint32_t begin = U32(m_bands + 4 * band);
    const std::uint32_t end = U32(m_bands + 4 * (band + 1));
    // The last record of the band that starts at or west of the column.
    const std::uint32_t r =
        FirstNotBefore(begin, end, [&](std::uint32_t i) { return U16(m_records + kRecordSize * i) <= column; }) - 1;
    const unsigned char* record = m_records + kRecordSize * r;
    const std::array<char, 2> centre = Country(record + 2);
    const std::uint32_t first = U32(record + 4);
    const std::uint32_t last = PiecesEnd(r);
    if (first == last)
        return centre;

    // The countries met on the way, each with whether it holds the position.
    struct Holding {
        std::array<char, 2> country;
        bool bHolds;
    };
    std::vector<Holding> met;
    if (centre != kNoCountry)
        met.push_back({centre, true});
    const double y = lat * kE5PerDegree - BandSouth(band);
    const double x = lon * kE5PerDegree - (std::int32_t(column) * kCellE5 + kWest);
    for (std::uint32_t p = first; p < last; ++p) {
        const unsigned char* piece = m_pieces + kPieceSize * p;
        if (!CrossesPathToCentre(piece, y, x))
            continue;
        const std::array<char, 2> country = Country(piece + 8);
        auto found = std::find_if(met.begin(), met.end(), [&](const Holding& h) { return h.country == country; });
        if (found == met.end())
            met.push_back({country, true});
        else
            found->bHolds = !found->bHolds;
    }
    // Where two maps' countries overlap, the first in the alphabet, as the file's maker chose.
    std::array<char, 2> holder = kNoCountry;
    for (const Holding& h : met)
        if (h.bHolds && (holder == kNoCountry || h.country < holder))
            holder = h.country;
    // Lakes, wide rivers and the sea are cut out of the maps' land, and two
    // countries' borders may leave a sliver between them: there the country
    // of the nearest border in the cell.
    return holder != kNoCountry
               ? holder
               : NearestBorderCountry(m_pieces, first, last, y, x, std::cos(lat * std::numbers::pi / 180));
}

}  // namespace jizdomat
