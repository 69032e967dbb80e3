// An Excel 97-2003 (BIFF8) workbook, read and written whole. A loaded workbook
// keeps everything the program does not change: its other sheets, cells,
// fonts, formats, names and records this code does not know are written back
// as they came. The sheets, cell formats and strings the program adds are
// merged in on save.
//
// Release a workbook by destroying it; its sheets and formats go with it.
#pragma once

#include "xls/BiffRecords.h"
#include "xls/CellFormat.h"
#include "xls/DateCells.h"
#include "compoundfile/CompoundFile.h"
#include "xls/PrintSetup.h"
#include "xls/SharedStrings.h"
#include "xls/Sheet.h"

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace jizdomat {

class Workbook {
public:
    // An empty workbook: the global records a new file needs and no sheet yet.
    static std::unique_ptr<Workbook> Create();

    // False when there is no file at `path`. A file that is there but cannot be
    // read as a BIFF8 workbook throws WorkbookError (Unreadable). So may GetSheet,
    // which reads a sheet when it is first asked for.
    bool Load(const std::string& path);
    // As Load, for a workbook that is only read (a report): the file is mapped
    // and its workbook stream read where it lies, its other streams are left
    // out, and Save refuses it.
    bool LoadForReading(const std::string& path);

    // Writes a new file beside `path`, flushes it to disk and renames it over
    // `path`, so that a failed save leaves the old file whole. Throws
    // WorkbookError (Unsaved).
    // `checkpoint` may throw to give the save up before the rename (SafeReplace.h).
    void Save(const std::string& path, const std::function<void()>& checkpoint = {});
    // As Save, for a workbook done with: its memory is given back while the new
    // file is flushed, not after the save (megabytes of a big book's rows and
    // strings, which take a few milliseconds to give back).
    static void SaveAndClose(std::unique_ptr<Workbook> book, const std::string& path,
                             const std::function<void()>& checkpoint = {});

    // Sheets are only added at the end: names and links in a workbook refer to
    // sheets by position. Gives nullptr for another position. The sheet prints
    // as `setup` says; its title rows only in a workbook without names and
    // links of its own.
    Sheet* InsertSheet(int position, const std::string& name, const PrintSetup& setup = {});
    // The worksheet at `position`; nullptr when there is none there (or it is a
    // chart, macro or dialog sheet, which holds no trip rows).
    Sheet* GetSheet(int position);
    int SheetCount() const { return static_cast<int>(sheets_.size()); }

    Format* AddFormat();

    // Which cell formats show a date, and the book's date system, as loaded.
    DateCells Dates() const { return DateCells::FromGlobals(globals_); }

private:
    struct SheetEntry {
        std::unique_ptr<Sheet> sheet;  // once the sheet has been asked for
        std::size_t rawOffset = 0;     // the substream as it came, in the loaded stream
        std::size_t rawLength = 0;
        std::uint8_t type = 0;  // the sheet type BOUNDSHEET gives
        biff::Bytes fresh;      // the substream of a sheet the program added
    };

    Workbook() = default;
    // Reads the globals and the sheet list of `loaded_`.
    void ReadStream();
    std::span<const std::uint8_t> Raw(const SheetEntry& entry) const;
    std::uint16_t DefaultXf() const;
    biff::StreamPieces WriteStream();
    // Save's work; `close`, when given, destroys the workbook once the file is
    // written (nothing of it is used after that).
    void Save(const std::string& path, const std::function<void()>& checkpoint, const std::function<void()>& close);

    std::vector<biff::Record> globals_;  // SST stands as an empty placeholder; EXTSST is rebuilt after it
    std::vector<SheetEntry> sheets_;
    biff::SharedStrings strings_;
    biff::CellFormats cellFormats_;
    std::vector<std::unique_ptr<Format>> formats_;
    biff::CompoundFile container_;  // everything around the workbook stream
    std::string path_;              // the file it was loaded from, for messages
    // The workbook stream as read: the sheets read their rows from it. It lies
    // in `read_` or, for a workbook only read, in `mapped_`.
    std::span<const std::uint8_t> loaded_;
    biff::Bytes read_;
    biff::MappedWorkbookStream mapped_;
    bool readOnly_ = false;
};

}  // namespace jizdomat
