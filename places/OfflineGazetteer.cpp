#include "places/OfflineGazetteer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "places/PlaceDistance.h"
#include "systemcalls/FileHandle.h"

namespace jizdomat {

namespace {

constexpr char kMagic[8] = {'J', 'M', 'P', 'L', 'A', 'C', 'E', 'S'};
constexpr std::uint32_t kVersion = 1;
constexpr std::size_t kHeaderSize = 24;
constexpr std::uint32_t kBandCount = 720;  // a quarter of a degree of latitude each
constexpr double kBandDegrees = 180.0 / kBandCount;
constexpr std::size_t kPlaceSize = 16;
constexpr std::int32_t kE5PerDegree = 100000;
constexpr double kKmPerDegree = 111.195;  // on the sphere of 6371 km
constexpr double kPi = 3.14159265358979323846;

const HRESULT kDamaged = HResultFromError(ERROR_FILE_CORRUPT);

std::uint32_t U32(const unsigned char* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

std::int32_t I32(const unsigned char* p)
{
    std::int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

struct Place {
    std::int32_t lat;
    std::int32_t lon;
    std::uint32_t name;
    std::uint16_t radius;
    char country[2];
};

Place PlaceEntry(const unsigned char* places, std::uint32_t i)
{
    const unsigned char* p = places + std::size_t(i) * kPlaceSize;
    Place place;
    place.lat = I32(p);
    place.lon = I32(p + 4);
    place.name = U32(p + 8);
    std::memcpy(&place.radius, p + 12, sizeof place.radius);
    std::memcpy(place.country, p + 14, 2);
    return place;
}

std::uint32_t BandOf(double lat)
{
    const double band = std::floor((lat + 90.0) / kBandDegrees);
    return band < 0 ? 0 : band >= kBandCount ? kBandCount - 1 : static_cast<std::uint32_t>(band);
}

// Well-formed UTF-8 without control characters: the name goes into cells, CSV and JSON as it is.
bool IsCleanUtf8(const unsigned char* s, std::size_t n)
{
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        std::size_t follow = 0;
        std::uint32_t min = 0;
        if (c < 0x20 || c == 0x7F)
            return false;
        if (c < 0x80) {
            ++i;
            continue;
        }
        if ((c & 0xE0) == 0xC0)
            follow = 1, min = 0x80;
        else if ((c & 0xF0) == 0xE0)
            follow = 2, min = 0x800;
        else if ((c & 0xF8) == 0xF0)
            follow = 3, min = 0x10000;
        else
            return false;
        if (n - i <= follow)
            return false;
        std::uint32_t code = c & (0x3F >> follow);
        for (std::size_t k = 1; k <= follow; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (s[i + k] & 0x3F);
        }
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += follow + 1;
    }
    return true;
}

// The names are one length byte and the bytes each, one after the other, to
// the end: each is checked once, and `starts` marks where one begins.
bool CheckNames(const unsigned char* names, std::uint32_t size, std::vector<bool>& starts)
{
    starts.assign(size, false);
    std::uint32_t at = 0;
    while (at < size) {
        const std::uint32_t length = names[at];
        if (length == 0 || size - at - 1 < length || !IsCleanUtf8(names + at + 1, length))
            return false;
        starts[at] = true;
        at += 1 + length;
    }
    return true;
}

bool IsCountryCode(const char cc[2])
{
    auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
    return (upper(cc[0]) && upper(cc[1])) || (cc[0] == '?' && cc[1] == '?');
}

// Longitude difference folded into -180..180 degrees, so that places across
// the antimeridian are as near as they are.
double LonDifference(double a, double b)
{
    double d = a - b;
    if (d > 180)
        d -= 360;
    else if (d < -180)
        d += 360;
    return d;
}

double BearingDegrees(double fromLat, double fromLon, double toLat, double toLon)
{
    const double f1 = fromLat * kPi / 180;
    const double f2 = toLat * kPi / 180;
    const double dl = LonDifference(toLon, fromLon) * kPi / 180;
    const double y = std::sin(dl) * std::cos(f2);
    const double x = std::cos(f1) * std::sin(f2) - std::sin(f1) * std::cos(f2) * std::cos(dl);
    const double deg = std::atan2(y, x) * 180 / kPi;
    return deg < 0 ? deg + 360 : deg;
}

}  // namespace

OfflineGazetteer::~OfflineGazetteer()
{
    Close();
}

void OfflineGazetteer::Close()
{
    if (m_map != nullptr)
        ::munmap(m_map, m_mapSize);
    m_map = nullptr;
    m_mapSize = 0;
    m_bands = m_places = m_names = nullptr;
    m_placeCount = 0;
}

HRESULT OfflineGazetteer::Open(const std::string& path)
{
    Close();
    const FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!file.IsOpen())
        return HResultFromError(errno);
    struct stat info { };
    if (::fstat(file.Get(), &info) != 0)
        return HResultFromError(errno);
    if (!S_ISREG(info.st_mode) || info.st_size < static_cast<off_t>(kHeaderSize))
        return kDamaged;
    const auto size = static_cast<std::size_t>(info.st_size);
    // Open checks every page, so they are all read in at once rather than one fault at a time.
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, file.Get(), 0);
    if (map == MAP_FAILED)
        return HResultFromError(errno);
    const HRESULT hr = OpenBytes(map, size);
    if (Failed(hr)) {
        ::munmap(map, size);
        return hr;
    }
    m_map = map;
    m_mapSize = size;
    return S_OK;
}

