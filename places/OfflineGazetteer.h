// The offline places: a gazetteer of populated places (GeoNames' cities500)
// in the program's own file, mapped into memory and searched through its
// latitude bands, so that a lookup touches only the places around the position.
//
// A place covers a circle around its point (the file gives each its radius,
// which grows with the population). A position within one or more circles
// belongs to the smallest of them (a city's section before the city, the city
// before the country around it); else to the place whose circle is nearest,
// among those whose point lies within 30 km. The file's layout is described in
// gazetteer/make_gazetteer.py, which writes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "systemcalls/HResult.h"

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

    // Maps the file and checks all of it, so that no later lookup can read
    // past it. S_OK; a system error as HRESULT (no file: ENOENT); the HRESULT of
    // ERROR_FILE_CORRUPT for a file that is not a whole, well-formed places file.
    HRESULT Open(const std::string& path);
    // The same for a file's bytes already in memory, which must outlive the
    // gazetteer (the fuzz target's input).
    HRESULT OpenBytes(const void* data, std::size_t size);
    bool IsOpen() const { return m_places != nullptr; }

    // The place a position (decimal degrees) belongs to; nothing when no
    // place's point lies within kGazetteerReachKm, or the file is not open.
    std::optional<GazetteerMatch> PlaceAt(double lat, double lon) const;

private:
    void Close();

    void* m_map = nullptr;
    std::size_t m_mapSize = 0;
    const unsigned char* m_bands = nullptr;   // band starts
    const unsigned char* m_places = nullptr;  // 16-byte place entries
    const unsigned char* m_names = nullptr;
    std::uint32_t m_placeCount = 0;
};

// Describes a status of Open for a message ("no such file", "damaged").
std::string DescribeGazetteerStatus(HRESULT status);

}  // namespace jizdomat
