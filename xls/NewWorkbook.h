// The global records of a new workbook: the set Excel opens without asking to
// repair it (fonts, the 15 style formats and the default cell format, the
// Normal style), with no sheet yet and the default colour palette.
#pragma once

#include "xls/BiffRecords.h"

#include <string>
#include <vector>

namespace jizdomat::biff {

std::vector<Record> NewGlobalsRecords();

// The BOUNDSHEET record of a worksheet; its stream offset is set on save.
Record BoundSheetRecord(const std::string& name);

}  // namespace jizdomat::biff