HRESULT OfflineGazetteer::OpenBytes(const void* data, std::size_t size)
{
    Close();
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (size < kHeaderSize || std::memcmp(bytes, kMagic, sizeof kMagic) != 0 || U32(bytes + 8) != kVersion ||
        U32(bytes + 16) != kBandCount)
        return kDamaged;
    const std::uint32_t placeCount = U32(bytes + 12);
    const std::uint32_t nameBytes = U32(bytes + 20);
    const std::uint64_t bandsSize = 4ull * (kBandCount + 1);
    if (kHeaderSize + bandsSize + std::uint64_t(kPlaceSize) * placeCount + nameBytes != size)
        return kDamaged;
    const unsigned char* bands = bytes + kHeaderSize;
    const unsigned char* places = bands + bandsSize;
    const unsigned char* names = places + std::size_t(kPlaceSize) * placeCount;

    // Every band's places lie in the band and go west to east; every name is
    // whole inside the names: the lookups rely on both and check neither.
    std::vector<bool> nameStarts;
    if (U32(bands) != 0 || U32(bands + 4 * kBandCount) != placeCount || !CheckNames(names, nameBytes, nameStarts))
        return kDamaged;
    for (std::uint32_t band = 0; band < kBandCount; ++band) {
        const std::uint32_t begin = U32(bands + 4 * band);
        const std::uint32_t end = U32(bands + 4 * (band + 1));
        if (end < begin || end > placeCount)
            return kDamaged;
        std::int32_t west = -180 * kE5PerDegree;
        // The band's latitudes; the last band holds the pole too.
        const std::int32_t south = std::int32_t(band * kBandDegrees * kE5PerDegree) - 90 * kE5PerDegree;
        const std::int32_t north =
            band + 1 == kBandCount ? 90 * kE5PerDegree + 1 : south + std::int32_t(kBandDegrees * kE5PerDegree);
        for (std::uint32_t i = begin; i < end; ++i) {
            const Place p = PlaceEntry(places, i);
            if (p.lat < south || p.lat >= north || p.lon < west || p.lon > 180 * kE5PerDegree || p.name >= nameBytes ||
                !nameStarts[p.name] || !IsCountryCode(p.country))
                return kDamaged;
            west = p.lon;
        }
    }
    m_bands = bands;
    m_places = places;
    m_names = names;
    m_placeCount = placeCount;
    return S_OK;
}

