#include "xls/Workbook.h"

#include "xls/NewWorkbook.h"
#include "compoundfile/ResidentBytes.h"
#include "safereplace/SafeReplace.h"
#include "xls/WorkbookError.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <system_error>

#include <sys/stat.h>

namespace jizdomat {

using namespace biff;

namespace {

constexpr std::uint8_t kWorksheetOrDialog = 0x00;  // the sheet type in BOUNDSHEET
constexpr std::uint8_t kWsBoolDialog = 0x10;       // WSBOOL's first byte: a dialog sheet

// A worksheet holds cells: not a chart, macro or dialog sheet (a dialog sheet
// has a worksheet's BOF and says what it is in its WSBOOL record).
bool IsWorksheet(std::span<const std::uint8_t> substream, std::uint8_t boundSheetType)
{
    if (boundSheetType != kWorksheetOrDialog || substream.size() < 8 || ReadU16(substream, 6) != kBofWorksheet) {
        return false;
    }
    int depth = 0;
    for (std::size_t pos = 0; pos + 4 <= substream.size();) {
        const std::uint16_t type = ReadU16(substream, pos);
        const std::uint16_t length = ReadU16(substream, pos + 2);
        depth += type == kBof ? 1 : 0;
        depth -= type == kEof ? 1 : 0;
        if (depth == 1 && type == kWsBool && length >= 1 && pos + 5 <= substream.size()) {
            return (substream[pos + 4] & kWsBoolDialog) == 0;
        }
        pos += 4u + length;
    }
    return true;
}

// Moves the stream positions in a copied sheet's INDEX record (its DBCELL and
// DEFCOLWIDTH positions) by the distance the sheet moved.
void ShiftIndexRecord(Bytes& sheet, std::int64_t distance)
{
    std::size_t pos = 0;
    int depth = 0;
    while (pos + 4 <= sheet.size()) {
        const std::uint16_t type = ReadU16(sheet, pos);
        const std::uint16_t length = ReadU16(sheet, pos + 2);
        depth += type == kBof ? 1 : 0;
        if (type == kIndex && depth == 1 && length >= 16) {
            for (std::size_t at = pos + 4 + 12; at + 4 <= pos + 4 + length; at += 4) {
                const std::uint32_t value = ReadU32(sheet, at);
                if (value != 0) {
                    SetU32(sheet, at, static_cast<std::uint32_t>(value + distance));
                }
            }
            return;
        }
        depth -= type == kEof ? 1 : 0;
        pos += 4 + length;
    }
}

}  // namespace

std::unique_ptr<Workbook> Workbook::Create()
{
    std::unique_ptr<Workbook> book(new Workbook());
    book->globals_ = NewGlobalsRecords();
    std::vector<Bytes> xfs;
    for (const Record& record : book->globals_) {
        if (record.type == kXf) {
            xfs.push_back(record.data);
        }
    }
    book->cellFormats_.Load(std::move(xfs));
    return book;
}

bool Workbook::Load(const std::string& path)
{
    struct stat info { };
    if (path.empty() || (stat(path.c_str(), &info) != 0 && errno == ENOENT)) {
        return false;
    }
    CompoundFile container;
    try {
        container = ReadCompoundFile(path);
    } catch (const CompoundFileError& error) {
        throw WorkbookError(WorkbookError::Kind::Unreadable, path, error);
    }
    read_ = std::move(container.workbook);
    loaded_ = read_;
    try {
        ReadStream();
    } catch (const DamagedRecord& error) {
        throw WorkbookError(WorkbookError::Kind::Unreadable, path, error);
    }
    container_ = std::move(container);
    path_ = path;
    return true;
}

bool Workbook::LoadForReading(const std::string& path)
{
    struct stat info { };
    if (path.empty() || (stat(path.c_str(), &info) != 0 && errno == ENOENT)) {
        return false;
    }
    try {
        mapped_ = MapWorkbookStream(path);
    } catch (const CompoundFileError& error) {
        throw WorkbookError(WorkbookError::Kind::Unreadable, path, error);
    }
    loaded_ = mapped_.Bytes();
    readOnly_ = true;
    try {
        ReadStream();
    } catch (const DamagedRecord& error) {
        throw WorkbookError(WorkbookError::Kind::Unreadable, path, error);
    }
    path_ = path;
    return true;
}

std::span<const std::uint8_t> Workbook::Raw(const SheetEntry& entry) const
{
    return std::span<const std::uint8_t>(loaded_).subspan(entry.rawOffset, entry.rawLength);
}

void Workbook::ReadStream()
{
    const std::span<const std::uint8_t> stream = loaded_;
    const std::vector<RecordAt> records = LocateSubstream(stream, 0);
    const std::span<const std::uint8_t> bof = records.front().payload;
    if (bof.size() < 4 || ReadU16(bof, 0) != kBiff8Version || ReadU16(bof, 2) != kBofGlobals) {
        throw DamagedWorkbook(WorkbookFault::NotBiff8);
    }

    std::vector<Record> globals;
    std::vector<SheetEntry> sheets;
    std::vector<Bytes> xfs;
    // The shared strings stay where they lie: the table reads them there.
    std::vector<std::span<const std::uint8_t>> sst;
    bool inSst = false;
    bool haveSst = false;
    for (const RecordAt& record : records) {
        const std::span<const std::uint8_t> whole = stream.subspan(record.offset, 4 + record.payload.size());
        if (record.type == kContinue && inSst) {
            sst.push_back(whole);
            continue;
        }
        inSst = false;
        switch (record.type) {
        case kFilePass:
            throw DamagedWorkbook(WorkbookFault::PasswordProtected);
        case kSst:
            inSst = true;
            haveSst = true;
            sst.push_back(whole);
            globals.push_back(Record{kSst, {}});
            continue;
        case kExtSst:
            continue;  // rebuilt after the SST
        case kXf:
            xfs.emplace_back(record.payload.begin(), record.payload.end());
            break;
        case kBoundSheet: {
            SheetEntry entry;
            entry.rawOffset = ReadU32(record.payload, 0);
            entry.rawLength = SubstreamLength(stream, entry.rawOffset);
            entry.type = record.payload.size() >= 6 ? record.payload[5] : kWorksheetOrDialog;
            sheets.push_back(std::move(entry));
            break;
        }
        default:
            break;
        }
        globals.push_back(Record{record.type, Bytes(record.payload.begin(), record.payload.end())});
    }
    if (xfs.empty()) {
        throw DamagedWorkbook(WorkbookFault::NoCellFormats);
    }
    if (!haveSst) {
        globals.insert(globals.end() - 1, Record{kSst, {}});
    }
    SharedStrings strings;
    strings.Load(sst);

    globals_ = std::move(globals);
    sheets_ = std::move(sheets);
    strings_ = std::move(strings);
    cellFormats_.Load(std::move(xfs));
    formats_.clear();
}

std::uint16_t Workbook::DefaultXf() const
{
    return static_cast<std::uint16_t>(std::min<std::size_t>(kDefaultCellXf, cellFormats_.Count() - 1));
}

Sheet* Workbook::InsertSheet(int position, const std::string& name, const PrintSetup& setup)
{
    if (position != SheetCount()) {
        return nullptr;
    }
    // The new BOUNDSHEET goes after the last one, or before the records that follow
    // the sheet list in a workbook that has none.
    auto at =
        std::find_if(globals_.rbegin(), globals_.rend(), [](const Record& r) { return r.type == kBoundSheet; }).base();
    if (at == globals_.begin()) {
        at = std::find_if(globals_.begin(), globals_.end(), [](const Record& r) {
            return r.type == kCountry || r.type == kSupBook || r.type == kExternSheet || r.type == kName ||
                   r.type == kSst || r.type == kEof;
        });
    }
    globals_.insert(at, BoundSheetRecord(name));
    const bool linked = std::any_of(globals_.begin(), globals_.end(), [](const Record& r) {
        return r.type == kSupBook || r.type == kExternSheet || r.type == kName;
    });
    if (setup.nTitleRows > 0 && !linked) {
        // After the sheet list and COUNTRY, before the string table.
        const auto sst = std::find_if(globals_.begin(), globals_.end(), [](const Record& r) { return r.type == kSst; });
        const std::vector<Record> titles = PrintTitlesRecords(SheetCount() + 1, position, setup.nTitleRows);
        globals_.insert(sst, titles.begin(), titles.end());
    }
    SheetEntry entry;
    entry.fresh = Sheet::NewSheetStream(setup, DefaultXf());
    entry.sheet = std::make_unique<Sheet>(entry.fresh, strings_, DefaultXf());
    sheets_.push_back(std::move(entry));
    return sheets_.back().sheet.get();
}

Sheet* Workbook::GetSheet(int position)
{
    if (position < 0 || position >= SheetCount()) {
        return nullptr;
    }
    SheetEntry& entry = sheets_[static_cast<std::size_t>(position)];
    if (!entry.sheet) {
        const std::span<const std::uint8_t> raw = Raw(entry);
        if (!IsWorksheet(raw, entry.type)) {
            return nullptr;
        }
        try {
            entry.sheet = std::make_unique<Sheet>(raw, strings_, DefaultXf());
        } catch (const DamagedRecord& error) {
            throw WorkbookError(WorkbookError::Kind::Unreadable, path_, error);
        }
    }
    return entry.sheet.get();
}

Format* Workbook::AddFormat()
{
    formats_.push_back(std::make_unique<Format>());
    return formats_.back().get();
}

StreamPieces Workbook::WriteStream()
{
    // Only formats that some cell carries become XF records.
    std::set<const Format*> used;
    for (const SheetEntry& entry : sheets_) {
        if (entry.sheet) {
            entry.sheet->CollectFormats(used);
        }
    }
    std::map<const Format*, std::uint16_t> xfIndex;
    for (const auto& format : formats_) {
        if (used.contains(format.get())) {
            xfIndex[format.get()] = cellFormats_.Resolve(*format);
        }
    }
    const auto xfOf = [&xfIndex](const Format* format) { return xfIndex.at(format); };
    const std::vector<Bytes> addedXfs = cellFormats_.Added();

    std::uint32_t references = strings_.References();
    for (const SheetEntry& entry : sheets_) {
        if (entry.sheet) {
            references += entry.sheet->SharedStringCells() - entry.sheet->SharedStringCellsAtLoad();
        }
    }
    strings_.SetReferences(references);

    const auto lastXf = std::find_if(globals_.rbegin(), globals_.rend(), [](const Record& r) { return r.type == kXf; });
    const Record* lastXfRecord = lastXf != globals_.rend() ? &*lastXf : nullptr;

    // The globals are bytes of its own, but for the shared texts that go out
    // from where they lie.
    StreamPieces pieces;
    Bytes& stream = pieces.Own();
    const std::size_t globalsRead = sheets_.empty() ? loaded_.size() : sheets_.front().rawOffset;
    const std::size_t globalsOwn = globalsRead - std::min(globalsRead, strings_.ReferredOnWrite());
    ReserveResident(stream, globalsOwn + globalsOwn / 4 + 65536);
    std::vector<std::size_t> sheetOffsetFields;
    for (const Record& record : globals_) {
        if (record.type == kSst) {
            strings_.Write(pieces);
            continue;
        }
        if (record.type == kBoundSheet) {
            sheetOffsetFields.push_back(pieces.Size() + 4);
        }
        AppendRecord(stream, record.type, record.data);
        if (&record == lastXfRecord) {
            for (const Bytes& xf : addedXfs) {
                AppendRecord(stream, kXf, xf);
            }
        }
    }
    for (std::size_t i = 0; i < sheets_.size(); ++i) {
        const std::size_t start = pieces.Size();
        pieces.SetU32(sheetOffsetFields.at(i), static_cast<std::uint32_t>(start));
        const SheetEntry& entry = sheets_[i];
        if (entry.sheet) {
            entry.sheet->Write(pieces, xfOf);
        } else {
            const std::span<const std::uint8_t> raw = Raw(entry);
            Bytes moved(raw.begin(), raw.end());
            ShiftIndexRecord(moved, static_cast<std::int64_t>(start) - static_cast<std::int64_t>(entry.rawOffset));
            pieces.Own().insert(pieces.Own().end(), moved.begin(), moved.end());
        }
    }
    return pieces;
}

void Workbook::Save(const std::string& path, const std::function<void()>& checkpoint)
{
    Save(path, checkpoint, {});
}

void Workbook::SaveAndClose(std::unique_ptr<Workbook> book, const std::string& path,
                            const std::function<void()>& checkpoint)
{
    Workbook& saved = *book;
    saved.Save(path, checkpoint, [&book] { book.reset(); });
}

void Workbook::Save(const std::string& path, const std::function<void()>& checkpoint,
                    const std::function<void()>& close)
{
    if (path.empty()) {
        throw WorkbookError(WorkbookError::Kind::Unsaved, path, WorkbookFault::NoPath);
    }
    if (readOnly_) {
        throw std::logic_error("a workbook loaded for reading is never saved");
    }
    try {
        // The untouched rows go to the file from where they lie in the stream read.
        std::optional<StreamPieces> written = WriteStream();
        std::vector<std::span<const std::uint8_t>> workbook = written->Pieces();
        const auto release = [&written, &workbook, &close] {
            workbook = {};
            written.reset();
            close();
        };
        ReplaceFileSafely(
            path, [this, &workbook](std::FILE* out) { WriteCompoundFile(container_, workbook, out); }, checkpoint,
            close ? std::function<void()>(release) : std::function<void()>());
    } catch (const SaveError& error) {
        throw WorkbookError(WorkbookError::Kind::Unsaved, path, error);
    } catch (const CompoundFileError& error) {
        throw WorkbookError(WorkbookError::Kind::Unsaved, path, error);
    } catch (const WorkbookFull& error) {
        throw WorkbookError(WorkbookError::Kind::Unsaved, path, error.Fault());
    } catch (const std::length_error& error) {
        throw WorkbookError(WorkbookError::Kind::Unsaved, path, WorkbookFault::SaveFailed, error.what());
    }
}

}  // namespace jizdomat
