// The offline places: a gazetteer of populated places (GeoNames' cities500)
// and the countries' borders (OpenStreetMap's) in the program's own file,
// mapped into memory and searched through its latitude bands, so that a lookup
// touches only the places and borders around the position.
//
// A position's country is the country whose border holds it (in a lake, a wide
// river or a sliver between two maps' borders: the country of the nearest
// border within its quarter degree). A place covers a
// circle around its point (the file gives each its radius, which grows with the
// population). A position within one or more circles of places of its country
// belongs to the smallest of them (a city's section before the city, the city
// before the country around it); else to the place of its country whose circle
// is nearest, among those whose point lies within 30 km. A position of no
// country (the open sea), or whose country has no place that near, is named by
// the places of any country alike. The file's layout is described in
// gazetteer/make_gazetteer.py, which writes it.
//
// Opening checks the header and the indexes; a band's places, names and borders
// are checked when a lookup first reads them. One gazetteer serves one thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "systemcalls/HResult.h"
#include "places/OfflineGazetteerBorders.h"
#include "places/OfflineGazetteerFile.h"

namespace jizdomat {

// How far from its point a place still names a position.
constexpr double kGazetteerReachKm = 30.0;

struct GazetteerMatch {
    std::string_view name;   // as the trip book shows it ("Praha – Karlín", "Wien, AT")
    char countryCode[2];     // ISO 3166 alpha-2, upper case
    bool bInside = false;    // the position lies within the place's circle
    double dDistanceKm = 0;  // from the place's point to the position
    double dBearingDeg = 0;  // from the place's point to the position, 0 north, 90 east
};

class OfflineGazetteer {
public:
    OfflineGazetteer() = default;
    ~OfflineGazetteer();
    OfflineGazetteer(const OfflineGazetteer&) = delete;
    OfflineGazetteer& operator=(const OfflineGazetteer&) = delete;

    // Checks the header and the sizes it declares against the file's size, then
    // maps the file and checks its indexes. S_OK; a system error as HRESULT (no
    // file: ENOENT); the HRESULT of ERROR_FILE_CORRUPT for a file that is not a
    // whole places file of this version.
    HRESULT Open(const std::string& path);
    // The same for a file's bytes already in memory, which must outlive the
    // gazetteer (the fuzz target's input).
    HRESULT OpenBytes(const void* data, std::size_t size);
    bool IsOpen() const { return m_places != nullptr; }

    // The place a position (decimal degrees) belongs to; nothing when no
    // place's point lies within kGazetteerReachKm, the file is not open, or a
    // part of it that the lookup needs is damaged (see Status).
    std::optional<GazetteerMatch> PlaceAt(double lat, double lon) const;

    // S_OK until a lookup meets a damaged part of the file; from then on the
    // HRESULT of ERROR_FILE_CORRUPT, and every lookup gives nothing.
    HRESULT Status() const;

private:
    void Close();
    HRESULT Attach(const unsigned char* bytes, std::size_t size);
    bool CheckBands(std::uint32_t first, std::uint32_t last) const;
    bool CheckBand(std::uint32_t band) const;
    bool CheckPlaces(std::uint32_t band) const;
    GazetteerMatch MatchOf(std::uint32_t place, bool bInside, double lat, double lon) const;

    void* m_map = nullptr;
    std::size_t m_mapSize = 0;
    const unsigned char* m_placeBands = nullptr;  // the first place of each band
    const unsigned char* m_places = nullptr;      // 16-byte place entries
    const unsigned char* m_names = nullptr;
    std::uint32_t m_nameBytes = 0;
    OfflineBorders m_borders;
    // Which bands a lookup has read and found whole; whether one was damaged.
    mutable std::array<bool, placesfile::kBandCount> m_bandChecked{};
    mutable bool m_bDamaged = false;
};

// Describes a status of Open for a message ("no such file", "damaged").
std::string DescribeGazetteerStatus(HRESULT status);

}  // namespace jizdomat
