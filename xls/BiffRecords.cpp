/*
 * Reads a substream by one shared walk that checks each header and tracks nesting; the public
 * readers differ only in what they keep of each record. Damage ends the walk with an exception, so
 * no partial result is returned.
 */
#include "xls/BiffRecords.h"
#include "xls/WorkbookError.h"

namespace jizdomat::biff {

namespace {

// Walks the records of one substream and calls `visit(type, offset, payload)` for each.
template <typename Visit>
std::size_t WalkSubstream(std::span<const std::uint8_t> stream, std::size_t offset, Visit visit)
{
    if (offset + 4 > stream.size() || ReadU16(stream, offset) != kBof) {
        throw DamagedWorkbook(WorkbookFault::SheetNotWhereStated);
    }
    int depth = 0;
    std::size_t pos = offset;
    while (pos + 4 <= stream.size()) {
        const std::uint16_t type = LoadU16(stream.data() + pos);
        const std::uint16_t length = LoadU16(stream.data() + pos + 2);
        // The loop condition guarantees pos + 4 <= size, so this subtraction cannot wrap below
        // zero.
        if (stream.size() - pos - 4 < length) {
            throw DamagedWorkbook(WorkbookFault::StreamEndsInRecord);
        }
        // Visited before the EOF test, so the closing EOF is delivered too.
        visit(type, pos, stream.subspan(pos + 4, length));
        pos += 4 + length;
        // The first BOF makes the depth 1, an embedded chart's BOF 2; the chart's EOF brings it
        // back to 1 and the walk goes on.
        if (type == kBof) {
            ++depth;
        } else if (type == kEof && --depth == 0) {
            // pos is already past the EOF record, so the length includes it.
            return pos - offset;
        }
    }
    throw DamagedWorkbook(WorkbookFault::StreamEndsBeforeEof);
}

}  // namespace

std::vector<Record> ReadSubstream(std::span<const std::uint8_t> stream, std::size_t offset)
{
    std::vector<Record> records;
    WalkSubstream(stream, offset, [&](std::uint16_t type, std::size_t, std::span<const std::uint8_t> payload) {
        records.push_back(Record{type, Bytes(payload.begin(), payload.end())});
    });
    return records;
}

std::vector<RecordAt> LocateSubstream(std::span<const std::uint8_t> stream, std::size_t offset)
{
    std::vector<RecordAt> records;
    WalkSubstream(stream, offset, [&](std::uint16_t type, std::size_t at, std::span<const std::uint8_t> payload) {
        // The payload is a view into the stream, so the stream's bytes must outlive the result and
        // stay unchanged.
        records.push_back(RecordAt{type, at, payload});
    });
    return records;
}

std::size_t SubstreamLength(std::span<const std::uint8_t> stream, std::size_t offset)
{
    return WalkSubstream(stream, offset, [](std::uint16_t, std::size_t, std::span<const std::uint8_t>) {});
}

void AppendRecord(Bytes& out, std::uint16_t type, std::span<const std::uint8_t> payload)
{
    PutU16(out, type);
    // The length field holds 16 bits; callers must split longer data beforehand.
    PutU16(out, static_cast<std::uint16_t>(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
}

}  // namespace jizdomat::biff
