// The layout of the offline places file that gazetteer/make_gazetteer.py
// writes (all numbers little-endian), and the readers of its numbers, which
// may lie at any byte.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace jizdomat::placesfile {

constexpr char kMagic[8] = {'J', 'M', 'P', 'L', 'A', 'C', 'E', 'S'};
constexpr std::uint32_t kVersion = 2;
constexpr std::size_t kHeaderSize = 32;
constexpr std::uint32_t kBandCount = 720;  // a quarter of a degree of latitude each
constexpr std::uint64_t kIndexSize = 4ull * (kBandCount + 1);
constexpr double kBandDegrees = 180.0 / kBandCount;
constexpr std::size_t kPlaceSize = 16;
constexpr std::size_t kRecordSize = 8;
constexpr std::size_t kPieceSize = 10;
constexpr std::int32_t kE5PerDegree = 100000;
constexpr std::int32_t kCellE5 = 25000;  // a band's height, and a border cell's width
constexpr std::uint32_t kColumnCount = 1440;
constexpr std::int32_t kWest = -180 * kE5PerDegree;
constexpr std::int32_t kEast = 180 * kE5PerDegree;
constexpr std::array<char, 2> kNoCountry = {'?', '?'};

inline std::uint16_t U16(const unsigned char* p)
{
    std::uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline std::uint32_t U32(const unsigned char* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline std::int32_t I32(const unsigned char* p)
{
    std::int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline std::array<char, 2> Country(const unsigned char* p)
{
    return {static_cast<char>(p[0]), static_cast<char>(p[1])};
}

// Two capital letters, or "??" for none.
inline bool IsCountryCode(std::array<char, 2> cc)
{
    auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
    return (upper(cc[0]) && upper(cc[1])) || cc == kNoCountry;
}

inline std::uint32_t BandOf(double lat)
{
    const double band = std::floor((lat + 90.0) / kBandDegrees);
    return band < 0 ? 0 : band >= kBandCount ? kBandCount - 1 : static_cast<std::uint32_t>(band);
}

// The latitude of a band's southern edge in 1e-5 degrees.
inline std::int32_t BandSouth(std::uint32_t band)
{
    return std::int32_t(band) * kCellE5 - 90 * kE5PerDegree;
}

// The first of [lo, hi) for which `before` is false; it holds for a prefix.
template <typename Before>
std::uint32_t FirstNotBefore(std::uint32_t lo, std::uint32_t hi, Before before)
{
    while (lo < hi) {
        const std::uint32_t mid = lo + (hi - lo) / 2;
        if (before(mid))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

}  // namespace jizdomat::placesfile
