#include "places/OfflineGazetteer.h"

#include <numbers>
#include <fcntl.h>
#include <glib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "places/PlaceDistance.h"
#include "systemcalls/FileHandle.h"

namespace jizdomat {

using namespace placesfile;

namespace {

constexpr double kKmPerDegree = 111.195;  // on the sphere of 6371 km

const HRESULT kDamaged = HResultFromError(ERROR_FILE_CORRUPT);

// A place entry: i32 latitude, i32 longitude (1e-5 degrees), u32 name offset,
// u16 radius in metres, 2 bytes country.
const unsigned char* PlaceEntry(const unsigned char* places, std::uint32_t i)
{
    return places + std::size_t(i) * kPlaceSize;
}

std::int32_t PlaceLat(const unsigned char* entry)
{
    return I32(entry);
}

std::int32_t PlaceLon(const unsigned char* entry)
{
    return I32(entry + 4);
}

std::uint32_t PlaceName(const unsigned char* entry)
{
    return U32(entry + 8);
}

double PlaceRadiusKm(const unsigned char* entry)
{
    return U16(entry + 12) / 1000.0;
}

std::array<char, 2> PlaceCountry(const unsigned char* entry)
{
    return Country(entry + 14);
}

// The sizes the header declares.
struct Layout {
    std::uint32_t placeCount = 0;
    std::uint32_t nameBytes = 0;
    std::uint32_t recordCount = 0;
    std::uint32_t pieceCount = 0;

    std::uint64_t Places() const { return kHeaderSize + kIndexSize; }
    std::uint64_t Names() const { return Places() + std::uint64_t(kPlaceSize) * placeCount; }
    std::uint64_t BorderBands() const { return Names() + nameBytes; }
    std::uint64_t Records() const { return BorderBands() + kIndexSize; }
    std::uint64_t Pieces() const { return Records() + std::uint64_t(kRecordSize) * recordCount; }
    std::uint64_t End() const { return Pieces() + std::uint64_t(kPieceSize) * pieceCount; }
};

// The header of this version, whose sections add up to the file's size.
bool ReadHeader(const unsigned char* header, std::uint64_t fileSize, Layout& layout)
{
    if (std::memcmp(header, kMagic, sizeof kMagic) != 0 || U32(header + 8) != kVersion ||
        U32(header + 16) != kBandCount)
        return false;
    layout.placeCount = U32(header + 12);
    layout.nameBytes = U32(header + 20);
    layout.recordCount = U32(header + 24);
    layout.pieceCount = U32(header + 28);
    return layout.End() == fileSize;
}

// An index of bands: from 0, never falling, to the count of what it indexes.
bool IsIndex(const unsigned char* index, std::uint32_t count)
{
    if (U32(index) != 0 || U32(index + 4 * kBandCount) != count)
        return false;
    for (std::uint32_t band = 0; band < kBandCount; ++band)
        if (U32(index + 4 * (band + 1)) < U32(index + 4 * band))
            return false;
    return true;
}

// A name is one length byte and that many bytes of well-formed UTF-8 without
// control characters: it goes into cells, CSV and JSON as it is.
bool IsCleanName(const unsigned char* names, std::uint32_t nameBytes, std::uint32_t at)
{
    if (at >= nameBytes || names[at] == 0 || nameBytes - at - 1 < names[at])
        return false;
    const auto* text = reinterpret_cast<const gchar*>(names + at + 1);
    const std::size_t length = names[at];
    return g_utf8_validate_len(text, length, nullptr) &&
           std::none_of(text, text + length, [](gchar c) { return (c >= 0 && c < 0x20) || c == 0x7F; });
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
    const double f1 = fromLat * std::numbers::pi / 180;
    const double f2 = toLat * std::numbers::pi / 180;
    const double dl = LonDifference(toLon, fromLon) * std::numbers::pi / 180;
    const double y = std::sin(dl) * std::cos(f2);
    const double x = std::cos(f1) * std::sin(f2) - std::sin(f1) * std::cos(f2) * std::cos(dl);
    const double deg = std::atan2(y, x) * 180 / std::numbers::pi;
    return deg < 0 ? deg + 360 : deg;
}

// The ground within kGazetteerReachKm of a position: its latitude bands, and in
// each the longitudes from west to east in 1e-5 degrees, as one range, or two
// across the antimeridian; near a pole the reach spans every longitude.
struct Reach {
    std::uint32_t firstBand = 0;
    std::uint32_t lastBand = 0;
    std::int32_t ranges[2][2] = {};
    int rangeCount = 0;
    double cosLat = 1;

