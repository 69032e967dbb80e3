#include "xls/PrintSetup.h"

#include "xls/UnicodeText.h"

namespace jizdomat::biff {

namespace {

constexpr std::uint16_t kFooter = 0x0015;
constexpr std::uint16_t kSetup = 0x00A1;
constexpr std::uint16_t kColInfo = 0x007D;
constexpr std::uint16_t kFitToPage = 0x0100;  // WSBOOL
constexpr std::uint16_t kBuiltInName = 0x0020;
constexpr std::uint8_t kPrintTitles = 0x07;
constexpr std::uint8_t kArea3d = 0x3B;  // ptgArea3d, reference class

}  // namespace

std::uint16_t SheetOptions(const PrintSetup& setup)
{
    // Automatic page breaks shown, outline symbols, summary rows below and columns right.
    return static_cast<std::uint16_t>(0x04C1 | (setup.bOnePageWide ? kFitToPage : 0));
}

std::vector<Record> PageSetupRecords(const PrintSetup& setup)
{
    std::vector<Record> records;
    if (!setup.strFooter.empty()) {
        Record footer{kFooter, {}};
        PutLongString(footer.data, setup.strFooter);
        records.push_back(std::move(footer));
    }
    Record centre{kHCenter, {}};
    PutU16(centre.data, setup.bCentred ? 1 : 0);
    records.push_back(std::move(centre));
    Record middle{kVCenter, {}};
    PutU16(middle.data, 0);
    records.push_back(std::move(middle));
    Record page{kSetup, {}};
    PutU16(page.data, 9);                           // A4
    PutU16(page.data, 100);                         // per cent, unless fitted
    PutU16(page.data, 1);                           // the first page's number
    PutU16(page.data, setup.bOnePageWide ? 1 : 0);  // pages wide
    PutU16(page.data, 0);                           // pages tall: as many as it takes
    // Bit 1 set is portrait; bit 2 clear: paper, scale and orientation are valid.
    PutU16(page.data, setup.bLandscape ? 0x0000 : 0x0002);
    PutU16(page.data, 600);  // dpi
    PutU16(page.data, 600);
    PutF64(page.data, 0.5);  // header margin, inches
    PutF64(page.data, 0.5);  // footer margin
    PutU16(page.data, 1);    // copies
    records.push_back(std::move(page));
    return records;
}

std::vector<Record> ColumnWidthRecords(const PrintSetup& setup, std::uint16_t xf)
{
    std::vector<Record> records;
    for (std::size_t column = 0; column < setup.columnWidths.size(); ++column) {
        Record info{kColInfo, {}};
        PutU16(info.data, static_cast<std::uint16_t>(column));
        PutU16(info.data, static_cast<std::uint16_t>(column));
        PutU16(info.data, setup.columnWidths[column]);
        PutU16(info.data, xf);
        PutU16(info.data, 0);  // shown, not collapsed
        PutU16(info.data, 0);
        records.push_back(std::move(info));
    }
    return records;
}

std::vector<Record> PrintTitlesRecords(int sheetCount, int sheet, int titleRows)
{
    Record book{kSupBook, {}};
    PutU16(book.data, static_cast<std::uint16_t>(sheetCount));
    PutU16(book.data, 0x0401);  // this workbook's own sheets
    Record externSheet{kExternSheet, {}};
    PutU16(externSheet.data, 1);
    PutU16(externSheet.data, 0);  // the SUPBOOK above
    PutU16(externSheet.data, static_cast<std::uint16_t>(sheet));
    PutU16(externSheet.data, static_cast<std::uint16_t>(sheet));
    Record name{kName, {}};
    PutU16(name.data, kBuiltInName);
    PutU8(name.data, 0);    // no shortcut key
    PutU8(name.data, 1);    // the name's length: one character, the built-in's number
    PutU16(name.data, 11);  // the formula's length
    PutU16(name.data, 0);
    PutU16(name.data, static_cast<std::uint16_t>(sheet + 1));  // local to the sheet
    for (int i = 0; i < 4; ++i)
        PutU8(name.data, 0);  // no menu, description, help or status texts
    PutU8(name.data, 0);      // 8-bit characters
    PutU8(name.data, kPrintTitles);
    PutU8(name.data, kArea3d);
    PutU16(name.data, 0);  // the EXTERNSHEET entry
    PutU16(name.data, 0);  // rows 1 to titleRows
    PutU16(name.data, static_cast<std::uint16_t>(titleRows - 1));
    PutU16(name.data, 0);  // every column
    PutU16(name.data, 0x00FF);
    return {book, externSheet, name};
}

}  // namespace jizdomat::biff
