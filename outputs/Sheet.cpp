/*
 * Holds one BIFF8 worksheet substream in a form that can be edited and written back. Loading
 * splits it in two: cell data goes into rows ordered by index, and the remaining records are kept
 * in sequence, with remembered places for INDEX, DIMENSIONS and the cells. An untouched row
 * remains a byte range of the loaded substream, so those bytes must outlive the sheet; the first
 * edit takes the row apart into cells whose values lie in a shared byte store. Writing replays the
 * kept records, inserts the rebuilt parts at their places and finally fills in the stream
 * positions that INDEX needs.
 */
#include "outputs/Sheet.h"

#include "outputs/SharedStrings.h"
#include "outputs/UnicodeText.h"

#include <algorithm>

namespace jizdomat {

using namespace biff;

namespace {

constexpr std::uint16_t kWindow2 = 0x023E;
// Four header bytes and 16 data bytes; the row offsets in DBCELL are measured with this size.
constexpr std::size_t kRowRecordSize = 4 + 16;
// BIFF8 groups rows in blocks of 32, each closed by a DBCELL: row 31 is in block 0 and row 32 in
// block 1.
constexpr std::uint32_t kRowsPerBlock = 32;

// These records share one layout: row, column, XF, then the value from byte 6. MULRK and MULBLANK
// hold several cells and are tested for separately.
bool IsSingleCell(std::uint16_t type)
{
    switch (type) {
    case kBlank: case kNumber: case kLabel: case kBoolErr: case kRk:
    case kLabelSst: case kRString: case kFormula:
        return true;
    default:
        return false;
    }
}

// Records that belong to the cell before them.
bool FollowsCell(std::uint16_t type)
{
    return type == kString || type == kShrFmla || type == kArray || type == kTable || type == kContinue;
}

// An RK packs a number into 30 bits and two flags: bit 1 says integer, bit 0 says divide by 100.
// So 0x192 is 100, 0x193 is 1.0, and 0x3FF00000, with neither flag, is also 1.0.
double RkToDouble(std::uint32_t rk)
{
    double value = 0.0;
    if (rk & 0x02) {
        // The shift is done on a signed value so that negative integers keep their sign:
        // 0xFFFFFFFE gives -1.
        value = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
    } else {
        // The 30 bits are the top of an IEEE double; the flags are masked off and the lower bits
        // are zero.
        const std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return (rk & 0x01) ? value / 100.0 : value;
}

// The number a cell record holds, from the bytes after row, column and XF.
double NumberIn(std::uint16_t type, std::span<const std::uint8_t> value)
{
    // A value too short for its type reads as 0.0, as does a type that holds no number.
    switch (type) {
    case kNumber:
        return value.size() >= 8 ? ReadF64(value, 0) : 0.0;
    case kRk:
        return value.size() >= 4 ? RkToDouble(ReadU32(value, 0)) : 0.0;
    case kFormula:
        // A result whose top two bytes are FFFF is text, a truth value or an error.
        return value.size() >= 8 && ReadU16(value, 6) != 0xFFFF ? ReadF64(value, 0) : 0.0;
    default:
        return 0.0;
    }
}

// The text of a LABEL record (a string of its own, not in the shared table),
// from the bytes after row, column and XF; empty when it is cut short.
std::string LabelText(std::span<const std::uint8_t> value)
{
    if (value.size() < 3) {
        return {};
    }
    // This counts characters, not bytes: five characters need 3 + 5 bytes in the narrow form and 3
    // + 10 in the wide one.
    const std::size_t count = ReadU16(value, 0);
    const bool highByte = (value[2] & 0x01) != 0;
    const std::size_t width = highByte ? 2 : 1;
    if (value.size() < 3 + count * width) {
        return {};
    }
    std::u16string chars(count, u'\0');
    for (std::size_t i = 0; i < count; ++i) {
        // In the narrow form a byte is the low half of a UTF-16 unit whose high half is zero.
        chars[i] = highByte ? ReadU16(value, 3 + 2 * i) : value[3 + i];
    }
    return Utf16ToUtf8(chars);
}

// The editing methods ask this before they touch a row, since the row number is then converted to
// unsigned and the column to 16 bits.
bool Inside(int row, int column)
{
    return row >= 0 && row < Sheet::kRowCount && column >= 0 && column < Sheet::kColumnCount;
}

Record MakeRecord(std::uint16_t type, std::initializer_list<std::uint16_t> words)
{
    Record record{type, {}};
    for (const std::uint16_t word : words) {
        PutU16(record.data, word);
    }
    return record;
}

}  // namespace

// Walks the substream once, up to the EOF that matches its first BOF. Cell data is sorted into
// rows, while INDEX, DIMENSIONS and DBCELL are dropped because Write rebuilds them. A remembered
// place is an index into records_: the rebuilt part goes out just before the record with that
// index.
Sheet::Sheet(std::span<const std::uint8_t> substream, SharedStrings& strings, std::uint16_t defaultXf)
    : substream_(substream), strings_(strings), defaultXf_(defaultXf)
{
    bool haveIndex = false;
    bool haveDimensions = false;
    bool haveCells = false;
    // BOF raises the depth and EOF lowers it. Only records at depth 1 belong to the sheet itself;
    // those of an embedded substream, such as a chart, are kept as they are, even if their types
    // match cell records.
    int depth = 0;
    Row* lastRow = nullptr;  // the row whose cell record came last, for the records that follow a formula
    std::uint32_t lastRowIndex = 0;
    std::size_t pos = 0;
    while (pos + 4 <= substream.size()) {
        const std::uint16_t type = ReadU16(substream, pos);
        const std::uint16_t length = ReadU16(substream, pos + 2);
        // Has to come before the subspan calls, which do not check their range.
        RequireBytes(substream, pos + 4, length);
        const std::span<const std::uint8_t> data = substream.subspan(pos + 4, length);
        const std::span<const std::uint8_t> whole = substream.subspan(pos, 4 + length);
        const std::size_t offset = pos;
        pos += 4 + length;
        if (depth == 1) {
            if (type == kIndex) {
                indexAt_ = records_.size();
                haveIndex = true;
                continue;
            }
            if (type == kDimensions) {
                dimensionsAt_ = records_.size();
                haveDimensions = true;
                continue;
            }
            // A CONTINUE belongs to a cell only if it comes right after that cell's records. After
            // some other kept record lastRow is null, and the CONTINUE stays in sequence with that
            // record.
            const bool follows = lastRow != nullptr && FollowsCell(type);
            const bool cell = type == kMulRk || type == kMulBlank || IsSingleCell(type);
            if (type == kRow || type == kDbCell || cell || follows) {
                // The first ROW, DBCELL or cell record fixes the place for all cell data,
                // including any that turns up later between other records.
                if (!haveCells) {
                    cellsAt_ = records_.size();
                    haveCells = true;
                }
                if (type == kRow) {
                    RequireBytes(data, 0, 16);
                    rows_[ReadU16(data, 0)].record.assign(data.begin(), data.end());
                    // Ends the previous cell's run, so that a following record isn't attached to
                    // it across the ROW record.
                    lastRow = nullptr;
                } else if (type == kDbCell) {
                    lastRow = nullptr;  // rebuilt on write
                } else {
                    RequireBytes(data, 0, 4);
                    // A following record does not name its cell's row in a common place, so it
                    // takes the row of the cell before it.
                    const std::uint32_t rowIndex = follows ? lastRowIndex : ReadU16(data, 0);
                    if (lastRow == nullptr || rowIndex != lastRowIndex) {
                        lastRow = &rows_[rowIndex];
                        lastRowIndex = rowIndex;
                    }
                    AddRawRecord(*lastRow, offset, type, whole);
                }
                continue;
            }
            lastRow = nullptr;
        }
        if (type == kBof) {
            ++depth;
        } else if (type == kEof) {
            --depth;
        }
        // The payload is copied without its header; AppendRecord gets type and data separately on
        // writing.
        records_.push_back(Record{type, Bytes(data.begin(), data.end())});
        if (depth == 0) {
            break;
        }
    }
    // The smallest sheet is a BOF and an EOF. Input that runs out earlier is refused here.
    if (records_.size() < 2 || records_.back().type != kEof) {
        throw DamagedRecord("list končí před svým koncovým záznamem");
    }
    if (!haveIndex) {
        // Index 1 puts INDEX directly after the BOF.
        indexAt_ = 1;
    }
    if (!haveDimensions && haveCells) {
        // With cells but no DIMENSIONS, the new record goes right before the cell data.
        dimensionsAt_ = cellsAt_;
    } else if (!haveDimensions) {
        // A sheet without DIMENSIONS gets one before its window settings (or its EOF).
        const auto window = std::find_if(records_.begin(), records_.end(),
                                         [](const Record& r) { return r.type == kWindow2; });
        dimensionsAt_ = window != records_.end() ? static_cast<std::size_t>(window - records_.begin()) : records_.size() - 1;
    }
    if (!haveCells) {
        // Sharing the place is enough to get the order right, since Write puts out DIMENSIONS
        // before the cells when both fall on the same index.
        cellsAt_ = dimensionsAt_;
    }
    sharedStringCellsAtLoad_ = SharedStringCells();
}

// Adds one record to a row during loading. As long as the row's records lie side by side, the row
// is just a start and a length in the substream, plus a column range and a count of shared string
// cells. Once there is a gap, it is held as cells instead.
void Sheet::AddRawRecord(Row& row, std::size_t offset, std::uint16_t type, std::span<const std::uint8_t> whole)
{
    if (row.parsed) {
        // A row whose records were not side by side is held as cells.
        if (FollowsCell(type) && !row.cells.empty()) {
            Cell& last = row.cells.back();
            // Zero length means this is the first record after the cell, so its start is noted.
            // Later ones are simply appended, which works because nothing else enters store_
            // between them.
            if (last.trailingLength == 0) {
                last.trailing = static_cast<std::uint32_t>(store_.size());
            }
            store_.insert(store_.end(), whole.begin(), whole.end());
            last.trailingLength += static_cast<std::uint32_t>(whole.size());
        } else if (!FollowsCell(type)) {
            ReadCellRecord(row, type, whole.subspan(4));
        }
        return;
    }
    // A row starting at 1000 with 30 bytes can be extended only by a record at 1030. One at 1100
    // would draw foreign bytes into the range.
    if (row.rawLength > 0 && row.raw + row.rawLength != offset) {
        // Another row's records came in between: take this row apart.
        Parse(row);
        // Goes one level deep at most: the row is now parsed, so the second call ends in the
        // branch at the top.
        AddRawRecord(row, offset, type, whole);
        return;
    }
    if (row.rawLength == 0) {
        row.raw = static_cast<std::uint32_t>(offset);
    }
    row.rawLength += static_cast<std::uint32_t>(whole.size());
    // Records that follow a cell add to the length only; they have no column to include in the
    // range.
    if (FollowsCell(type)) {
        return;
    }
    const std::span<const std::uint8_t> data = whole.subspan(4);
    const std::uint16_t first = ReadU16(data, 2);
    std::uint16_t last = first;
    if (type == kMulRk || type == kMulBlank) {
        const std::size_t each = type == kMulRk ? 6 : 2;
        RequireBytes(data, 0, 6);
        last = ReadU16(data, data.size() - 2);
        // Six bytes go to the row and the first and last column; the rest must match the column
        // count. A MULRK over columns 2 to 4 has 24 bytes: 18 / 6 = 3 = 4 - 2 + 1.
        if ((data.size() - 6) % each != 0 || last < first || (data.size() - 6) / each != std::size_t{last} - first + 1u) {
            throw DamagedRecord("záznam MULRK nebo MULBLANK má chybnou délku");
        }
    }
    if (first >= kColumnCount || last >= kColumnCount || last < first) {
        throw DamagedRecord("záznam buňky leží ve sloupci mimo list");
    }
    row.rawFirstColumn = std::min(row.rawFirstColumn, first);
    // The end is one past the last column, so a cell in column 4 gives 5.
    row.rawEndColumn = std::max<std::uint16_t>(row.rawEndColumn, static_cast<std::uint16_t>(last + 1));
    row.rawSharedStrings += type == kLabelSst ? 1 : 0;
}

// Turns a row's byte range into separate cells, once; further calls return at once. A row with no
// raw bytes simply becomes a parsed row without cells.
void Sheet::Parse(Row& row)
{
    if (row.parsed) {
        return;
    }
    row.parsed = true;
    // Must be taken before rawLength is cleared, or the range would be empty. It points into the
    // loaded substream, so it stays valid while store_ grows.
    const std::span<const std::uint8_t> records = RawRecords(row);
    row.rawLength = 0;
    std::size_t pos = 0;
    // Points into row.cells, which may move when a cell is added. That is harmless here: a cell
    // record sets it anew, and following records add no cells.
    Cell* last = nullptr;
    while (pos + 4 <= records.size()) {
        const std::uint16_t type = ReadU16(records, pos);
        const std::uint16_t length = ReadU16(records, pos + 2);
        if (FollowsCell(type) && last != nullptr) {
            if (last->trailingLength == 0) {
                last->trailing = static_cast<std::uint32_t>(store_.size());
            }
            store_.insert(store_.end(), records.begin() + static_cast<std::ptrdiff_t>(pos),
                          records.begin() + static_cast<std::ptrdiff_t>(pos + 4 + length));
            last->trailingLength += 4u + length;
        } else if (!FollowsCell(type)) {
            last = ReadCellRecord(row, type, records.subspan(pos + 4, length));
        }
        pos += 4u + length;
    }
}

// Stores the cells of one record and returns the last of them, so that records which follow can be
// attached to it. A cell already held in the same column is replaced.
Sheet::Cell* Sheet::ReadCellRecord(Row& row, std::uint16_t type, std::span<const std::uint8_t> data)
{
    const int first = ReadU16(data, 2);
    if (type == kMulRk || type == kMulBlank) {
        // Several cells in one record: held cell by cell, merged again on write.
        const std::size_t each = type == kMulRk ? 6 : 2;
        if (data.size() < 6 || (data.size() - 6) % each != 0) {
            throw DamagedRecord("záznam MULRK nebo MULBLANK má chybnou délku");
        }
        const std::size_t count = (data.size() - 6) / each;
        Cell* cell = nullptr;
        for (std::size_t i = 0; i < count; ++i) {
            // XF and value alternate from byte 4. In a MULRK the third cell (i = 2) has its XF at
            // byte 16 and its RK at 18 to 21.
            const std::size_t at = 4 + i * each;
            const int column = first + static_cast<int>(i);
            if (column >= kColumnCount) {
                throw DamagedRecord("záznam MULRK nebo MULBLANK přesahuje poslední sloupec");
            }
            cell = &PutCell(row, column, type == kMulRk ? kRk : kBlank, data.subspan(at + 2, each - 2));
            // PutCell assigns the default XF, so the one from the record has to be set afterwards.
            cell->xf = ReadU16(data, at);
        }
        return cell;
    }
    RequireBytes(data, 0, 6);
    if (first >= kColumnCount) {
        throw DamagedRecord("záznam buňky leží ve sloupci mimo list");
    }
    Cell& cell = PutCell(row, first, type, data.subspan(6));
    cell.xf = ReadU16(data, 4);
    return &cell;
}

// Makes the bytes of an empty worksheet in the form the constructor reads. INDEX, DIMENSIONS and
// cells are absent: the constructor then places INDEX after the BOF and the other two before
// WINDOW2.
Bytes Sheet::NewSheetStream()
{
    std::vector<Record> records;
    records.push_back(MakeRecord(kBof, {kBiff8Version, kBofWorksheet, 0x0DBB, 0x07CC, 0x0041, 0x0000, 0x0006, 0x0000}));
    records.push_back(MakeRecord(0x000D, {1}));       // CALCMODE: automatic
    records.push_back(MakeRecord(0x000C, {100}));     // CALCCOUNT
    records.push_back(MakeRecord(0x000F, {1}));       // REFMODE: A1
    records.push_back(MakeRecord(0x0011, {0}));       // ITERATION: off
    // Filled in by hand because its value is an eight-byte double, while MakeRecord takes 16-bit
    // words.
    Record delta{0x0010, {}};                         // DELTA
    PutF64(delta.data, 0.001);
    records.push_back(std::move(delta));
    records.push_back(MakeRecord(0x005F, {1}));       // SAVERECALC
    records.push_back(MakeRecord(0x002A, {0}));       // PRINTHEADERS
    records.push_back(MakeRecord(0x002B, {0}));       // PRINTGRIDLINES
    records.push_back(MakeRecord(0x0082, {1}));       // GRIDSET
    records.push_back(MakeRecord(0x0080, {0, 0, 0, 0}));  // GUTS
    records.push_back(MakeRecord(0x0225, {0, 0x00FF}));   // DEFAULTROWHEIGHT: 12.75 pt
    records.push_back(MakeRecord(0x0081, {0x04C1}));      // WSBOOL
    records.push_back(MakeRecord(0x0083, {0}));           // HCENTER
    records.push_back(MakeRecord(0x0084, {0}));           // VCENTER
    records.push_back(MakeRecord(kDefColWidth, {8}));
    // DIMENSIONS and the cells go here.
    records.push_back(MakeRecord(kWindow2, {0x06B6, 0, 0, 0x0040, 0, 0, 0, 0, 0}));
    records.push_back(Record{kEof, {}});
    Bytes stream;
    for (const Record& record : records) {
        AppendRecord(stream, record.type, record.data);
    }
    return stream;
}

// The view is good only until store_ next grows, so it must be used before another cell is
// written.
std::span<const std::uint8_t> Sheet::Stored(std::uint32_t offset, std::uint32_t length) const
{
    return std::span<const std::uint8_t>(store_).subspan(offset, length);
}

std::span<const std::uint8_t> Sheet::RawRecords(const Row& row) const
{
    return substream_.subspan(row.raw, row.rawLength);
}

// Gives a row ready for editing, created if missing and taken apart if still raw. The row number
// must have been checked first, as a negative one would become a huge key.
Sheet::Row& Sheet::TouchRow(int row)
{
    Row& touched = rows_[static_cast<std::uint32_t>(row)];
    Parse(touched);
    return touched;
}

// Cells are kept sorted by column with one per column, which the binary searches here and in
// FindCell rely on. A replaced cell is overwritten as a whole, including its XF, format and
// following records; its old bytes stay in store_ unused. `value` must not point into store_,
// which may move while it is copied. The reference returned holds until another cell is added to
// the row.
Sheet::Cell& Sheet::PutCell(Row& row, int column, std::uint16_t type, std::span<const std::uint8_t> value)
{
    std::vector<Cell>& cells = row.cells;
    const auto at = std::lower_bound(cells.begin(), cells.end(), column,
                                     [](const Cell& cell, int col) { return cell.column < col; });
    Cell fresh;
    fresh.column = static_cast<std::uint16_t>(column);
    fresh.type = type;
    fresh.xf = defaultXf_;
    // The offset is the size before the bytes are appended, so it marks their start.
    fresh.value = static_cast<std::uint32_t>(store_.size());
    fresh.valueLength = static_cast<std::uint32_t>(value.size());
    store_.insert(store_.end(), value.begin(), value.end());
    if (at != cells.end() && at->column == column) {
        *at = fresh;
        return *at;
    }
    return *cells.insert(at, fresh);
}

bool Sheet::WriteText(int row, int column, const std::string& text)
{
    if (!Inside(row, column)) {
        return false;
    }
    Bytes value;
    // Reached only after the range check, so a refused cell adds no string to the shared table.
    // The cell itself holds just the string's index.
    PutU32(value, strings_.Add(text));
    PutCell(TouchRow(row), column, kLabelSst, value);
    return true;
}

bool Sheet::WriteNumber(int row, int column, double value)
{
    if (!Inside(row, column)) {
        return false;
    }
    Bytes bytes;
    PutF64(bytes, value);
    // Numbers are stored as full eight-byte doubles, whatever record type the cell had before.
    PutCell(TouchRow(row), column, kNumber, bytes);
    return true;
}

// Changes only the look of an existing cell; its type and value stay. The pointer is kept rather
// than the format itself, so the format must live until the sheet is written. A null format brings
// back the cell's own XF.
bool Sheet::SetCellFormat(int row, int column, const Format* format)
{
    if (!Inside(row, column)) {
        return false;
    }
    Row& touched = TouchRow(row);
    auto at = std::lower_bound(touched.cells.begin(), touched.cells.end(), column,
                               [](const Cell& cell, int col) { return cell.column < col; });
    // A format on an empty cell makes it a blank cell that carries the format.
    Cell& cell = at != touched.cells.end() && at->column == column ? *at : PutCell(touched, column, kBlank, {});
    cell.format = format;
    return true;
}

// Looks a cell up without changing the sheet. The value returned is a view into store_ or the
// loaded substream, so it should be used before the next edit. Positions outside the sheet need no
// check, as they match nothing.
std::optional<Sheet::CellValue> Sheet::FindCell(int row, int column) const
{
    const auto found = rows_.find(static_cast<std::uint32_t>(row));
    if (found == rows_.end()) {
        return std::nullopt;
    }
    const Row& held = found->second;
    if (held.parsed) {
        const auto at = std::lower_bound(held.cells.begin(), held.cells.end(), column,
                                         [](const Cell& cell, int col) { return cell.column < col; });
        if (at == held.cells.end() || at->column != column) {
            return std::nullopt;
        }
        return CellValue{at->type, Stored(at->value, at->valueLength)};
    }
    // An untouched row is read where it lies, without taking it apart.
    const std::span<const std::uint8_t> records = RawRecords(held);
    for (std::size_t pos = 0; pos + 4 <= records.size();) {
        const std::uint16_t type = ReadU16(records, pos);
        const std::uint16_t length = ReadU16(records, pos + 2);
        const std::span<const std::uint8_t> data = records.subspan(pos + 4, length);
        pos += 4u + length;
        // Skips records that follow a cell, and any too short to hold row, column and XF, so the
        // reads below stay within the data.
        if (FollowsCell(type) || data.size() < 6) {
            continue;
        }
        const int first = ReadU16(data, 2);
        if (type == kMulRk) {
            const int last = ReadU16(data, data.size() - 2);
            if (column >= first && column <= last) {
                // One cell of a MULRK is handed out as if it were a single RK. For column 4 in a
                // record starting at column 2, the value begins at byte 4 + 2 * 6 + 2 = 18.
                return CellValue{kRk, data.subspan(4 + static_cast<std::size_t>(column - first) * 6 + 2, 4)};
            }
        } else if (first == column && type != kMulBlank) {
            return CellValue{type, data.subspan(6)};
        }
    }
    // A cell inside a MULBLANK ends here too. The readers then give 0.0 or empty text, the same as
    // for a blank cell in a parsed row.
    return std::nullopt;
}

// A missing cell, a text and a stored zero all read as 0.0, so the result alone doesn't tell them
// apart.
double Sheet::ReadNumber(int row, int column) const
{
    const std::optional<CellValue> cell = FindCell(row, column);
    return cell ? NumberIn(cell->type, cell->value) : 0.0;
}

std::string Sheet::ReadText(int row, int column) const
{
    const std::optional<CellValue> cell = FindCell(row, column);
    if (!cell) {
        return {};
    }
    if (cell->type == kLabelSst && cell->value.size() >= 4) {
        const std::uint32_t index = ReadU32(cell->value, 0);
        // An index beyond the shared table gives empty text instead of a lookup out of range.
        return index < strings_.Count() ? strings_.Text(index) : std::string();
    }
    if (cell->type == kLabel) {
        return LabelText(cell->value);
    }
    return {};
}

// Goes from the highest row down and skips rows that have a ROW record but no cells. With cells in
// rows 0 and 5 the answer is 6; gaps in between are not offered.
int Sheet::FirstFreeRow() const
{
    for (auto row = rows_.rbegin(); row != rows_.rend(); ++row) {
        if (row->second.HasCells()) {
            return static_cast<int>(row->first) + 1;
        }
    }
    return 0;
}

// Rows still held raw add nothing, because setting a format takes the row apart first.
void Sheet::CollectFormats(std::set<const Format*>& used) const
{
    for (const auto& [index, row] : rows_) {
        for (const Cell& cell : row.cells) {
            if (cell.format != nullptr) {
                used.insert(cell.format);
            }
        }
    }
}

// Counts cells, not distinct strings: two cells with the same text count as two. Raw rows supply
// the number gathered on loading, so they needn't be taken apart.
std::uint32_t Sheet::SharedStringCells() const
{
    std::uint32_t count = 0;
    for (const auto& [index, row] : rows_) {
        if (!row.parsed) {
            count += row.rawSharedStrings;
            continue;
        }
        for (const Cell& cell : row.cells) {
            count += cell.type == kLabelSst ? 1 : 0;
        }
    }
    return count;
}

// Writes the rows block by block: the ROW records of the block, then the cells of its rows in the
// same order, then a DBCELL with the distances between them. The start of each DBCELL is handed
// back so that Write can enter it in INDEX.
void Sheet::WriteCells(Bytes& stream, const std::function<std::uint16_t(const Format*)>& xfOf,
                       std::vector<std::uint32_t>& dbCellPositions) const
{
    auto begin = rows_.begin();
    while (begin != rows_.end()) {
        const std::uint32_t block = begin->first / kRowsPerBlock;
        auto end = begin;
        while (end != rows_.end() && end->first / kRowsPerBlock == block) {
            ++end;
        }
        const std::size_t firstRowRecord = stream.size();
        for (auto row = begin; row != end; ++row) {
            Bytes record = row->second.record;
            if (record.size() < 16) {
                // A row without its own ROW record: default height, no format.
                record.clear();
                PutU16(record, static_cast<std::uint16_t>(row->first));
                // This word and the next are the column range; they stay zero unless the row has
                // cells, in which case they are set below.
                PutU16(record, 0);
                PutU16(record, 0);
                PutU16(record, 0x00FF);
                PutU16(record, 0);
                PutU16(record, 0);
                PutU32(record, 0x000F0100);
            }
            if (row->second.HasCells()) {
                // Refreshed on every write, since edits may have widened the range that the loaded
                // ROW record states.
                SetU16(record, 2, row->second.FirstColumn());
                SetU16(record, 4, row->second.EndColumn());
            }
            AppendRecord(stream, kRow, record);
        }
        std::vector<std::size_t> firstCells;
        for (auto row = begin; row != end; ++row) {
            // Noted for rows without cells too, so that DBCELL has one entry per ROW record of the
            // block.
            firstCells.push_back(stream.size());
            if (!row->second.parsed) {
                const std::span<const std::uint8_t> raw = RawRecords(row->second);
                // An untouched row goes out byte for byte. Its records already carry the right row
                // number, and their order and following records stay as loaded.
                stream.insert(stream.end(), raw.begin(), raw.end());
                continue;
            }
            const std::vector<Cell>& cells = row->second.cells;
            const auto rowIndex = static_cast<std::uint16_t>(row->first);
            for (std::size_t i = 0; i < cells.size();) {
                const Cell& cell = cells[i];
                const std::uint16_t xf = cell.format != nullptr ? xfOf(cell.format) : cell.xf;
                // Runs of RK or blank cells side by side go out as one MULRK or MULBLANK.
                std::size_t run = 1;
                const std::uint32_t plainLength = cell.type == kRk ? 4 : 0;
                // A cell with following records stays on its own, since those must come straight
                // after it. A value of unexpected length is not merged either, as MULRK and
                // MULBLANK have a fixed size per cell.
                if ((cell.type == kRk || cell.type == kBlank) && cell.valueLength == plainLength && cell.trailingLength == 0) {
                    while (i + run < cells.size() && cells[i + run].type == cell.type &&
                           cells[i + run].column == cell.column + run && cells[i + run].trailingLength == 0 &&
                           cells[i + run].valueLength == plainLength) {
                        // RK cells in columns 2, 3, 4 and 6 make one run of three, written as a
                        // MULRK, and then a single RK for column 6.
                        ++run;
                    }
                }
                if (run == 1) {
                    const std::span<const std::uint8_t> value = Stored(cell.value, cell.valueLength);
                    PutU16(stream, cell.type);
                    PutU16(stream, static_cast<std::uint16_t>(6 + value.size()));
                    PutU16(stream, rowIndex);
                    PutU16(stream, cell.column);
                    PutU16(stream, xf);
                    stream.insert(stream.end(), value.begin(), value.end());
                    const std::span<const std::uint8_t> trailing = Stored(cell.trailing, cell.trailingLength);
                    stream.insert(stream.end(), trailing.begin(), trailing.end());
                } else {
                    const std::size_t each = cell.type == kRk ? 6 : 2;
                    PutU16(stream, cell.type == kRk ? kMulRk : kMulBlank);
                    // Row, first column and last column take six bytes; three RK cells add 18,
                    // which makes 24.
                    PutU16(stream, static_cast<std::uint16_t>(6 + run * each));
                    PutU16(stream, rowIndex);
                    PutU16(stream, cell.column);
                    for (std::size_t k = i; k < i + run; ++k) {
                        PutU16(stream, cells[k].format != nullptr ? xfOf(cells[k].format) : cells[k].xf);
                        const std::span<const std::uint8_t> value = Stored(cells[k].value, cells[k].valueLength);
                        stream.insert(stream.end(), value.begin(), value.end());
                    }
                    // The last column closes the record; the constructor and FindCell read it from
                    // the final two bytes.
                    PutU16(stream, cells[i + run - 1].column);
                }
                i += run;
            }
        }
        Bytes dbCell;
        // The stream now ends where the DBCELL will begin, so this is the distance back from it to
        // the block's first ROW record.
        PutU32(dbCell, static_cast<std::uint32_t>(stream.size() - firstRowRecord));
        // The first offset counts from the end of the first ROW record, later ones from the
        // previous row's first cell. With ROW records at 100 and 120 and cells starting at 140 and
        // 170, the entries are 20 and 30.
        std::size_t previous = firstRowRecord + kRowRecordSize;
        for (const std::size_t position : firstCells) {
            PutU16(dbCell, static_cast<std::uint16_t>(position - previous));
            previous = position;
        }
        // Taken before the record is appended, because INDEX points at the DBCELL's header.
        dbCellPositions.push_back(static_cast<std::uint32_t>(stream.size()));
        AppendRecord(stream, kDbCell, dbCell);
        begin = end;
    }
}

// Appends the sheet to `stream`. The positions stored in INDEX count from the start of `stream`,
// so whatever precedes the sheet in the workbook must already be there.
void Sheet::Write(Bytes& stream, const std::function<std::uint16_t(const Format*)>& xfOf) const
{
    std::uint32_t firstRow = 0;
    std::uint32_t lastRow = 0;  // one past
    std::uint16_t firstColumn = 0xFFFF;
    std::uint16_t lastColumn = 0;  // one past
    for (const auto& [index, row] : rows_) {
        if (!row.HasCells()) {
            continue;
        }
        // Zero means no row with cells has been seen yet; afterwards lastRow is at least 1, even
        // for row 0.
        if (lastRow == 0) {
            firstRow = index;
        }
        lastRow = index + 1;
        firstColumn = std::min(firstColumn, row.FirstColumn());
        lastColumn = std::max(lastColumn, row.EndColumn());
    }
    if (lastRow == 0) {
        // Without cells the range is all zeros; the starting value 0xFFFF must not reach
        // DIMENSIONS.
        firstColumn = 0;
    }
    // INDEX needs its full size before the cells are written, so blocks are counted ahead, by the
    // same grouping as in WriteCells. Rows 3, 31 and 40 make two blocks.
    std::size_t blocks = 0;
    // No real block has this number, so the first row starts a new one.
    std::uint32_t previousBlock = 0xFFFFFFFF;
    for (const auto& [index, row] : rows_) {
        if (index / kRowsPerBlock != previousBlock) {
            ++blocks;
            previousBlock = index / kRowsPerBlock;
        }
    }

    std::size_t indexPosition = 0;
    std::uint32_t defColWidthPosition = 0;
    std::vector<std::uint32_t> dbCellPositions;
    // Runs one step past the last record so that a part placed at the very end is still written.
    // Within a step the order is INDEX, DIMENSIONS, cells, then the kept record.
    for (std::size_t i = 0; i <= records_.size(); ++i) {
        if (i == indexAt_) {
            indexPosition = stream.size();
            Bytes index;
            PutU32(index, 0);
            // INDEX spans all rows held, including those with just a ROW record, while DIMENSIONS
            // covers only rows with cells.
            PutU32(index, rows_.empty() ? 0 : rows_.begin()->first);
            PutU32(index, rows_.empty() ? 0 : rows_.rbegin()->first + 1);
            // Holds the place of the DEFCOLWIDTH position, which is filled in after the loop, like
            // the block slots reserved next.
            PutU32(index, 0);
            index.resize(index.size() + 4 * blocks, 0);
            AppendRecord(stream, kIndex, index);
        }
        if (i == dimensionsAt_) {
            Bytes dimensions;
            PutU32(dimensions, firstRow);
            PutU32(dimensions, lastRow);
            PutU16(dimensions, firstColumn);
            PutU16(dimensions, lastColumn);
            PutU16(dimensions, 0);
            AppendRecord(stream, kDimensions, dimensions);
        }
        if (i == cellsAt_) {
            WriteCells(stream, xfOf, dbCellPositions);
        }
        if (i == records_.size()) {
            break;
        }
        if (records_[i].type == kDefColWidth) {
            defColWidthPosition = static_cast<std::uint32_t>(stream.size());
        }
        AppendRecord(stream, records_[i].type, records_[i].data);
    }
    // Skips the record header. The DEFCOLWIDTH position is at byte 12 of the data and the block
    // slots start at 16, so the slot of block entry 2 is at 24.
    const std::size_t indexData = indexPosition + 4;
    // Both kinds of position lie behind INDEX in the stream and are known only now. Without a
    // DEFCOLWIDTH record the field stays zero.
    SetU32(stream, indexData + 12, defColWidthPosition);
    for (std::size_t b = 0; b < dbCellPositions.size(); ++b) {
        SetU32(stream, indexData + 16 + 4 * b, dbCellPositions[b]);
    }
}

}  // namespace jizdomat
