// The countries' borders of the offline places file, in cells of a quarter
// degree along the latitude bands (gazetteer/country_borders.py writes them).
// A cell that no border crosses has one country, or none at sea; a cell that
// borders cross keeps the pieces of them inside it and its centre's country.
#pragma once

#include <array>
#include <cstdint>

namespace jizdomat {

class OfflineBorders {
public:
    OfflineBorders() = default;
    // The mapped sections: the first record of each band (bands + 1 u32), the
    // records and the pieces; the caller has checked the band index.
    OfflineBorders(const unsigned char* bands, const unsigned char* records, std::uint32_t recordCount,
                   const unsigned char* pieces, std::uint32_t pieceCount)
        : m_bands(bands), m_records(records), m_pieces(pieces), m_recordCount(recordCount), m_pieceCount(pieceCount)
    {
    }

    // Whether a band's records and pieces are whole; CountryAt reads a band
    // only after this said so.
    bool CheckBand(std::uint32_t band) const;

    // The country whose border holds a position (two capital letters), "??"
    // at open sea.
    std::array<char, 2> CountryAt(double lat, double lon) const;

private:
    std::uint32_t PiecesEnd(std::uint32_t record) const;

    const unsigned char* m_bands = nullptr;
    const unsigned char* m_records = nullptr;
    const unsigned char* m_pieces = nullptr;
    std::uint32_t m_recordCount = 0;
    std::uint32_t m_pieceCount = 0;
};

}  // namespace jizdomat