std::optional<GazetteerMatch> OfflineGazetteer::PlaceAt(double lat, double lon) const
{
    if (!IsOpen() || !(std::abs(lat) <= 90) || !(std::abs(lon) <= 180))
        return std::nullopt;
    const double reachDeg = kGazetteerReachKm / kKmPerDegree;
    const double cosLat = std::cos(lat * kPi / 180);
    // Near a pole the reach spans every longitude.
    const double lonReachDeg = cosLat * 180 > reachDeg ? reachDeg / cosLat : 360;
    // Distances in the plane of the position, from whole 1e-5 degrees: the
    // places are compared by a multiplication each, no division.
    const double kmPerLatE5 = kKmPerDegree / kE5PerDegree;
    const double kmPerLonE5 = kmPerLatE5 * cosLat;
    const double latE5 = lat * kE5PerDegree;
    const double lonE5 = lon * kE5PerDegree;

    // The best so far: a place whose circle holds the position, the smallest;
    // else the one whose circle is nearest.
    bool bestInside = false;
    double bestKey = 0;
    std::int64_t best = -1;
    auto consider = [&](std::uint32_t i) {
        const unsigned char* entry = m_places + std::size_t(i) * kPlaceSize;
        const double dy = (I32(entry) - latE5) * kmPerLatE5;
        if (std::abs(dy) > kGazetteerReachKm)
            return;
        double dLonE5 = I32(entry + 4) - lonE5;
        if (dLonE5 > 180 * kE5PerDegree)  // across the antimeridian
            dLonE5 -= 360 * kE5PerDegree;
        else if (dLonE5 < -180 * kE5PerDegree)
            dLonE5 += 360 * kE5PerDegree;
        const double dx = dLonE5 * kmPerLonE5;
        const double d2 = dx * dx + dy * dy;
        if (d2 > kGazetteerReachKm * kGazetteerReachKm)
            return;
        std::uint16_t radiusM;
        std::memcpy(&radiusM, entry + 12, sizeof radiusM);
        const double radiusKm = radiusM / 1000.0;
        if (d2 <= radiusKm * radiusKm) {
            if (!bestInside || radiusKm < bestKey) {
                bestInside = true;
                bestKey = radiusKm;
                best = i;
            }
        } else if (!bestInside) {
            const double edge = std::sqrt(d2) - radiusKm;
            if (best < 0 || edge < bestKey) {
                bestKey = edge;
                best = i;
            }
        }
    };
    // The places of a band from longitude `west` to `east` (1e-5 degrees, west <= east).
    auto scan = [&](std::uint32_t band, std::int32_t west, std::int32_t east) {
        std::uint32_t lo = U32(m_bands + 4 * band);
        std::uint32_t hi = U32(m_bands + 4 * (band + 1));
        while (lo < hi) {  // the first place at or east of `west`
            const std::uint32_t mid = lo + (hi - lo) / 2;
            if (I32(m_places + std::size_t(mid) * kPlaceSize + 4) < west)
                lo = mid + 1;
            else
                hi = mid;
        }
        const std::uint32_t end = U32(m_bands + 4 * (band + 1));
        for (std::uint32_t i = lo; i < end && I32(m_places + std::size_t(i) * kPlaceSize + 4) <= east; ++i)
            consider(i);
    };
    constexpr std::int32_t kWest = -180 * kE5PerDegree;
    constexpr std::int32_t kEast = 180 * kE5PerDegree;
    const auto west = static_cast<std::int64_t>(std::floor((lon - lonReachDeg) * kE5PerDegree));
    const auto east = static_cast<std::int64_t>(std::ceil((lon + lonReachDeg) * kE5PerDegree));
    for (std::uint32_t band = BandOf(lat - reachDeg); band <= BandOf(lat + reachDeg); ++band) {
        if (lonReachDeg >= 180) {
            scan(band, kWest, kEast);
        } else if (west < kWest) {  // across the antimeridian
            scan(band, static_cast<std::int32_t>(west + 360 * kE5PerDegree), kEast);
            scan(band, kWest, static_cast<std::int32_t>(east));
        } else if (east > kEast) {
            scan(band, static_cast<std::int32_t>(west), kEast);
            scan(band, kWest, static_cast<std::int32_t>(east - 360 * kE5PerDegree));
        } else {
            scan(band, static_cast<std::int32_t>(west), static_cast<std::int32_t>(east));
        }
    }
    if (best < 0)
        return std::nullopt;

    const Place p = PlaceEntry(m_places, static_cast<std::uint32_t>(best));
    const double placeLat = double(p.lat) / kE5PerDegree;
    const double placeLon = double(p.lon) / kE5PerDegree;
    GazetteerMatch match;
    match.name = std::string_view(reinterpret_cast<const char*>(m_names + p.name + 1), m_names[p.name]);
    std::memcpy(match.countryCode, p.country, 2);
    match.bInside = bestInside;
    match.dDistanceKm = DistanceMeters(placeLat, placeLon, lat, lon) / 1000.0;
    match.dBearingDeg = BearingDegrees(placeLat, placeLon, lat, lon);
    if (!bestInside && match.dDistanceKm > kGazetteerReachKm)
        return std::nullopt;  // only the flat measure near a pole brought it in
    return match;
}

std::string DescribeGazetteerStatus(HRESULT status)
{
    if (status == kDamaged)
        return "not a whole places file of this program";
    if (status == HResultFromError(ENOENT))
        return "no such file";
    if (status == HResultFromError(EACCES))
        return "permission denied";
    char text[32];
    std::snprintf(text, sizeof text, "error 0x%08X", static_cast<unsigned>(status));
    return text;
}

}  // namespace jizdomat
