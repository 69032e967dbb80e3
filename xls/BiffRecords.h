// The BIFF8 record stream: a record is a 16-bit type, a 16-bit length and at
// most 8224 bytes of payload; a substream runs from a BOF to its matching EOF.
#pragma once

#include "compoundfile/BiffBytes.h"

#include <cstdint>
#include <span>
#include <vector>

namespace jizdomat::biff {

// Record types this program reads, rebuilds or writes into a new workbook;
// every other record is carried verbatim.
enum RecordType : std::uint16_t {
    kFormula = 0x0006,
    kEof = 0x000A,
    kCalcCount = 0x000C,
    kCalcMode = 0x000D,
    kPrecision = 0x000E,
    kRefMode = 0x000F,
    kDelta = 0x0010,
    kIteration = 0x0011,
    kProtect = 0x0012,
    kPassword = 0x0013,
    kExternSheet = 0x0017,
    kName = 0x0018,
    kWindowProtect = 0x0019,
    kDateMode = 0x0022,
    kPrintHeaders = 0x002A,
    kPrintGridlines = 0x002B,
    kFilePass = 0x002F,
    kFont = 0x0031,
    kContinue = 0x003C,
    kWindow1 = 0x003D,
    kBackup = 0x0040,
    kCodePage = 0x0042,
    kDefColWidth = 0x0055,
    kWriteAccess = 0x005C,
    kSaveRecalc = 0x005F,
    kGuts = 0x0080,
    kWsBool = 0x0081,
    kGridSet = 0x0082,
    kHCenter = 0x0083,
    kVCenter = 0x0084,
    kBoundSheet = 0x0085,
    kCountry = 0x008C,
    kHideObj = 0x008D,
    kFnGroupCount = 0x009C,
    kMulRk = 0x00BD,
    kMulBlank = 0x00BE,
    kMms = 0x00C1,
    kRString = 0x00D6,
    kDbCell = 0x00D7,
    kBookBool = 0x00DA,
    kXf = 0x00E0,
    kInterfaceHdr = 0x00E1,
    kInterfaceEnd = 0x00E2,
    kMergedCells = 0x00E5,
    kSst = 0x00FC,
    kLabelSst = 0x00FD,
    kExtSst = 0x00FF,
    kUsesElfs = 0x0160,
    kDsf = 0x0161,
    kSupBook = 0x01AE,
    kProt4Rev = 0x01AF,
    kRefreshAll = 0x01B7,
    kProt4RevPass = 0x01BC,
    kDimensions = 0x0200,
    kBlank = 0x0201,
    kNumber = 0x0203,
    kLabel = 0x0204,
    kBoolErr = 0x0205,
    kString = 0x0207,
    kRow = 0x0208,
    kIndex = 0x020B,
    kArray = 0x0221,
    kDefaultRowHeight = 0x0225,
    kTable = 0x0236,
    kWindow2 = 0x023E,
    kRk = 0x027E,
    kStyle = 0x0293,
    kFormat = 0x041E,
    kShrFmla = 0x04BC,
    kBof = 0x0809,
};

constexpr std::size_t kMaxPayload = 8224;
constexpr std::uint16_t kBiff8Version = 0x0600;
constexpr std::uint16_t kBofGlobals = 0x0005;
constexpr std::uint16_t kBofWorksheet = 0x0010;

struct Record {
    std::uint16_t type = 0;
    Bytes data;
};

// The records of the substream that starts at `offset` with a BOF, up to and
// including its EOF (embedded chart substreams stay inside). Throws
// DamagedRecord when the stream ends first.
std::vector<Record> ReadSubstream(std::span<const std::uint8_t> stream, std::size_t offset);

// A record where it lies in the stream.
struct RecordAt {
    std::uint16_t type = 0;
    std::size_t offset = 0;                 // of its header
    std::span<const std::uint8_t> payload;  // in the stream
};

// As ReadSubstream, without copying the records.
std::vector<RecordAt> LocateSubstream(std::span<const std::uint8_t> stream, std::size_t offset);

// The length in bytes of that substream, without copying it.
std::size_t SubstreamLength(std::span<const std::uint8_t> stream, std::size_t offset);

void AppendRecord(Bytes& out, std::uint16_t type, std::span<const std::uint8_t> payload);

}  // namespace jizdomat::biff
