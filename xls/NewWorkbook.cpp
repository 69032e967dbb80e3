/*
 * Builds, in memory, the records that open a new BIFF8 workbook, and a sheet's BOUNDSHEET record
 * on request. The order in which NewGlobalsRecords appends is the order of the records, and later
 * ones refer to earlier ones by position: an XF names its font by index, and the STYLE names XF 0.
 * Adding, dropping or moving a FONT or XF therefore shifts what those indexes mean.
 */
#include "xls/NewWorkbook.h"

#include "xls/UnicodeText.h"

namespace jizdomat::biff {

namespace {

// Each word adds two bytes, so the nine words of WINDOW1 make an 18-byte payload.
Record Words(std::uint16_t type, std::initializer_list<std::uint16_t> words)
{
    Record record{type, {}};
    for (const std::uint16_t word : words) {
        PutU16(record.data, word);
    }
    return record;
}

Record Font()
{
    Record font{kFont, {}};
    PutU16(font.data, 200);     // 10 pt
    PutU16(font.data, 0);       // not italic, not struck out
    PutU16(font.data, 0x7FFF);  // automatic colour
    PutU16(font.data, 400);     // normal weight
    PutU16(font.data, 0);       // no super- or subscript
    PutU8(font.data, 0);        // no underline
    PutU8(font.data, 0);        // family
    PutU8(font.data, 0xEE);     // central European character set
    PutU8(font.data, 0);
    PutShortString(font.data, u"Arial");
    return font;
}

// Style XF 0 is Normal; 1 to 14 are the outline styles Excel expects; 15 is
// the default cell format under Normal.
Record Xf(std::uint16_t font, bool style, std::uint8_t usedAttributes)
{
    Record xf{kXf, {}};
    PutU16(xf.data, font);
    // The number format, at offset 2 where DateCells::FromGlobals reads it. Format 0 is no date,
    // so cells under these XFs show plain numbers.
    PutU16(xf.data, 0);
    PutU16(xf.data, style ? 0xFFF5 : 0x0001);
    PutU8(xf.data, 0x20);
    PutU8(xf.data, 0);
    PutU8(xf.data, 0);
    PutU8(xf.data, usedAttributes);
    PutU32(xf.data, 0);
    PutU32(xf.data, 0);
    PutU16(xf.data, 0x20C0);
    return xf;
}

}  // namespace

std::vector<Record> NewGlobalsRecords()
{
    std::vector<Record> records;
    records.push_back(Words(kBof, {kBiff8Version, kBofGlobals, 0x0DBB, 0x07CC, 0x0041, 0x0000, 0x0006, 0x0000}));
    records.push_back(Words(kInterfaceHdr, {0x04B0}));
    records.push_back(Words(kMms, {0}));
    records.push_back(Record{kInterfaceEnd, {}});
    Record writeAccess{kWriteAccess, {}};  // the user name, padded to 112 bytes
    PutLongString(writeAccess.data, u"JizdomatMini");
    // The 112 bytes count all that PutLongString wrote, not the name alone; a name too long for
    // them would be cut here.
    writeAccess.data.resize(112, ' ');
    records.push_back(std::move(writeAccess));
    records.push_back(Words(kCodePage, {0x04B0}));  // UTF-16
    records.push_back(Words(kDsf, {0}));
    records.push_back(Words(kFnGroupCount, {0x000E}));
    records.push_back(Words(kWindowProtect, {0}));
    records.push_back(Words(kProtect, {0}));
    records.push_back(Words(kPassword, {0}));
    records.push_back(Words(kProt4Rev, {0}));
    records.push_back(Words(kProt4RevPass, {0}));
    records.push_back(Words(kWindow1, {0x01E0, 0x005A, 0x3FCF, 0x2A4E, 0x0038, 0, 0, 1, 0x0258}));
    records.push_back(Words(kBackup, {0}));
    records.push_back(Words(kHideObj, {0}));
    records.push_back(Words(kDateMode, {0}));   // 1900
    records.push_back(Words(kPrecision, {1}));  // full
    records.push_back(Words(kRefreshAll, {0}));
    records.push_back(Words(kBookBool, {0}));
    // Four equal fonts, indexes 0 to 3; the XFs below use 0 to 2.
    for (int i = 0; i < 4; ++i) {
        records.push_back(Font());
    }
    records.push_back(Xf(0, true, 0x00));
    // XFs 1 and 2 take font 1, 3 and 4 take font 2, and 5 to 14 take font 0.
    for (std::uint16_t i = 1; i < 15; ++i) {
        records.push_back(Xf(i <= 2 ? 1 : (i <= 4 ? 2 : 0), true, 0xF4));
    }
    // One XF and the loop's fourteen precede this, which makes it index 15.
    records.push_back(Xf(0, false, 0x00));
    // The top bit of 0x8000 marks a built-in style; the low bits are its XF, 0.
    records.push_back(Words(kStyle, {0x8000, 0xFF00}));  // Normal, built in
    records.push_back(Words(kUsesElfs, {1}));
    records.push_back(Words(kCountry, {1, 420}));  // Czech settings
    records.push_back(Record{kSst, {}});           // placeholder: the string table goes here
    records.push_back(Record{kEof, {}});
    return records;
}

Record BoundSheetRecord(const std::string& name)
{
    Record record{kBoundSheet, {}};
    // Holds the four bytes of the stream offset, so filling it in later moves nothing after it.
    PutU32(record.data, 0);
    PutU8(record.data, 0);  // visible
    PutU8(record.data, 0);  // worksheet
    PutShortString(record.data, Utf8ToUtf16(name));
    return record;
}

}  // namespace jizdomat::biff
