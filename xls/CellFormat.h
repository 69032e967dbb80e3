// A cell format the program adds to a workbook: the default cell format with a
// fill. Only the fill pattern and its foreground colour are ever set.
#pragma once

#include "compoundfile/BiffBytes.h"

#include <cstdint>
#include <vector>

namespace jizdomat {

class Format {
public:
    // A BIFF8 fill pattern code: 0 none, 1 solid, ..., 18.
    void SetFillPattern(int pattern) { fillPattern_ = pattern; }
    // A BIFF8 colour index (8..63 the palette, 64 the system foreground).
    void SetPatternColor(int colour) { patternColour_ = colour; }

    int FillPattern() const { return fillPattern_; }
    int PatternColor() const { return patternColour_; }

private:
    int fillPattern_ = 0;
    int patternColour_ = 64;
};

namespace biff {

constexpr std::uint16_t kDefaultCellXf = 15;

// The XF records of a workbook: the ones it came with and the ones the
// program's formats need. A format that matches an XF already there reuses it,
// so a trip book does not gain three new XFs on every run.
class CellFormats {
public:
    void Load(std::vector<Bytes> xfs)
    {
        xfs_ = std::move(xfs);
        loaded_ = xfs_.size();
    }

    // The XF index that carries `format`, adding an XF record when needed.
    std::uint16_t Resolve(const Format& format);

    std::size_t Count() const { return xfs_.size(); }
    // The XF records added since Load, in index order.
    std::vector<Bytes> Added() const { return {xfs_.begin() + static_cast<std::ptrdiff_t>(loaded_), xfs_.end()}; }

private:
    std::vector<Bytes> xfs_;
    std::size_t loaded_ = 0;
};

}  // namespace biff
}  // namespace jizdomat
