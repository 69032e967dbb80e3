// One worksheet of a workbook: its cell table held row by row, and every other
// record of the sheet kept in place. Writing the sheet rebuilds only its
// dimensions, the row index (INDEX, DBCELL) and the rows the program touched;
// every other row's ROW and cell records are written back as they were read.
#pragma once

#include "xls/BiffRecords.h"
#include "xls/CellFormat.h"
#include "compoundfile/StreamPieces.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace jizdomat {

namespace biff {
class SharedStrings;
}
struct PrintSetup;

// What a cell holds, as a reader tells a number from a text, a truth value or
// an error; a blank cell, a missing one and a formula's empty text are Empty.
enum class CellKind { Empty, Number, Text, TruthValue, Error };

class Sheet {
public:
    static constexpr int kRowCount = 65536;
    static constexpr int kColumnCount = 256;

    // The write operations answer false for a cell outside the sheet.
    // A cell written again keeps its format.
    bool WriteText(int row, int column, const std::string& text);
    bool WriteNumber(int row, int column, double value);
    bool SetCellFormat(int row, int column, const Format* format);

    // The number in a cell (a number, or a formula's number result); 0 when the
    // cell is missing or holds no number.
    double ReadNumber(int row, int column) const;
    // The number in a cell, as ReadNumber; nothing when the cell is missing or
    // holds no number (a text, a blank, a formula's text result).
    std::optional<double> NumberAt(int row, int column) const;
    // The text of a cell (its own or from the shared string table); empty when
    // the cell is missing or holds no text.
    std::string ReadText(int row, int column) const;
    // The first row below every row that holds a cell and below every merged
    // range; 0 for an empty sheet.
    int FirstFreeRow() const;

    // The cells of one row, taken in one pass over its records: reading many
    // columns of every row this way spares a lookup of the row and a walk over
    // its records for each cell.
    class RowCells;
    // Calls visit(row index, cells) for every row that holds records, top down.
    template <typename Visit>
    void ForEachRow(Visit visit) const;

    // Used by the workbook. A sheet is made from its substream (BOF to EOF) or from
    // NewSheetStream(); the substream's bytes must outlive the sheet, which reads
    // its untouched rows from them.
    Sheet(std::span<const std::uint8_t> substream, biff::SharedStrings& strings, std::uint16_t defaultXf);
    static biff::Bytes NewSheetStream(const PrintSetup& setup, std::uint16_t defaultXf);

    // The number of LABELSST cells now, and when the sheet was read.
    std::uint32_t SharedStringCells() const;
    std::uint32_t SharedStringCellsAtLoad() const { return sharedStringCellsAtLoad_; }

    // Adds the formats the sheet's cells carry to `used`.
    void CollectFormats(std::set<const Format*>& used) const;

    // Appends the sheet substream to `stream`; `xfOf` gives the XF index of a
    // format. Untouched rows are referred to where they lie in the substream
    // read, which must stay until the stream is written.
    using XfOf = std::function<std::uint16_t(const Format*)>;
    void Write(biff::StreamPieces& stream, const XfOf& xfOf) const;

private:
    // A cell the program has touched. Its bytes live in the sheet's byte store,
    // so that cells cost no allocation each.
    struct Cell {
        std::uint16_t column = 0;
        std::uint16_t type = 0;
        std::uint16_t xf = 0;
        const Format* format = nullptr;  // set by SetCellFormat, wins over xf
        std::uint32_t value = 0;         // the record's bytes after row, column and XF
        std::uint32_t valueLength = 0;
        std::uint32_t trailing = 0;  // whole records (STRING, SHRFMLA, ARRAY, TABLE) after a formula
        std::uint32_t trailingLength = 0;
    };
    // Records as read, side by side in the substream.
    struct Piece {
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
    };
    // A row keeps its ROW record and the cell records it was read with, byte for
    // byte, until the program touches it; only then are they taken apart into
    // cells. A trip book of thousands of rows is thus copied, not decoded, on
    // every run.
    struct Row {
        std::uint32_t index = 0;
        Piece rowRecord;                 // the ROW record's payload in the substream, empty when there was none
        Piece raw;                       // the cell records as read
        std::vector<Piece> laterPieces;  // more of them, where other rows' records came in between
        std::uint16_t rawFirstColumn = 0xFFFF;
        std::uint16_t rawEndColumn = 0;  // one past the last
        std::uint32_t rawSharedStrings = 0;
        bool parsed = false;  // cells holds the row, raw is no longer used
        std::vector<Cell> cells;

        bool HasCells() const { return parsed ? !cells.empty() : raw.length > 0; }
        std::uint16_t FirstColumn() const { return parsed ? cells.front().column : rawFirstColumn; }
        std::uint16_t EndColumn() const { return parsed ? cells.back().column + 1 : rawEndColumn; }
    };

    using Rows = std::vector<Row>;  // in the order of their indexes
    // While the sheet is read: where each row is in `rows_` (its position + 1,
    // by row index; rows come in the order met and are put in order at the
    // end), and the row whose cell record came last, for the records that
    // follow a formula.
    struct Reading {
        std::unique_ptr<std::uint32_t[], void (*)(void*)> where{nullptr, nullptr};
        bool inOrder = true;
        std::size_t cursor = kNoRow;  // a position in `rows_`
        std::uint32_t cursorIndex = 0;
    };
    static constexpr std::size_t kNoRow = static_cast<std::size_t>(-1);
    // Which of the rebuilt records the sheet came with.
    struct Placement {
        bool index = false;
        bool dimensions = false;
        bool cells = false;
    };

