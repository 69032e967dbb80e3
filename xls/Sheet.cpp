/*
 * Takes a BIFF8 worksheet substream apart, lets its cells be read and changed, and puts the sheet
 * together again. Loading sorts the records into two kinds: the cell table, held by row as pieces
 * that point into the substream, and the other records, copied in order, with INDEX, DIMENSIONS
 * and DBCELL dropped because Write makes them anew. A row stays raw until something is written to
 * it; then it is parsed into cells whose bytes lie in the shared store_, and from then on it is
 * written from those cells. Readers handle both forms. Since raw rows are read, and handed to the
 * output stream, where they lie, the substream must outlive the sheet and stay until that stream
 * is written.
 */
#include "xls/Sheet.h"
#include "xls/WorkbookError.h"

#include "xls/PrintSetup.h"
#include "xls/SharedStrings.h"
#include "xls/UnicodeText.h"
#include "compoundfile/ResidentBytes.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace jizdomat {

using namespace biff;

namespace {

// Header and body of a ROW record. WriteDbCell needs it because the first step in a DBCELL is
// counted from the end of the block's first ROW record.
constexpr std::size_t kRowRecordSize = 4 + 16;
// Rows are grouped by index / 32: rows 0 to 31 are block 0, and row 70 falls in block 2.
// WriteCells and BlockCount must divide alike.
constexpr std::uint32_t kRowsPerBlock = 32;

// The types whose body begins with row, column and XF for exactly one cell. MULRK and MULBLANK are
// left out because their layout differs; callers deal with them separately.
bool IsSingleCell(std::uint16_t type)
{
    switch (type) {
    case kBlank:
    case kNumber:
    case kLabel:
    case kBoolErr:
    case kRk:
    case kLabelSst:
    case kRString:
    case kFormula:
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

// An RK packs a number into 32 bits: bit 1 says the upper 30 bits are a signed integer, otherwise
// they are the top of a double; bit 0 says the result is to be divided by 100. For example 0x134B
// has both bits set: 0x134B >> 2 is 1234, which gives 12.34.
double RkToDouble(std::uint32_t rk)
{
    double value = 0.0;
    if (rk & 0x02) {
        // The cast to a signed type comes before the shift, so that negative integers keep their
        // sign.
        value = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
    } else {
        // The two flag bits are cleared and the 34 low bits of the double are zero: 0x3FF00000
        // becomes 1.0.
        const std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return (rk & 0x01) ? value / 100.0 : value;
}

// The number a cell record holds, from the bytes after row, column and XF.
double NumberIn(std::uint16_t type, std::span<const std::uint8_t> value)
{
    // A value too short for its type, or a type without a number, gives 0.0, which looks the same
    // as a real zero; NumberOf tells them apart.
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
    // Three bytes come before the characters: a 16-bit count and a flag byte whose lowest bit says
    // whether each character takes two bytes.
    if (value.size() < 3) {
        return {};
    }
    const std::size_t count = ReadU16(value, 0);
    const bool highByte = (value[2] & 0x01) != 0;
    const std::size_t width = highByte ? 2 : 1;
    // Checked before the loop reads anything: three two-byte characters need 3 + 3 * 2 = 9 bytes.
    if (value.size() < 3 + count * width) {
        return {};
    }
    std::u16string chars(count, u'\0');
    for (std::size_t i = 0; i < count; ++i) {
        chars[i] = highByte ? ReadU16(value, 3 + 2 * i) : value[3 + i];
    }
    return Utf16ToUtf8(chars);
}

// The guard of the writing methods. The reading ones do without it, since a place outside the
// sheet is simply not found.
bool Inside(int row, int column)
{
    return row >= 0 && row < Sheet::kRowCount && column >= 0 && column < Sheet::kColumnCount;
}

// The cell at `column` in a row's cells (sorted by column), or where it would go.
template <typename Cells>
auto FindCell(Cells& cells, int column)
{
    // The result may be the end or a cell further right, so callers compare its column before
    // using it.
    return std::lower_bound(cells.begin(), cells.end(), column,
                            [](const auto& cell, int col) { return cell.column < col; });
}

// DBCELL: the way back to the block's first ROW record, and the steps between
// the first cell records of its rows.
void WriteDbCell(StreamPieces& stream, std::size_t firstRowRecord, const std::vector<std::size_t>& firstCells)
{
    Bytes dbCell;
    // The distance is taken from where the DBCELL itself will begin, so nothing may be appended
    // between the block's last cell and this call.
    PutU32(dbCell, static_cast<std::uint32_t>(stream.Size() - firstRowRecord));
    // Each step runs from the position before it. With two ROW records at 1000 and 1020 and cells
    // starting at 1040 and 1100, the steps are 1040 - 1020 = 20 and 1100 - 1040 = 60.
    std::size_t previous = firstRowRecord + kRowRecordSize;
    for (const std::size_t position : firstCells) {
        PutU16(dbCell, static_cast<std::uint16_t>(position - previous));
        previous = position;
    }
    AppendRecord(stream.Own(), kDbCell, dbCell);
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

// Walks the records once. `depth` counts open BOF records, so only records at depth 1 are the
// sheet's own; those of an embedded substream, such as a chart, go into records_ untouched, even
// where their types are ones the sheet rebuilds. Bytes after the sheet's EOF are not looked at.
Sheet::Sheet(std::span<const std::uint8_t> substream, SharedStrings& strings, std::uint16_t defaultXf)
    : substream_(substream), strings_(strings), defaultXf_(defaultXf)
{
    Placement found;
    int depth = 0;
    Reading reading;
    // Zeroed by the system as touched: the rows a sheet does not use cost nothing.
    reading.where = {static_cast<std::uint32_t*>(std::calloc(kRowCount, sizeof(std::uint32_t))), std::free};
    if (!reading.where) {
        throw std::bad_alloc();
    }
    std::size_t pos = 0;
    while (pos + 4 <= substream.size()) {
        const std::uint16_t type = LoadU16(substream.data() + pos);
        const std::uint16_t length = LoadU16(substream.data() + pos + 2);
        // The loop condition leaves at least four bytes after `pos`, so this subtraction cannot
        // wrap.
        if (substream.size() - pos - 4 < length) {
            RequireBytes(substream, pos + 4, length);
        }
        const std::size_t offset = pos;
        pos += 4 + length;
        if (depth == 1) {
            if (type == kIndex) {
                // The record itself is dropped; what is kept is the position among records_ before
                // which Write puts the new one. DIMENSIONS and the cells are placed the same way.
                indexAt_ = records_.size();
                found.index = true;
                continue;
            }
            if (type == kDimensions) {
                dimensionsAt_ = records_.size();
                found.dimensions = true;
                // Room for the rows it names and a quarter more for the rows
                // added below them, in pages made resident at once.
                if (length >= 8) {
                    const std::uint32_t first = LoadU32(substream.data() + offset + 4);
                    const std::uint32_t end = LoadU32(substream.data() + offset + 8);
                    if (first < end) {
                        // The row range comes from the file and may be far too large, so it is
                        // capped before memory is reserved. It only sets the capacity: rows 0 to
                        // 1000 reserve room for 1250, and rows beyond that still fit.
                        const std::uint32_t rows = std::min<std::uint32_t>(end - first, kRowCount);
                        ReserveResident(rows_, rows + rows / 4);
                    }
                }
                continue;
            }
            if (TakeCellTableRecord(type, substream.subspan(offset, 4u + length), offset, reading)) {
                // The first record of the cell table fixes its place. Cell records found later
                // among other records are written back at this one place too.
                if (!found.cells) {
                    cellsAt_ = records_.size();
                    found.cells = true;
                }
                // A cursor is set only after a cell record, not after ROW or DBCELL, so there is a
                // row whose records may go on from here.
                if (reading.cursor != kNoRow) {
                    pos = TakeRowRun(pos, reading);
                }
                continue;
            }
        }
        const std::span<const std::uint8_t> data = substream.subspan(offset + 4, length);
        // The record is also kept in records_; only its lowest row is noted, for FirstFreeRow.
        if (depth == 1 && type == kMergedCells) {
            NoteMergedCells(data);
        }
        if (type == kBof) {
            ++depth;
        } else if (type == kEof) {
            --depth;
        }
        records_.push_back(Record{type, Bytes(data.begin(), data.end())});
        if (depth == 0) {
            break;
        }
    }
    // Later code counts on this: PlaceRebuiltRecords uses position 1 and takes the last record to
    // be the EOF.
    if (records_.size() < 2 || records_.back().type != kEof) {
        throw DamagedWorkbook(WorkbookFault::SheetEndsBeforeEof);
    }
    // Rows were appended as they first turned up, while FindRow and TouchRow search by halves.
    // Sorting has to wait until here, because `reading` holds positions in rows_ that it would
    // make wrong.
    if (!reading.inOrder) {
        std::sort(rows_.begin(), rows_.end(), [](const Row& a, const Row& b) { return a.index < b.index; });
    }
    PlaceRebuiltRecords(found);
    // Every row is still raw at this point, so this adds up the counters kept while reading.
    sharedStringCellsAtLoad_ = SharedStringCells();
}

// Returns true when the record belongs to the cell table and so must stay out of records_. A cell
// record is not copied: its row's last piece is lengthened over it, and the row's column extent
// and shared string counter are brought up to date. Multi-cell records are checked here, so that
// later readers of raw rows can work out positions in them without checking again.
bool Sheet::TakeCellTableRecord(std::uint16_t type, std::span<const std::uint8_t> whole, std::size_t offset,
                                Reading& reading)
{
    // Every cell record of the sheet comes through here: its fields are read
    // from the bytes once their length is known to hold them.
    const std::uint8_t* data = whole.data() + 4;
    const std::size_t length = whole.size() - 4;
    const bool multi = type == kMulRk || type == kMulBlank;
    // A STRING or CONTINUE belongs to a cell only while the cursor stands. A CONTINUE after a
    // drawing record finds none and is kept in records_ behind that record.
    const bool follows = !multi && reading.cursor != kNoRow && FollowsCell(type);
    if (!multi && !follows && !IsSingleCell(type)) {
        if (type == kRow) {
            // The piece for a ROW record leaves out the four header bytes, unlike the cell pieces,
            // and WriteRowRecords steps back over them. A second ROW record for the same row
            // replaces the first.
            RequireBytes(whole.subspan(4), 0, 16);
            // Left where it lies, like the row's cells: copied out only if the row is touched.
            rows_[RowRead(reading, LoadU16(data))].rowRecord =
                Piece{static_cast<std::uint32_t>(offset + 4), static_cast<std::uint32_t>(length)};
        }
        // DBCELL is rebuilt on write; any other record ends the cell table's run.
        reading.cursor = kNoRow;
        return type == kRow || type == kDbCell;
    }
    if (length < 4) {
        RequireBytes(whole.subspan(4), 0, 4);
    }
    // A following record is not asked for a row of its own: it goes with the cell before it.
    const std::uint32_t rowIndex = follows ? reading.cursorIndex : LoadU16(data);
    if (reading.cursor == kNoRow || rowIndex != reading.cursorIndex) {
        reading.cursor = RowRead(reading, rowIndex);
        reading.cursorIndex = rowIndex;
    }
    // Taken only after RowRead, which may add to rows_ and so move the rows.
    Row& row = rows_[reading.cursor];
    // Records of other rows may come in between: the row is then held in
    // several pieces, still as read, and written back piece after piece.
    Piece* tail = row.laterPieces.empty() ? &row.raw : &row.laterPieces.back();
    // Say a row's cell fills bytes 100 to 113, another row's cell 114 to 127, and the first row
    // goes on at 128: its piece ends at 114, not 128, so a second piece is begun.
    if (tail->length == 0) {
        tail->offset = static_cast<std::uint32_t>(offset);
    } else if (tail->offset + tail->length != offset) {
        tail = &row.laterPieces.emplace_back(Piece{static_cast<std::uint32_t>(offset), 0});
    }
    tail->length += static_cast<std::uint32_t>(whole.size());
    if (follows) {
        return true;
    }
    const std::uint16_t first = LoadU16(data + 2);
    std::uint16_t last = first;
    if (multi) {
        const std::size_t each = type == kMulRk ? 6 : 2;
        // Row, first column and last column take six bytes; with fewer, the `length - 6` below
        // would wrap around.
        RequireBytes(whole.subspan(4), 0, 6);
        last = LoadU16(data + length - 2);
        // The length must agree with the columns named. A MULRK for columns 2 to 4 holds three
        // entries of six bytes, so its body is 6 + 18 = 24 bytes long.
        if ((length - 6) % each != 0 || last < first || (length - 6) / each != std::size_t{last} - first + 1u) {
            throw DamagedWorkbook(WorkbookFault::MultiCellLengthWrong);
        }
    }
    if (first >= kColumnCount || last >= kColumnCount || last < first) {
        throw DamagedWorkbook(WorkbookFault::CellOutsideSheet);
    }
    row.rawFirstColumn = std::min(row.rawFirstColumn, first);
    // The end is one past the last column, as ROW and DIMENSIONS want it.
    row.rawEndColumn = std::max<std::uint16_t>(row.rawEndColumn, static_cast<std::uint16_t>(last + 1));
    row.rawSharedStrings += type == kLabelSst ? 1 : 0;
    return true;
}

// Starts where the record just taken ends, which is also the end of the row's last piece, and
// returns the position of the first record it did not take. The constructor goes on from there and
// meets that record in the ordinary way, so faults are reported in one place only.
std::size_t Sheet::TakeRowRun(std::size_t pos, const Reading& reading)
{
    // Most records of a sheet are cells of the row before them, lying right
    // after its last piece: these only lengthen that piece and widen the row's
    // columns, checked as TakeCellTableRecord checks them. Whatever needs more
    // (another row, a damaged record) ends the run.
    Row& row = rows_[reading.cursor];
    Piece& tail = row.laterPieces.empty() ? row.raw : row.laterPieces.back();
    const std::uint8_t* const bytes = substream_.data();
    const std::size_t size = substream_.size();
    const std::size_t start = pos;
    // The totals are held in locals while the loop runs and stored after it, so every way out of
    // the loop must be a break.
    std::uint16_t firstColumn = row.rawFirstColumn;
    std::uint16_t endColumn = row.rawEndColumn;
    std::uint32_t sharedStrings = row.rawSharedStrings;
    const std::uint32_t rowIndex = reading.cursorIndex;
    while (size - pos >= 4) {
        const std::uint16_t type = LoadU16(bytes + pos);
        const std::uint16_t length = LoadU16(bytes + pos + 2);
        if (size - pos - 4 < length) {
            break;
        }
        // The two kinds a trip book is made of are told first.
        const bool sharedString = type == kLabelSst;
        if (sharedString || type == kNumber || IsSingleCell(type)) {
            // Four bytes of body are needed before row and column may be read.
            if (length < 4 || LoadU16(bytes + pos + 4) != rowIndex) {
                break;
            }
            const std::uint16_t column = LoadU16(bytes + pos + 6);
            if (column >= kColumnCount) {
                break;
            }
            firstColumn = std::min(firstColumn, column);
            endColumn = std::max<std::uint16_t>(endColumn, static_cast<std::uint16_t>(column + 1));
            sharedStrings += sharedString ? 1 : 0;
        } else if (!FollowsCell(type)) {
            // MULRK and MULBLANK stop the run here too, as their lengths are checked in
            // TakeCellTableRecord. So do BOF and EOF, which the constructor must see to keep its
            // depth right.
            break;
        }
        pos += 4u + length;
    }
    tail.length += static_cast<std::uint32_t>(pos - start);
    row.rawFirstColumn = firstColumn;
    row.rawEndColumn = endColumn;
    row.rawSharedStrings = sharedStrings;
    return pos;
}

// Gives the row's position in rows_, adding the row when it is first met. `where` holds that
// position plus one, so that its zeroed memory means "not seen yet". Adding a row may move the
// others, so references to rows taken earlier must not be used afterwards.
std::size_t Sheet::RowRead(Reading& reading, std::uint32_t index)
{
    std::uint32_t& where = reading.where[index];
    if (where == 0) {
        // Rows met as 3, 7, 5 clear the flag at 5, and the constructor then sorts them.
        reading.inOrder = reading.inOrder && (rows_.empty() || rows_.back().index < index);
        rows_.emplace_back().index = index;
        where = static_cast<std::uint32_t>(rows_.size());
    }
    return where - 1;
}

// Needs rows_ sorted. A negative index turns into a very large unsigned one and is not found.
const Sheet::Row* Sheet::FindRow(int index) const
{
    const auto at = std::lower_bound(rows_.begin(), rows_.end(), static_cast<std::uint32_t>(index),
                                     [](const Row& row, std::uint32_t i) { return row.index < i; });
    return at != rows_.end() && at->index == static_cast<std::uint32_t>(index) ? &*at : nullptr;
}

void Sheet::NoteMergedCells(std::span<const std::uint8_t> data)
{
    // Each range: first row, last row, first column, last column. A record cut
    // short gives the ranges it holds whole.
    const std::size_t count = data.size() >= 2 ? ReadU16(data, 0) : 0;
    // Range i ends at byte 2 + 8 * (i + 1), so a count larger than the record holds does no harm.
    // A range whose last row is 9 raises mergedEnd_ to at least 10.
    for (std::size_t i = 0; i < count && 2 + 8 * (i + 1) <= data.size(); ++i) {
        const int lastRow = ReadU16(data, 2 + 8 * i + 2);
        mergedEnd_ = std::max(mergedEnd_, lastRow + 1);
    }
}

// Chooses places for the rebuilt records the sheet came without. The order of the steps matters:
// DIMENSIONS may take its place from the cells, and the cells, when there are none, take theirs
// from DIMENSIONS.
void Sheet::PlaceRebuiltRecords(const Placement& found)
{
    if (!found.index) {
        // Right behind the first record.
        indexAt_ = 1;
    }
    if (!found.dimensions && found.cells) {
        // Sharing a position is enough, since Write puts DIMENSIONS before the cells when both
        // stand at the same one.
        dimensionsAt_ = cellsAt_;
    } else if (!found.dimensions) {
        // A sheet without DIMENSIONS gets one before its window settings (or its EOF).
        const auto window =
            std::find_if(records_.begin(), records_.end(), [](const Record& r) { return r.type == kWindow2; });
        dimensionsAt_ =
            window != records_.end() ? static_cast<std::size_t>(window - records_.begin()) : records_.size() - 1;
    }
    if (!found.cells) {
        cellsAt_ = dimensionsAt_;
    }
}

// Turns a raw row into cells, once and for good: its pieces are dropped at the end, and the row is
// then read and written from `cells`. The ROW record's piece stays, as WriteRowRecords still takes
// the row's height and format from it.
void Sheet::Parse(Row& row)
{
    if (row.parsed) {
        return;
    }
    row.parsed = true;
    // Points into row.cells, where the next insertion may move the cells; ReadCellRecord renews it
    // with each cell record, before it is used again.
    Cell* last = nullptr;
    ForEachRawRecord(row, [&](std::uint16_t type, std::span<const std::uint8_t> whole) {
        if (FollowsCell(type) && last != nullptr) {
            AppendTrailing(*last, whole);
        } else if (!FollowsCell(type)) {
            last = ReadCellRecord(row, type, whole.subspan(4));
        }
        return true;
    });
    row.raw = Piece{};
    row.laterPieces.clear();
}

// A cell knows its trailing records by one offset and one length, so they must lie side by side in
// store_. That holds because Parse adds them one after another, before the next cell's value. A
// FORMULA followed by SHRFMLA and STRING thus carries both as one stretch.
void Sheet::AppendTrailing(Cell& cell, std::span<const std::uint8_t> whole)
{
    if (cell.trailingLength == 0) {
        cell.trailing = static_cast<std::uint32_t>(store_.size());
    }
    store_.insert(store_.end(), whole.begin(), whole.end());
    cell.trailingLength += static_cast<std::uint32_t>(whole.size());
}

// Returns the last cell made, since any records that follow belong to that one.
Sheet::Cell* Sheet::ReadCellRecord(Row& row, std::uint16_t type, std::span<const std::uint8_t> data)
{
    const int first = ReadU16(data, 2);
    if (type == kMulRk || type == kMulBlank) {
        // Several cells in one record: held cell by cell, merged again on write.
        const std::size_t each = type == kMulRk ? 6 : 2;
        if (data.size() < 6 || (data.size() - 6) % each != 0) {
            throw DamagedWorkbook(WorkbookFault::MultiCellLengthWrong);
        }
        const std::size_t count = (data.size() - 6) / each;
        Cell* cell = nullptr;
        for (std::size_t i = 0; i < count; ++i) {
            // Entries begin after row and first column, each with its XF first. In a MULRK
            // starting at column 3, entry 2 has its XF at byte 4 + 2 * 6 = 16, its RK at 18, and
            // belongs to column 5. A MULBLANK entry is the XF alone, so its value is empty.
            const std::size_t at = 4 + i * each;
            const int column = first + static_cast<int>(i);
            if (column >= kColumnCount) {
                throw DamagedWorkbook(WorkbookFault::MultiCellPastLastColumn);
            }
            cell = &PutCell(row, column, type == kMulRk ? kRk : kBlank, data.subspan(at + 2, each - 2));
            // Set after PutCell, which gives a new cell the sheet's default XF.
            cell->xf = ReadU16(data, at);
        }
        return cell;
    }
    RequireBytes(data, 0, 6);
    if (first >= kColumnCount) {
        throw DamagedWorkbook(WorkbookFault::CellOutsideSheet);
    }
    Cell& cell = PutCell(row, first, type, data.subspan(6));
    cell.xf = ReadU16(data, 4);
    return &cell;
}

// Gives the bytes of a sheet without cells, in the form the constructor reads. INDEX, DIMENSIONS
// and cells are missing on purpose: PlaceRebuiltRecords puts INDEX after the BOF and the other two
// before WINDOW2.
Bytes Sheet::NewSheetStream(const PrintSetup& setup, std::uint16_t defaultXf)
{
    std::vector<Record> records;
    records.push_back(MakeRecord(kBof, {kBiff8Version, kBofWorksheet, 0x0DBB, 0x07CC, 0x0041, 0x0000, 0x0006, 0x0000}));
    records.push_back(MakeRecord(kCalcMode, {1}));  // automatic
    records.push_back(MakeRecord(kCalcCount, {100}));
    records.push_back(MakeRecord(kRefMode, {1}));    // A1
    records.push_back(MakeRecord(kIteration, {0}));  // off
    Record delta{kDelta, {}};
    PutF64(delta.data, 0.001);
    records.push_back(std::move(delta));
    records.push_back(MakeRecord(kSaveRecalc, {1}));
    records.push_back(MakeRecord(kPrintHeaders, {0}));
    records.push_back(MakeRecord(kPrintGridlines, {0}));
    records.push_back(MakeRecord(kGridSet, {1}));
    records.push_back(MakeRecord(kGuts, {0, 0, 0, 0}));
    // Heights are in twentieths of a point: 0x00FF is 255, and 255 / 20 = 12.75.
    records.push_back(MakeRecord(kDefaultRowHeight, {0, 0x00FF}));  // 12.75 pt
    records.push_back(MakeRecord(kWsBool, {SheetOptions(setup)}));
    for (Record& record : PageSetupRecords(setup))
        records.push_back(std::move(record));
    records.push_back(MakeRecord(kDefColWidth, {8}));
    for (Record& record : ColumnWidthRecords(setup, defaultXf))
        records.push_back(std::move(record));
    // DIMENSIONS and the cells go here.
    records.push_back(MakeRecord(kWindow2, {0x06B6, 0, 0, 0x0040, 0, 0, 0, 0, 0}));
    records.push_back(Record{kEof, {}});
    Bytes stream;
    for (const Record& record : records) {
        AppendRecord(stream, record.type, record.data);
    }
    return stream;
}

// Cells hold offsets rather than pointers because store_ moves as it grows. For the same reason
// the span returned here is good only until something is next added to store_.
std::span<const std::uint8_t> Sheet::Stored(std::uint32_t offset, std::uint32_t length) const
{
    return std::span<const std::uint8_t>(store_).subspan(offset, length);
}

std::span<const std::uint8_t> Sheet::PieceBytes(Piece piece) const
{
    return substream_.subspan(piece.offset, piece.length);
}

// Calls `visit` with the type and the whole record, header included, in the order the records were
// read. When `visit` returns false the walk ends, later pieces included. Lengths need no check
// here, since a piece is made up of whole records measured at load.
template <typename Visit>
void Sheet::ForEachRawRecord(const Row& row, Visit visit) const
{
    const auto walk = [&](Piece piece) {
        const std::span<const std::uint8_t> records = PieceBytes(piece);
        for (std::size_t pos = 0; pos + 4 <= records.size();) {
            const std::uint16_t type = ReadU16(records, pos);
            const std::uint16_t length = ReadU16(records, pos + 2);
            if (!visit(type, records.subspan(pos, 4u + length))) {
                return false;
            }
            pos += 4u + length;
        }
        return true;
    };
    if (!walk(row.raw)) {
        return;
    }
    for (const Piece piece : row.laterPieces) {
        if (!walk(piece)) {
            return;
        }
    }
}

// Gives the row ready for change, parsed and, if need be, newly made. Callers check the row number
// first. A new row goes in at its sorted place, which moves the rows behind it, so references to
// other rows do not survive this call.
Sheet::Row& Sheet::TouchRow(int row)
{
    const auto index = static_cast<std::uint32_t>(row);
    auto at =
        std::lower_bound(rows_.begin(), rows_.end(), index, [](const Row& r, std::uint32_t i) { return r.index < i; });
    if (at == rows_.end() || at->index != index) {
        at = rows_.insert(at, Row{});
        at->index = index;
    }
    Parse(*at);
    return *at;
}

// Sets the cell at `column`, keeping the cells sorted. The value is copied to the end of store_,
// so it must not itself be a view into store_; bytes of a replaced value stay there unused. Of an
// old cell only XF and format pass to the new one, not its trailing records: a formula's STRING
// goes when a number is written over it. The reference returned lasts until the next insertion
// into the row.
Sheet::Cell& Sheet::PutCell(Row& row, int column, std::uint16_t type, std::span<const std::uint8_t> value)
{
    std::vector<Cell>& cells = row.cells;
    const auto at = FindCell(cells, column);
    Cell fresh;
    fresh.column = static_cast<std::uint16_t>(column);
    fresh.type = type;
    fresh.xf = defaultXf_;
    fresh.value = static_cast<std::uint32_t>(store_.size());
    fresh.valueLength = static_cast<std::uint32_t>(value.size());
    store_.insert(store_.end(), value.begin(), value.end());
    if (at != cells.end() && at->column == column) {
        // A new value keeps the cell's format: a place completed in a booked row keeps its fill.
        fresh.xf = at->xf;
        fresh.format = at->format;
        *at = fresh;
        return *at;
    }
    return *cells.insert(at, fresh);
}

bool Sheet::WriteText(int row, int column, const std::string& text)
{
    // Checked before the text is added, so that a refused write leaves no text behind in the
    // shared table.
    if (!Inside(row, column)) {
        return false;
    }
    Bytes value;
    // The cell holds only the text's index in the shared table, as four bytes.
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
    PutCell(TouchRow(row), column, kNumber, bytes);
    return true;
}

// Keeps the pointer, not a copy, so the format must live until the sheet is written; only then
// does `xfOf` turn it into an XF number. Passing null gives the cell back the XF it has of its
// own.
bool Sheet::SetCellFormat(int row, int column, const Format* format)
{
    if (!Inside(row, column)) {
        return false;
    }
    Row& touched = TouchRow(row);
    const auto at = FindCell(touched.cells, column);
    // A format on an empty cell makes it a blank cell that carries the format.
    Cell& cell = at != touched.cells.end() && at->column == column ? *at : PutCell(touched, column, kBlank, {});
    cell.format = format;
    return true;
}

// The value is a view into store_ or into the substream, so it should be used before the sheet is
// changed again.
std::optional<Sheet::CellValue> Sheet::CellAt(int row, int column) const
{
    const Row* found = FindRow(row);
    if (found == nullptr) {
        return std::nullopt;
    }
    const Row& held = *found;
    if (held.parsed) {
        const auto at = FindCell(held.cells, column);
        if (at == held.cells.end() || at->column != column) {
            return std::nullopt;
        }
        return CellValue{at->type, Stored(at->value, at->valueLength), at->xf};
    }
    // An untouched row is read where it lies, without taking it apart.
    std::optional<CellValue> cell;
    ForEachRawRecord(held, [&](std::uint16_t type, std::span<const std::uint8_t> whole) {
        const std::span<const std::uint8_t> data = whole.subspan(4);
        if (FollowsCell(type) || data.size() < 6) {
            return true;
        }
        // Blank cells inside a MULBLANK are passed over below, as they have no value to give.
        const int first = ReadU16(data, 2);
        if (type == kMulRk) {
            const int last = ReadU16(data, data.size() - 2);
            if (column >= first && column <= last) {
                // The load has checked that the record holds an entry for each column from first
                // to last, so this stays inside it. Column 5 of a MULRK starting at 3 lies at 4 +
                // 2 * 6 = 16.
                const std::size_t at = 4 + static_cast<std::size_t>(column - first) * 6;
                cell = CellValue{kRk, data.subspan(at + 2, 4), ReadU16(data, at)};
                return false;
            }
        } else if (first == column && type != kMulBlank) {
            cell = CellValue{type, data.subspan(6), ReadU16(data, 4)};
            return false;
        }
        return true;
    });
    return cell;
}

// Fills `cells` with the row's first kHeld columns in one pass, so that reading many columns of a
// row does not walk its records again for each.
void Sheet::TakeRow(std::uint32_t index, const Row& row, RowCells& cells) const
{
    cells.row_ = static_cast<int>(index);
    // Type 0 marks a column without a cell. Values and XFs are not cleared, so they mean something
    // only where the type is not 0.
    std::fill(std::begin(cells.types_), std::end(cells.types_), std::uint16_t{0});
    const auto take = [&cells](int column, std::uint16_t type, std::span<const std::uint8_t> value, std::uint16_t xf) {
        // As CellAt: the first record for a column counts.
        if (column < RowCells::kHeld && cells.types_[column] == 0) {
            cells.types_[column] = type;
            cells.values_[column] = value;
            cells.xfs_[column] = xf;
        }
    };
    if (row.parsed) {
        for (const Cell& cell : row.cells) {
            take(cell.column, cell.type, Stored(cell.value, cell.valueLength), cell.xf);
        }
        return;
    }
    ForEachRawRecord(row, [&](std::uint16_t type, std::span<const std::uint8_t> whole) {
        const std::span<const std::uint8_t> data = whole.subspan(4);
        if (FollowsCell(type) || data.size() < 6 || type == kMulBlank) {
            return true;
        }
        const int first = ReadU16(data, 2);
        if (type == kMulRk) {
            const int last = ReadU16(data, data.size() - 2);
            // A record may reach past the columns held; those are left to RowCells::At, which
            // looks them up in the sheet.
            for (int column = first; column <= last && column < RowCells::kHeld; ++column) {
                const std::size_t at = 4 + static_cast<std::size_t>(column - first) * 6;
                take(column, kRk, data.subspan(at + 2, 4), ReadU16(data, at));
            }
        } else {
            take(first, type, data.subspan(6), ReadU16(data, 4));
        }
        return true;
    });
}

std::optional<Sheet::CellValue> Sheet::RowCells::At(int column) const
{
    // Columns outside the held range are looked up in the sheet, so callers need not know where
    // that range ends.
    if (column < 0 || column >= kHeld) {
        return sheet_.CellAt(row_, column);
    }
    if (types_[column] == 0) {
        return std::nullopt;
    }
    return CellValue{types_[column], values_[column], xfs_[column]};
}

std::optional<double> Sheet::RowCells::NumberAt(int column) const
{
    return NumberOf(At(column));
}

std::string Sheet::RowCells::ReadText(int column) const
{
    return sheet_.TextOf(At(column));
}

bool Sheet::RowCells::TextIs(int column, std::string_view text) const
{
    return sheet_.TextIs(At(column), text);
}

CellKind Sheet::RowCells::KindAt(int column) const
{
    return KindOf(At(column));
}

std::uint16_t Sheet::RowCells::XfAt(int column) const
{
    const std::optional<CellValue> cell = At(column);
    // 0 also stands for a column where no cell was found.
    return cell ? cell->xf : 0;
}

// Gives 0.0 both for a zero and for a cell without a number; NumberAt keeps the two apart.
double Sheet::ReadNumber(int row, int column) const
{
    const std::optional<CellValue> cell = CellAt(row, column);
    return cell ? NumberIn(cell->type, cell->value) : 0.0;
}

std::optional<double> Sheet::NumberAt(int row, int column) const
{
    return NumberOf(CellAt(row, column));
}

std::optional<double> Sheet::NumberOf(const std::optional<CellValue>& cell)
{
    if (!cell) {
        return std::nullopt;
    }
    // These conditions repeat the ones in NumberIn and must be changed together with them;
    // otherwise the 0.0 it falls back on would pass for a number.
    const bool number = (cell->type == kNumber && cell->value.size() >= 8) ||
                        (cell->type == kRk && cell->value.size() >= 4) ||
                        (cell->type == kFormula && cell->value.size() >= 8 && ReadU16(cell->value, 6) != 0xFFFF);
    return number ? std::optional(NumberIn(cell->type, cell->value)) : std::nullopt;
}

// Tells the kind from the record type and, for formulas, from the stored result. A BLANK, or a
// number cut short, ends up as Empty because NumberOf finds nothing in it.
CellKind Sheet::KindOf(const std::optional<CellValue>& cell)
{
    if (!cell) {
        return CellKind::Empty;
    }
    switch (cell->type) {
    case kLabel:
    case kLabelSst:
    case kRString:
        return CellKind::Text;
    case kBoolErr:
        // The value, then whether it is an error code rather than a truth value.
        return cell->value.size() >= 2 && cell->value[1] != 0 ? CellKind::Error : CellKind::TruthValue;
    case kFormula:
        if (cell->value.size() >= 8 && ReadU16(cell->value, 6) == 0xFFFF) {
            // A result that is no number says in its first byte what it is.
            switch (cell->value[0]) {
            case 0:
                return CellKind::Text;
            case 1:
                return CellKind::TruthValue;
            case 2:
                return CellKind::Error;
            default:
                return CellKind::Empty;
            }
        }
        return NumberOf(cell) ? CellKind::Number : CellKind::Empty;
    default:
        return NumberOf(cell) ? CellKind::Number : CellKind::Empty;
    }
}

std::string Sheet::ReadText(int row, int column) const
{
    return TextOf(CellAt(row, column));
}

bool Sheet::TextIs(const std::optional<CellValue>& cell, std::string_view text) const
{
    if (cell && cell->type == kLabelSst && cell->value.size() >= 4) {
        const std::uint32_t index = ReadU32(cell->value, 0);
        // An index past the end of the table counts as an empty text, the same answer TextOf
        // gives, so comparing and reading agree.
        return index < strings_.Count() ? strings_.TextIs(index, text) : text.empty();
    }
    return TextOf(cell) == text;
}

// Numbers, blanks and formulas give an empty string.
std::string Sheet::TextOf(const std::optional<CellValue>& cell) const
{
    if (!cell) {
        return {};
    }
    if (cell->type == kLabelSst && cell->value.size() >= 4) {
        const std::uint32_t index = ReadU32(cell->value, 0);
        return index < strings_.Count() ? strings_.Text(index) : std::string();
    }
    // A rich text begins as a plain one; its formatting runs follow the characters.
    if (cell->type == kLabel || cell->type == kRString) {
        return LabelText(cell->value);
    }
    return {};
}

// Goes from the last row upwards, past rows that have a ROW record but no cells. If the last row
// with cells is 12 and a merged range ends in row 14, the result is 15, so new rows do not land
// inside the range.
int Sheet::FirstFreeRow() const
{
    for (auto row = rows_.rbegin(); row != rows_.rend(); ++row) {
        if (row->HasCells()) {
            return std::max(static_cast<int>(row->index) + 1, mergedEnd_);
        }
    }
    return mergedEnd_;
}

// Raw rows have no entries in `cells` and add nothing. None can be missed, as SetCellFormat parses
// a row before giving a cell a format.
void Sheet::CollectFormats(std::set<const Format*>& used) const
{
    for (const Row& row : rows_) {
        for (const Cell& cell : row.cells) {
            if (cell.format != nullptr) {
                used.insert(cell.format);
            }
        }
    }
}

// For a raw row the counter kept at load holds. For a parsed row the cells are counted, because
// the counter does not follow later changes.
std::uint32_t Sheet::SharedStringCells() const
{
    std::uint32_t count = 0;
    for (const Row& row : rows_) {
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

void Sheet::WriteRowRecords(StreamPieces& stream, Rows::const_iterator begin, Rows::const_iterator end) const
{
    for (auto row = begin; row != end; ++row) {
        // A row the program has not touched keeps its ROW record as it came,
        // column extents included: written from where it lies, header and all.
        const std::span<const std::uint8_t> read = PieceBytes(row->rowRecord);
        // Both conditions are needed: a touched row may have new column extents, and a row without
        // a ROW record has nothing to refer to.
        if (!row->parsed && read.size() >= 16) {
            stream.Refer(substream_.subspan(row->rowRecord.offset - 4, 4 + read.size()));
            continue;
        }
        // A touched row keeps the height and format of its ROW record; only the column extents are
        // set again below.
        Bytes record(read.begin(), read.end());
        if (record.size() < 16) {
            // A row without its own ROW record: default height, no format.
            record.clear();
            PutU16(record, static_cast<std::uint16_t>(row->index));
            PutU16(record, 0);
            PutU16(record, 0);
            PutU16(record, 0x00FF);
            PutU16(record, 0);
            PutU16(record, 0);
            PutU32(record, 0x000F0100);
        }
        if (row->HasCells()) {
            SetU16(record, 2, row->FirstColumn());
            SetU16(record, 4, row->EndColumn());
        }
        AppendRecord(stream.Own(), kRow, record);
    }
}

// How many cells from `i` on go out as one MULRK or MULBLANK: RK or blank
// cells side by side, with no records of their own after them.
std::size_t Sheet::RunLength(const std::vector<Cell>& cells, std::size_t i)
{
    const Cell& cell = cells[i];
    // The packed records have entries of one fixed size, so only an RK of four bytes or a blank
    // without a value can join. The XF may differ from cell to cell, since each entry has its own.
    const std::uint32_t plainLength = cell.type == kRk ? 4 : 0;
    std::size_t run = 1;
    if ((cell.type == kRk || cell.type == kBlank) && cell.valueLength == plainLength && cell.trailingLength == 0) {
        // RK cells in columns 4, 5, 6 and 8 give a run of 3 and then one of 1. The result is at
        // least 1, which keeps the loop in WriteRowCells moving.
        while (i + run < cells.size() && cells[i + run].type == cell.type &&
               cells[i + run].column == cell.column + run && cells[i + run].trailingLength == 0 &&
               cells[i + run].valueLength == plainLength) {
            ++run;
        }
    }
    return run;
}

// Writes what RunLength found, and so needs at least one cell: a single cell as its own record,
// several as one MULRK or MULBLANK.
void Sheet::WriteCellRun(Bytes& stream, std::uint16_t rowIndex, std::span<const Cell> run, const XfOf& xfOf) const
{
    // A format set by the program goes before the XF the cell was read with.
    const auto xf = [&xfOf](const Cell& cell) { return cell.format != nullptr ? xfOf(cell.format) : cell.xf; };
    const Cell& first = run.front();
    if (run.size() == 1) {
        const std::span<const std::uint8_t> value = Stored(first.value, first.valueLength);
        PutU16(stream, first.type);
        PutU16(stream, static_cast<std::uint16_t>(6 + value.size()));
        PutU16(stream, rowIndex);
        PutU16(stream, first.column);
        PutU16(stream, xf(first));
        stream.insert(stream.end(), value.begin(), value.end());
        // Trailing records are written only here; RunLength lets no cell that has them into a
        // longer run.
        const std::span<const std::uint8_t> trailing = Stored(first.trailing, first.trailingLength);
        stream.insert(stream.end(), trailing.begin(), trailing.end());
        return;
    }
    const std::size_t each = first.type == kRk ? 6 : 2;
    PutU16(stream, first.type == kRk ? kMulRk : kMulBlank);
    // Three RK cells make a body of 6 + 3 * 6 = 24 bytes, three blanks one of 6 + 3 * 2 = 12.
    PutU16(stream, static_cast<std::uint16_t>(6 + run.size() * each));
    PutU16(stream, rowIndex);
    PutU16(stream, first.column);
    for (const Cell& cell : run) {
        PutU16(stream, xf(cell));
        const std::span<const std::uint8_t> value = Stored(cell.value, cell.valueLength);
        stream.insert(stream.end(), value.begin(), value.end());
    }
    // The last column closes the record; on loading, the entry count is checked against it.
    PutU16(stream, run.back().column);
}

void Sheet::WriteRowCells(StreamPieces& stream, std::uint32_t index, const Row& row, const XfOf& xfOf) const
{
    if (!row.parsed) {
        // Written from where they lie in the book as read.
        stream.Refer(PieceBytes(row.raw));
        for (const Piece piece : row.laterPieces) {
            stream.Refer(PieceBytes(piece));
        }
        return;
    }
    const std::vector<Cell>& cells = row.cells;
    for (std::size_t i = 0; i < cells.size();) {
        const std::size_t run = RunLength(cells, i);
        WriteCellRun(stream.Own(), static_cast<std::uint16_t>(index), std::span<const Cell>(cells).subspan(i, run),
                     xfOf);
        i += run;
    }
}

// Writes the table block by block: the ROW records, then the cells row by row, then the DBCELL.
// Blocks without rows are left out, so rows 30, 31 and 100 make two blocks. The DBCELL positions
// are gathered for Write, which puts them into INDEX.
void Sheet::WriteCells(StreamPieces& stream, const XfOf& xfOf, std::vector<std::uint32_t>& dbCellPositions) const
{
    auto begin = rows_.begin();
    while (begin != rows_.end()) {
        const std::uint32_t block = begin->index / kRowsPerBlock;
        auto end = begin;
        while (end != rows_.end() && end->index / kRowsPerBlock == block) {
            ++end;
        }
        const std::size_t firstRowRecord = stream.Size();
        WriteRowRecords(stream, begin, end);
        std::vector<std::size_t> firstCells;
        for (auto row = begin; row != end; ++row) {
            // Noted for a row without cells too; the next row then has the same position, and its
            // step in DBCELL is 0.
            firstCells.push_back(stream.Size());
            WriteRowCells(stream, row->index, *row, xfOf);
        }
        // Must be read before WriteDbCell appends, as it is the position where the DBCELL begins.
        dbCellPositions.push_back(static_cast<std::uint32_t>(stream.Size()));
        WriteDbCell(stream, firstRowRecord, firstCells);
        begin = end;
    }
}

// Must agree with the blocks WriteCells makes, because INDEX gets its size from this count before
// the cells are written. Rows 5, 40, 41 and 100 lie in blocks 0, 1 and 3, which gives 3.
std::size_t Sheet::BlockCount() const
{
    std::size_t blocks = 0;
    // No row index divided by 32 can reach this value, so the first row opens a block.
    std::uint32_t previousBlock = 0xFFFFFFFF;
    for (const Row& row : rows_) {
        if (row.index / kRowsPerBlock != previousBlock) {
            ++blocks;
            previousBlock = row.index / kRowsPerBlock;
        }
    }
    return blocks;
}

// INDEX with room for one DBCELL position a block; Write fills them in.
void Sheet::WriteIndex(Bytes& stream) const
{
    Bytes index;
    PutU32(index, 0);
    PutU32(index, rows_.empty() ? 0 : rows_.front().index);
    PutU32(index, rows_.empty() ? 0 : rows_.back().index + 1);
    // Room for the position of DEFCOLWIDTH, at byte 12 of the body; Write fills it in. The DBCELL
    // positions begin at byte 16, so three blocks make a body of 28 bytes.
    PutU32(index, 0);
    index.resize(index.size() + 4 * BlockCount(), 0);
    AppendRecord(stream, kIndex, index);
}

// DIMENSIONS: the rows and columns that hold cells, each end one past the last.
void Sheet::WriteDimensions(Bytes& stream) const
{
    std::uint32_t firstRow = 0;
    std::uint32_t lastRow = 0;
    std::uint16_t firstColumn = 0xFFFF;
    std::uint16_t lastColumn = 0;
    for (const Row& row : rows_) {
        if (!row.HasCells()) {
            continue;
        }
        // lastRow is one past a row's index, so it is 0 only until the first row with cells has
        // been seen. Cells in rows 2 and 9 give 2 and 10.
        if (lastRow == 0) {
            firstRow = row.index;
        }
        lastRow = row.index + 1;
        firstColumn = std::min(firstColumn, row.FirstColumn());
        lastColumn = std::max(lastColumn, row.EndColumn());
    }
    if (lastRow == 0) {
        // Without any cells the starting value 0xFFFF would otherwise be written as the first
        // column.
        firstColumn = 0;
    }
    Bytes dimensions;
    PutU32(dimensions, firstRow);
    PutU32(dimensions, lastRow);
    PutU16(dimensions, firstColumn);
    PutU16(dimensions, lastColumn);
    PutU16(dimensions, 0);
    AppendRecord(stream, kDimensions, dimensions);
}

// Writes the kept records in order and puts the rebuilt ones in before the positions noted at
// load. INDEX comes early but names positions further on, so it is first written with zeros and
// filled in at the end.
void Sheet::Write(StreamPieces& stream, const XfOf& xfOf) const
{
    std::size_t indexPosition = 0;
    std::uint32_t defColWidthPosition = 0;
    std::vector<std::uint32_t> dbCellPositions;
    for (std::size_t i = 0; i <= records_.size(); ++i) {
        // The order of these three checks decides what comes first when positions coincide: INDEX,
        // then DIMENSIONS, then the cells.
        if (i == indexAt_) {
            indexPosition = stream.Size();
            WriteIndex(stream.Own());
        }
        if (i == dimensionsAt_) {
            WriteDimensions(stream.Own());
        }
        if (i == cellsAt_) {
            WriteCells(stream, xfOf, dbCellPositions);
        }
        if (i == records_.size()) {
            break;
        }
        if (records_[i].type == kDefColWidth) {
            defColWidthPosition = static_cast<std::uint32_t>(stream.Size());
        }
        AppendRecord(stream.Own(), records_[i].type, records_[i].data);
    }
    // Steps over the header of INDEX. The offsets 12 and 16 below must match the body WriteIndex
    // lays out. If the sheet has no DEFCOLWIDTH record, its position stays 0.
    const std::size_t indexData = indexPosition + 4;
    stream.SetU32(indexData + 12, defColWidthPosition);
    for (std::size_t b = 0; b < dbCellPositions.size(); ++b) {
        stream.SetU32(indexData + 16 + 4 * b, dbCellPositions[b]);
    }
}

}  // namespace jizdomat