    Reach(double lat, double lon)
    {
        const double reachDeg = kGazetteerReachKm / kKmPerDegree;
        cosLat = std::cos(lat * std::numbers::pi / 180);
        firstBand = BandOf(lat - reachDeg);
        lastBand = BandOf(lat + reachDeg);
        if (cosLat * 180 <= reachDeg) {
            Add(kWest, kEast);
            return;
        }
        const double lonReachDeg = reachDeg / cosLat;
        const auto west = static_cast<std::int64_t>(std::floor((lon - lonReachDeg) * kE5PerDegree));
        const auto east = static_cast<std::int64_t>(std::ceil((lon + lonReachDeg) * kE5PerDegree));
        if (west < kWest) {
            Add(west + 360 * kE5PerDegree, kEast);
            Add(kWest, east);
        } else if (east > kEast) {
            Add(west, kEast);
            Add(kWest, east - 360 * kE5PerDegree);
        } else {
            Add(west, east);
        }
    }

    void Add(std::int64_t west, std::int64_t east)
    {
        ranges[rangeCount][0] = static_cast<std::int32_t>(west);
        ranges[rangeCount][1] = static_cast<std::int32_t>(east);
        ++rangeCount;
    }
};

// The places of the bands within reach, each band's from its western to its
// eastern longitude: `visit` gets each place's index.
template <typename Visit>
void VisitPlacesWithin(const unsigned char* bands, const unsigned char* places, const Reach& reach, Visit visit)
{
    for (std::uint32_t band = reach.firstBand; band <= reach.lastBand; ++band) {
        const std::uint32_t begin = U32(bands + 4 * band);
        const std::uint32_t end = U32(bands + 4 * (band + 1));
        for (int r = 0; r < reach.rangeCount; ++r) {
            const std::int32_t west = reach.ranges[r][0];
            const std::int32_t east = reach.ranges[r][1];
            const std::uint32_t first =
                FirstNotBefore(begin, end, [&](std::uint32_t i) { return PlaceLon(PlaceEntry(places, i)) < west; });
            for (std::uint32_t i = first; i < end && PlaceLon(PlaceEntry(places, i)) <= east; ++i)
                visit(i);
        }
    }
}

// The scoring: a place whose circle holds the position, the smallest; else the
// one whose circle is nearest. Distances in the plane of the position, from
// whole 1e-5 degrees: the places are compared by a multiplication each, no division.
class NearestPlace {
public:
    NearestPlace(double lat, double lon, double cosLat)
        : m_latE5(lat * kE5PerDegree), m_lonE5(lon * kE5PerDegree), m_kmPerLonE5(kKmPerLatE5 * cosLat)
    {
    }

    void Consider(const unsigned char* entry, std::uint32_t i)
    {
        const double dy = (PlaceLat(entry) - m_latE5) * kKmPerLatE5;
        if (std::abs(dy) > kGazetteerReachKm)
            return;
        double dLonE5 = PlaceLon(entry) - m_lonE5;
        if (dLonE5 > 180 * kE5PerDegree)  // across the antimeridian
            dLonE5 -= 360 * kE5PerDegree;
        else if (dLonE5 < -180 * kE5PerDegree)
            dLonE5 += 360 * kE5PerDegree;
        const double dx = dLonE5 * m_kmPerLonE5;
        const double d2 = dx * dx + dy * dy;
        if (d2 > kGazetteerReachKm * kGazetteerReachKm)
            return;
        const double radiusKm = PlaceRadiusKm(entry);
        if (d2 <= radiusKm * radiusKm) {
            if (!m_bInside || radiusKm < m_key) {
                m_bInside = true;
                m_key = radiusKm;
                m_best = i;
            }
        } else if (!m_bInside) {
            const double edge = std::sqrt(d2) - radiusKm;
            if (m_best < 0 || edge < m_key) {
                m_key = edge;
                m_best = i;
            }
        }
    }

    bool Found() const { return m_best >= 0; }
    std::uint32_t Best() const { return static_cast<std::uint32_t>(m_best); }
    bool Inside() const { return m_bInside; }

private:
    static constexpr double kKmPerLatE5 = kKmPerDegree / kE5PerDegree;
    double m_latE5;
    double m_lonE5;
    double m_kmPerLonE5;
    bool m_bInside = false;
    double m_key = 0;  // the radius of the circle that holds it, or the distance to the nearest circle
    std::int64_t m_best = -1;
};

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
    m_placeBands = m_places = m_names = nullptr;
    m_nameBytes = 0;
    m_borders = OfflineBorders();
    m_bandChecked.fill(false);
    m_bDamaged = false;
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
    // Mapped without reading it in: a file of any size costs the pages of its
    // header and indexes, which Attach checks, and the bands lookups touch.
    const auto size = static_cast<std::size_t>(info.st_size);
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file.Get(), 0);
    if (map == MAP_FAILED)
        return HResultFromError(errno);
    const HRESULT hr = Attach(static_cast<const unsigned char*>(map), size);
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
    return Attach(static_cast<const unsigned char*>(data), size);
}