    // Takes a ROW, DBCELL or cell record (with what follows a formula) into the
    // rows; false for any other record.
    bool TakeCellTableRecord(std::uint16_t type, std::span<const std::uint8_t> whole, std::size_t offset,
                             Reading& reading);
    // Takes the records from `pos` on that go on with the row of the cell record
    // just taken, as long as they are its single cells or what follows them;
    // answers where they end. Any other record is left to TakeCellTableRecord.
    std::size_t TakeRowRun(std::size_t pos, const Reading& reading);
    std::size_t RowRead(Reading& reading, std::uint32_t index);
    const Row* FindRow(int index) const;
    void PlaceRebuiltRecords(const Placement& found);
    void NoteMergedCells(std::span<const std::uint8_t> data);
    // A cell's record type and its bytes after row, column and XF (a MULRK's
    // RK value as an RK cell's).
    struct CellValue {
        std::uint16_t type;
        std::span<const std::uint8_t> value;
        std::uint16_t xf;
    };
    std::optional<CellValue> CellAt(int row, int column) const;
    static std::optional<double> NumberOf(const std::optional<CellValue>& cell);
    static CellKind KindOf(const std::optional<CellValue>& cell);
    std::string TextOf(const std::optional<CellValue>& cell) const;
    bool TextIs(const std::optional<CellValue>& cell, std::string_view text) const;
    void TakeRow(std::uint32_t index, const Row& row, RowCells& cells) const;
    void Parse(Row& row);
    // The cell a cell record makes (MULRK and MULBLANK make several; the last is given).
    Cell* ReadCellRecord(Row& row, std::uint16_t type, std::span<const std::uint8_t> data);
    void AppendTrailing(Cell& cell, std::span<const std::uint8_t> whole);
    Cell& PutCell(Row& row, int column, std::uint16_t type, std::span<const std::uint8_t> value);
    Row& TouchRow(int row);
    std::span<const std::uint8_t> Stored(std::uint32_t offset, std::uint32_t length) const;
    std::span<const std::uint8_t> PieceBytes(Piece piece) const;
    // Calls visit(type, whole record) for the untouched row's records in the
    // order read, until it answers false.
    template <typename Visit>
    void ForEachRawRecord(const Row& row, Visit visit) const;

    std::size_t BlockCount() const;
    void WriteIndex(biff::Bytes& stream) const;
    void WriteDimensions(biff::Bytes& stream) const;
    void WriteCells(biff::StreamPieces& stream, const XfOf& xfOf, std::vector<std::uint32_t>& dbCellPositions) const;
    void WriteRowRecords(biff::StreamPieces& stream, Rows::const_iterator begin, Rows::const_iterator end) const;
    void WriteRowCells(biff::StreamPieces& stream, std::uint32_t index, const Row& row, const XfOf& xfOf) const;
    static std::size_t RunLength(const std::vector<Cell>& cells, std::size_t i);
    void WriteCellRun(biff::Bytes& stream, std::uint16_t rowIndex, std::span<const Cell> run, const XfOf& xfOf) const;

    std::vector<biff::Record> records_;  // every record but the rebuilt ones
    std::size_t indexAt_ = 1;            // INDEX, DIMENSIONS and the cell table go before these records
    std::size_t dimensionsAt_ = 0;
    std::size_t cellsAt_ = 0;
    Rows rows_;
    std::span<const std::uint8_t> substream_;
    biff::Bytes store_;  // values and trailing records of the cells the program touched
    biff::SharedStrings& strings_;
    std::uint16_t defaultXf_;
    std::uint32_t sharedStringCellsAtLoad_ = 0;
    int mergedEnd_ = 0;  // the row below the last merged range
};

class Sheet::RowCells {
public:
    // As the sheet's NumberAt and ReadText, for a cell of this row.
    std::optional<double> NumberAt(int column) const;
    std::string ReadText(int column) const;
    // ReadText(column) == text, with no more of a long text decoded than
    // that takes.
    bool TextIs(int column, std::string_view text) const;
    CellKind KindAt(int column) const;
    // The cell's format (its XF index, which DateCells reads); 0 for a missing cell.
    std::uint16_t XfAt(int column) const;

private:
    friend class Sheet;
    static constexpr int kHeld = 32;  // the columns held; the rest are looked up in the sheet

    explicit RowCells(const Sheet& sheet) : sheet_(sheet) { }
    std::optional<CellValue> At(int column) const;

    const Sheet& sheet_;
    int row_ = 0;
    std::uint16_t types_[kHeld] = {};  // 0 where the row has no cell
    std::span<const std::uint8_t> values_[kHeld];
    std::uint16_t xfs_[kHeld] = {};
};

template <typename Visit>
void Sheet::ForEachRow(Visit visit) const
{
    RowCells cells(*this);
    for (const Row& row : rows_) {
        TakeRow(row.index, row, cells);
        visit(static_cast<int>(row.index), static_cast<const RowCells&>(cells));
    }
}

}  // namespace jizdomat
