// How a sheet the program creates prints from a spreadsheet: the BIFF8 page
// setup (paper, orientation, fit to the page's width, footer, centring), the
// column widths and the rows repeated at the top of every page (the built-in
// name Print_Titles). A loaded sheet keeps the settings it came with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xls/BiffRecords.h"

namespace jizdomat {

struct PrintSetup {
    bool bLandscape = false;
    bool bOnePageWide = false;                // scaled to one page wide, as many pages tall as it takes
    bool bCentred = false;                    // horizontally on the page
    std::u16string strFooter;                 // "&P" the page, "&N" the pages
    int nTitleRows = 0;                       // rows from the top repeated on every page
    std::vector<std::uint16_t> columnWidths;  // from column A, in 1/256 of a character
};

namespace biff {

// WSBOOL's bits with fit-to-page where it is asked for.
std::uint16_t SheetOptions(const PrintSetup& setup);
// FOOTER, HCENTER, VCENTER and SETUP, in the order of the page-setup block.
std::vector<Record> PageSetupRecords(const PrintSetup& setup);
// A COLINFO for each column width.
std::vector<Record> ColumnWidthRecords(const PrintSetup& setup, std::uint16_t xf);
// SUPBOOK (this workbook, `sheetCount` sheets), EXTERNSHEET and the built-in
// NAME Print_Titles of the rows 1 to `titleRows` of sheet `sheet` (0-based).
std::vector<Record> PrintTitlesRecords(int sheetCount, int sheet, int titleRows);

}  // namespace biff
}  // namespace jizdomat