HRESULT OfflineGazetteer::Attach(const unsigned char* bytes, std::size_t size)
{
    Layout layout;
    if (size < kHeaderSize || !ReadHeader(bytes, size, layout))
        return kDamaged;
    const unsigned char* placeBands = bytes + kHeaderSize;
    const unsigned char* borderBands = bytes + layout.BorderBands();
    if (!IsIndex(placeBands, layout.placeCount) || !IsIndex(borderBands, layout.recordCount))
        return kDamaged;
    m_placeBands = placeBands;
    m_places = bytes + layout.Places();
    m_names = bytes + layout.Names();
    m_nameBytes = layout.nameBytes;
    m_borders = OfflineBorders(borderBands, bytes + layout.Records(), layout.recordCount, bytes + layout.Pieces(),
                               layout.pieceCount);
    return S_OK;
}

HRESULT OfflineGazetteer::Status() const
{
    return m_bDamaged ? kDamaged : S_OK;
}

bool OfflineGazetteer::CheckBands(std::uint32_t first, std::uint32_t last) const
{
    for (std::uint32_t band = first; band <= last; ++band)
        if (!CheckBand(band))
            return false;
    return true;
}

// A band is checked whole when a lookup first reads it, so that no lookup reads
// past the file and every name it gives is clean.
bool OfflineGazetteer::CheckBand(std::uint32_t band) const
{
    if (m_bandChecked[band])
        return true;
    if (!CheckPlaces(band) || !m_borders.CheckBand(band)) {
        m_bDamaged = true;
        return false;
    }
    m_bandChecked[band] = true;
    return true;
}

// The band's places lie in the band and go west to east; each has a whole,
// clean name and a country code.
bool OfflineGazetteer::CheckPlaces(std::uint32_t band) const
{
    const std::int32_t south = BandSouth(band);
    // The last band holds the pole too.
    const std::int32_t north = band + 1 == kBandCount ? 90 * kE5PerDegree + 1 : south + kCellE5;
    std::int32_t west = kWest;
    for (std::uint32_t i = U32(m_placeBands + 4 * band); i < U32(m_placeBands + 4 * (band + 1)); ++i) {
        const unsigned char* entry = PlaceEntry(m_places, i);
        if (PlaceLat(entry) < south || PlaceLat(entry) >= north || PlaceLon(entry) < west || PlaceLon(entry) > kEast ||
            !IsCleanName(m_names, m_nameBytes, PlaceName(entry)) || !IsCountryCode(PlaceCountry(entry)))
            return false;
        west = PlaceLon(entry);
    }
    return true;
}

std::optional<GazetteerMatch> OfflineGazetteer::PlaceAt(double lat, double lon) const
{
    if (!IsOpen() || m_bDamaged || !(std::abs(lat) <= 90) || !(std::abs(lon) <= 180))
        return std::nullopt;
    const Reach reach(lat, lon);
    if (!CheckBands(reach.firstBand, reach.lastBand))  // the position's own band among them
        return std::nullopt;

    // The places within reach, of any country. Where they are all of one
    // country, the position's country cannot change the answer: its places
    // are these, or it has none and these name it; its border is read only
    // where places of two countries are within reach.
    NearestPlace nearest(lat, lon, reach.cosLat);
    std::optional<std::array<char, 2>> seen;
    bool bMixed = false;
    VisitPlacesWithin(m_placeBands, m_places, reach, [&](std::uint32_t i) {
        const unsigned char* entry = PlaceEntry(m_places, i);
        if (!seen)
            seen = PlaceCountry(entry);
        bMixed = bMixed || PlaceCountry(entry) != *seen;
        nearest.Consider(entry, i);
    });
    if (bMixed) {
        const std::array<char, 2> country = m_borders.CountryAt(lat, lon);
        NearestPlace own(lat, lon, reach.cosLat);
        if (country != kNoCountry) {
            VisitPlacesWithin(m_placeBands, m_places, reach, [&](std::uint32_t i) {
                const unsigned char* entry = PlaceEntry(m_places, i);
                if (PlaceCountry(entry) == country)
                    own.Consider(entry, i);
            });
        }
        if (own.Found())
            nearest = own;
    }
    if (!nearest.Found())
        return std::nullopt;
    const GazetteerMatch match = MatchOf(nearest.Best(), nearest.Inside(), lat, lon);
    if (!match.bInside && match.dDistanceKm > kGazetteerReachKm)
        return std::nullopt;  // only the flat measure near a pole brought it in
    return match;
}

GazetteerMatch OfflineGazetteer::MatchOf(std::uint32_t place, bool bInside, double lat, double lon) const
{
    const unsigned char* entry = PlaceEntry(m_places, place);
    const double placeLat = double(PlaceLat(entry)) / kE5PerDegree;
    const double placeLon = double(PlaceLon(entry)) / kE5PerDegree;
    const std::uint32_t name = PlaceName(entry);
    GazetteerMatch match;
    match.name = std::string_view(reinterpret_cast<const char*>(m_names + name + 1), m_names[name]);
    const std::array<char, 2> country = PlaceCountry(entry);
    std::memcpy(match.countryCode, country.data(), 2);
    match.bInside = bInside;
    match.dDistanceKm = DistanceMeters(placeLat, placeLon, lat, lon) / 1000.0;
    match.dBearingDeg = BearingDegrees(placeLat, placeLon, lat, lon);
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
