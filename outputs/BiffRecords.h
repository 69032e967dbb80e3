// The BIFF8 record stream: a record is a 16-bit type, a 16-bit length and at
// most 8224 bytes of payload; a substream runs from a BOF to its matching EOF.
#pragma once

#include "outputs/BiffBytes.h"

#include <cstdint>
#include <span>
#include <vector>

namespace jizdomat::biff {

// Record types this program reads or rebuilds; every other record is carried verbatim.
enum RecordType : std::uint16_t {
    kFormula = 0x0006,
    kEof = 0x000A,
    kContinue = 0x003C,
    kFont = 0x0031,
    kDefColWidth = 0x0055,
    kBoundSheet = 0x0085,
    kFilePass = 0x002F,
    kMulRk = 0x00BD,
    kMulBlank = 0x00BE,
    kRString = 0x00D6,
    kDbCell = 0x00D7,
    kXf = 0x00E0,
    kSst = 0x00FC,
    kLabelSst = 0x00FD,
    kExtSst = 0x00FF,
    kDimensions = 0x0200,
    kBlank = 0x0201,
    kNumber = 0x0203,
    kLabel = 0x0204,
    kBoolErr = 0x0205,
    kString = 0x0207,
    kRow = 0x0208,
    kIndex = 0x020B,
    kArray = 0x0221,
    kTable = 0x0236,
    kRk = 0x027E,
    kStyle = 0x0293,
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

// The length in bytes of that substream, without copying it.
std::size_t SubstreamLength(std::span<const std::uint8_t> stream, std::size_t offset);

void AppendRecord(Bytes& out, std::uint16_t type, std::span<const std::uint8_t> payload);

}  // namespace jizdomat::biff
