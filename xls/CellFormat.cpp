#include "xls/CellFormat.h"
#include "xls/WorkbookError.h"

#include <algorithm>
#include <stdexcept>

namespace jizdomat::biff {

namespace {

// A cell XF under the Normal style: font 0, number format General, bottom
// aligned, no border; the fill is marked as the cell's own so that readers
// do not take the style's (empty) fill instead.
Bytes CellXf(const Format& format)
{
    const auto pattern = static_cast<std::uint32_t>(std::clamp(format.FillPattern(), 0, 18));
    const auto colour = static_cast<std::uint16_t>(std::clamp(format.PatternColor(), 0, 127));
    Bytes xf;
    PutU16(xf, 0);       // font
    PutU16(xf, 0);       // number format
    PutU16(xf, 0x0001);  // locked, parent style XF 0
    PutU8(xf, 0x20);     // bottom aligned
    PutU8(xf, 0);        // rotation
    PutU8(xf, 0);        // indent, shrink, reading order
    PutU8(xf, pattern != 0 ? 0x40 : 0x00);
    PutU32(xf, 0);  // borders
    PutU32(xf, pattern << 26);
    PutU16(xf, static_cast<std::uint16_t>(colour | (0x41 << 7)));  // background: system window colour
    return xf;
}

}  // namespace

std::uint16_t CellFormats::Resolve(const Format& format)
{
    const Bytes xf = CellXf(format);
    const auto found = std::find(xfs_.begin(), xfs_.end(), xf);
    if (found != xfs_.end()) {
        return static_cast<std::uint16_t>(found - xfs_.begin());
    }
    // Excel refuses a workbook with more cell formats than this.
    if (xfs_.size() >= 4050) {
        throw WorkbookFull(WorkbookFault::TooManyFormats);
    }
    xfs_.push_back(xf);
    return static_cast<std::uint16_t>(xfs_.size() - 1);
}

}  // namespace jizdomat::biff
