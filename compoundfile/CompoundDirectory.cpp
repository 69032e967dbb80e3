/*
 * Opens a compound file in layers, each needed by the next: the header gives the sector sizes and
 * starting points, the FAT is gathered from the sectors the header and DIFAT list, and the
 * directory is then followed as a chain through that FAT. The raw directory entries are turned
 * into a tree under the root, which later calls use to find streams. Stream bytes come either
 * straight from file sectors or, below the header's cutoff, from the mini stream, whose tables are
 * loaded once on first use and kept. Damage that stops this is thrown as a CompoundFileError.
 */
#include "compoundfile/CompoundDirectory.h"
#include "compoundfile/CompoundFileFormat.h"
#include "compoundfile/ResidentBytes.h"

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace jizdomat::biff {

namespace {

using namespace cfb;

// Storages nest this deep at most here; a deeper directory is taken as damaged
// rather than walked on the stack.
constexpr int kMaxDepth = 64;

// One directory slot as stored: left, right and child are positions in the flat list of slots.
// They serve only to build the tree and are not carried into DirectoryEntry.
struct RawEntry {
    std::string name;
    std::uint8_t type = 0;
    std::uint32_t left = kNoEntry;
    std::uint32_t right = kNoEntry;
    std::uint32_t child = kNoEntry;
    std::uint32_t start = 0;
    std::uint32_t size = 0;
    EntryFacts facts;
};

// The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
std::uint64_t ReadU64(std::span<const std::uint8_t> data, std::size_t offset)
{
    return static_cast<std::uint64_t>(ReadU32(data, offset)) |
           (static_cast<std::uint64_t>(ReadU32(data, offset + 4)) << 32);
}

// The length at 0x40 counts bytes and is capped at 64, where the name field ends and the other
// fields begin. "Book" stored with length 10 gives five units; the fifth is the zero terminator,
// so four are kept.
std::string NameOf(std::span<const std::uint8_t> entry)
{
    const std::size_t bytes = std::min<std::size_t>(ReadU16(entry, 0x40), 64);
    std::vector<gunichar2> units;
    for (std::size_t i = 0; i + 1 < bytes; i += 2) {
        const gunichar2 unit = ReadU16(entry, i);
        if (unit == 0) {
            break;
        }
        units.push_back(unit);
    }
    if (units.empty()) {
        return {};
    }
    // GLib's conversion, as the writer's (CompoundFileWriter.cpp) the other way.
    std::unique_ptr<gchar, decltype(&g_free)> name(
        g_utf16_to_utf8(units.data(), static_cast<glong>(units.size()), nullptr, nullptr, nullptr), g_free);
    // The conversion gives null for invalid UTF-16, such as an unpaired surrogate; the entry then
    // stays in the directory with an empty name.
    return name ? std::string(name.get()) : std::string();
}

// The caller must pass a full kEntrySize slot, because the type byte and the class id are taken
// without a bounds check. The index is kept as the entry's place, by which Build sorts siblings.
RawEntry ParseEntry(std::span<const std::uint8_t> entry, std::uint32_t index)
{
    RawEntry raw;
    raw.name = NameOf(entry);
    raw.type = entry[0x42];
    raw.left = ReadU32(entry, 0x44);
    raw.right = ReadU32(entry, 0x48);
    raw.child = ReadU32(entry, 0x4C);
    std::memcpy(raw.facts.classId.data(), entry.data() + 0x50, raw.facts.classId.size());
    raw.facts.stateBits = ReadU32(entry, 0x60);
    raw.facts.created = ReadU64(entry, 0x64);
    raw.facts.modified = ReadU64(entry, 0x6C);
    raw.facts.place = index;
    raw.start = ReadU32(entry, 0x74);
    raw.size = ReadU32(entry, 0x78);
    return raw;
}

// Turns the flat slots into nested entries. The seen marks are shared by the whole recursion, so a
// slot lands in at most one storage and links that form a loop still come to an end.
class DirectoryTree {
public:
    explicit DirectoryTree(std::vector<RawEntry> entries) : entries_(std::move(entries)), seen_(entries_.size(), false)
    {
    }

    DirectoryEntry Build(std::uint32_t index, int depth)
    {
        if (depth > kMaxDepth) {
            throw CompoundFileError(CompoundFileFault::DirectoryTooDeep);
        }
        seen_[index] = true;
        // This reference stays valid through the recursion because entries_ is not changed once
        // the tree is constructed.
        const RawEntry& raw = entries_[index];
        DirectoryEntry entry{raw.name, raw.type != kStream, raw.facts, {}, raw.start, raw.size};
        if (raw.type == kStream) {
            return entry;
        }
        // The children of a storage are the nodes of the binary tree under its child
        // link; an entry met twice (a damaged tree) is taken once.
        std::vector<std::uint32_t> pending{raw.child};
        while (!pending.empty()) {
            const std::uint32_t at = pending.back();
            pending.pop_back();
            // A link past the last slot is passed over, not refused as damage.
            if (at >= entries_.size() || seen_[at]) {
                continue;
            }
            const RawEntry& child = entries_[at];
            if (child.type != kStorage && child.type != kStream) {
                continue;
            }
            // Left and right name siblings in the same storage, so they wait in this list, while
            // Build follows the child link one level down. A long, unbalanced sibling tree
            // therefore adds nothing to the recursion; only nesting counts towards kMaxDepth.
            pending.push_back(child.right);
            pending.push_back(child.left);
            entry.children.push_back(Build(at, depth + 1));
        }
        // In the order of the directory, which a save keeps: not the tree's,
        // which depends on the writer that balanced it.
        std::sort(entry.children.begin(), entry.children.end(),
                  [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.facts.place < b.facts.place; });
        return entry;
    }

private:
    // Must stay declared before seen_, whose size is taken from it during construction.
    std::vector<RawEntry> entries_;
    std::vector<bool> seen_;
};

}  // namespace

CompoundSectors::CompoundSectors(int file) : file_(file)
{
    struct stat info { };
    if (fstat(file, &info) != 0) {
        throw CompoundFileError(CompoundFileFault::CannotRead, errno);
    }
    fileSize_ = static_cast<std::uint64_t>(info.st_size);
    const Bytes header = Read(0, kHeaderSize);
    // The length is tested first so that memcmp stays inside the buffer. An empty file is thus
    // reported as no compound file, while one with the signature but a short header gets
    // HeaderMissing below.
    if (header.size() < sizeof kSignature || std::memcmp(header.data(), kSignature, sizeof kSignature) != 0) {
        throw CompoundFileError(CompoundFileFault::NotCompoundFile);
    }
    if (header.size() < kHeaderSize) {
        throw CompoundFileError(CompoundFileFault::HeaderMissing);
    }
    const std::uint16_t shift = ReadU16(header, 0x1E);
    const std::uint16_t miniShift = ReadU16(header, 0x20);
    // Checked before either value is used as a shift count: 9 gives 512 bytes and 12 gives 4096. A
    // mini sector may not be larger than a sector.
    if ((shift != 9 && shift != 12) || miniShift < 2 || miniShift > shift) {
        throw CompoundFileError(CompoundFileFault::UnknownSectorSize);
    }
    sectorSize_ = std::size_t{1} << shift;
    miniSectorSize_ = std::size_t{1} << miniShift;
    directoryStart_ = ReadU32(header, 0x30);
    miniCutoff_ = ReadU32(header, 0x38);
    miniFatStart_ = ReadU32(header, 0x3C);
    miniFatSectors_ = ReadU32(header, 0x40);
    // The order matters: ReadFat needs the sector size set above, and the directory can only be
    // followed once fat_ is filled.
    ReadFat(header);
    ReadDirectoryEntries();
}

// Loops because pread may return less than asked or be interrupted by a signal. At the end of the
// file it stops with error still 0, which is how ReadChain tells a short file from a failed read.
std::size_t CompoundSectors::ReadAt(std::uint8_t* out, std::size_t count, std::uint64_t offset, int& error) const
{
    error = 0;
    std::size_t got = 0;
    while (got < count) {
        const ssize_t read = pread(file_, out + got, count - got, static_cast<off_t>(offset + got));
        if (read < 0 && errno == EINTR) {
            continue;
        }
        if (read < 0) {
            error = errno;
        }
        if (read <= 0) {
            break;
        }
        got += static_cast<std::size_t>(read);
    }
    return got;
}

Bytes CompoundSectors::Read(std::uint64_t offset, std::size_t count) const
{
    Bytes bytes(count);
    int error = 0;
    // Cuts off the tail that was not read, whose bytes were never set; callers judge the result by
    // its length.
    bytes.resize(ReadAt(bytes.data(), count, offset, error));
    return bytes;
}

Bytes CompoundSectors::Sector(std::uint32_t id) const
{
    return Read(SectorOffset(id), sectorSize_);
}

void CompoundSectors::ReadFat(std::span<const std::uint8_t> header)
{
    const std::uint32_t fatSectorCount = ReadU32(header, 0x2C);
    // Every FAT sector lies in the file, so a count beyond its sectors is damage.
    if (fatSectorCount > fileSize_ / sectorSize_) {
        throw CompoundFileError(CompoundFileFault::TruncatedSectorTable);
    }
    std::uint32_t difat = ReadU32(header, 0x44);
    std::vector<std::uint32_t> fatSectors;
    for (std::size_t i = 0; i < kHeaderFatEntries && fatSectors.size() < fatSectorCount; ++i) {
        fatSectors.push_back(ReadU32(header, 0x4C + 4 * i));
    }
    // The rest of the list goes on in DIFAT sectors, each ending in the next one's id.
    const std::size_t perDifat = sectorSize_ / 4 - 1;
    // Entered only when the header's slots do not hold the whole list. With 512-byte sectors each
    // DIFAT sector gives 512 / 4 - 1 = 127 ids, and the guard allows no more turns than the file
    // has sectors.
    for (std::uint64_t guard = fileSize_ / sectorSize_; fatSectors.size() < fatSectorCount && guard > 0; --guard) {
        const Bytes sector = Sector(difat);
        if (sector.size() < sectorSize_) {
            throw CompoundFileError(CompoundFileFault::TruncatedSectorTable);
        }
        for (std::size_t i = 0; i < perDifat && fatSectors.size() < fatSectorCount; ++i) {
            fatSectors.push_back(ReadU32(sector, 4 * i));
        }
        difat = ReadU32(sector, sectorSize_ - 4);
    }
    if (fatSectors.size() < fatSectorCount) {
        throw CompoundFileError(CompoundFileFault::TruncatedSectorTable);
    }
    // The count was checked against the file's size above, so this reserves no more bytes than the
    // file holds.
    fat_.reserve(fatSectors.size() * (sectorSize_ / 4));
    for (const std::uint32_t id : fatSectors) {
        const Bytes sector = Sector(id);
        if (sector.size() < sectorSize_) {
            throw CompoundFileError(CompoundFileFault::TruncatedSectorTable);
        }
        for (std::size_t i = 0; i < sectorSize_ / 4; ++i) {
            fat_.push_back(ReadU32(sector, 4 * i));
        }
    }
}

// Each table slot holds the id of the next sector. A chain without a loop cannot have more links
// than the table has slots, so with 128 slots a 129th link means a loop. A start of kEndOfChain
// gives an empty chain.
std::vector<std::uint32_t> CompoundSectors::Chain(std::uint32_t start, const std::vector<std::uint32_t>& table) const
{
    std::vector<std::uint32_t> chain;
    for (std::uint32_t id = start; id != kEndOfChain;) {
        if (id >= table.size() || chain.size() >= table.size()) {
            throw CompoundFileError(CompoundFileFault::BrokenSectorChain);
        }
        chain.push_back(id);
        id = table[id];
    }
    return chain;
}

Bytes CompoundSectors::ReadChain(const std::vector<std::uint32_t>& chain, std::size_t size) const
{
    // Rounds up to whole sectors: 1000 bytes need (1000 + 511) / 512 = 2. Tested before the buffer
    // is made, so a size the chain cannot cover allocates nothing. A longer chain is accepted and
    // its surplus ignored.
    if (chain.size() < (size + sectorSize_ - 1) / sectorSize_) {
        throw CompoundFileError(CompoundFileFault::StreamTruncated);
    }
    Bytes bytes;
    ReserveResident(bytes, size);
    bytes.resize(size);
    // Sectors that follow one another in the file are read in one call.
    for (std::size_t at = 0, first = 0; at < size;) {
        std::size_t count = 1;
        // For 1500 bytes in 512-byte sectors 5, 6, 9, the first turn joins 5 and 6 into one read
        // of 1024 bytes at 3072, and the second reads the last 476 bytes at 5120. The size test
        // comes first and keeps the index within the chain.
        while (at + count * sectorSize_ < size && chain[first + count] == chain[first] + count) {
            ++count;
        }
        const std::size_t want = std::min(count * sectorSize_, size - at);
        const std::uint64_t offset = SectorOffset(chain[first]);
        int error = 0;
        if (ReadAt(bytes.data() + at, want, offset, error) < want) {
            if (error != 0) {
                throw CompoundFileError(CompoundFileFault::StreamUnreadable, error);
            }
            throw CompoundFileError(CompoundFileFault::StreamTruncated);
        }
        at += want;
        first += count;
    }
    return bytes;
}

void CompoundSectors::ReadDirectoryEntries()
{
    std::vector<RawEntry> entries;
    for (const std::uint32_t id : Chain(directoryStart_, fat_)) {
        const Bytes sector = Sector(id);
        if (sector.size() < sectorSize_) {
            throw CompoundFileError(CompoundFileFault::TruncatedDirectory);
        }
        for (std::size_t at = 0; at + kEntrySize <= sector.size(); at += kEntrySize) {
            // Every slot is kept, unused ones too, because links are positions in this list;
            // dropping one would shift all those after it.
            entries.push_back(ParseEntry(std::span<const std::uint8_t>(sector).subspan(at, kEntrySize),
                                         static_cast<std::uint32_t>(entries.size())));
        }
    }
    if (entries.empty() || entries.front().type != kRoot) {
        throw CompoundFileError(CompoundFileFault::NoRootEntry);
    }
    DirectoryTree tree(std::move(entries));
    root_ = tree.Build(0, 0);
}

void CompoundSectors::ReadMiniTables() const
{
    if (miniRead_) {
        return;
    }
    // A mini stream whose tables cannot be read leaves its streams unopenable.
    try {
        Bytes table = ReadChain(Chain(miniFatStart_, fat_), std::size_t{miniFatSectors_} * sectorSize_);
        for (std::size_t at = 0; at + 4 <= table.size(); at += 4) {
            miniFat_.push_back(ReadU32(table, at));
        }
        // The root entry's own start and size describe the mini stream, which is stored in
        // ordinary sectors. That is why root_ must be built before this runs.
        miniStream_ = ReadChain(Chain(root_.start, fat_), root_.size);
    } catch (const CompoundFileError&) {
        throw CompoundFileError(CompoundFileFault::EntryUnopenable);
    }
    miniRead_ = true;
}

// An empty stream returns before its start is looked at. With a cutoff of 4096, a stream of 4096
// bytes goes through the FAT and one of 4095 through the mini FAT.
Bytes CompoundSectors::ReadStream(const DirectoryEntry& entry) const
{
    if (entry.size == 0) {
        return {};
    }
    if (entry.size >= miniCutoff_) {
        return ReadChain(Chain(entry.start, fat_), entry.size);
    }
    ReadMiniTables();
    const std::vector<std::uint32_t> chain = Chain(entry.start, miniFat_);
    if (chain.size() < (entry.size + miniSectorSize_ - 1) / miniSectorSize_) {
        throw CompoundFileError(CompoundFileFault::StreamTruncated);
    }
    Bytes bytes;
    bytes.reserve(entry.size);
    for (const std::uint32_t id : chain) {
        const std::size_t want = std::min<std::size_t>(miniSectorSize_, entry.size - bytes.size());
        // Mini sectors count from the start of the mini stream with no header before them, so
        // unlike SectorOffset nothing is added: id 3 of 64 bytes lies at 192.
        const std::uint64_t offset = std::uint64_t{id} * miniSectorSize_;
        if (offset + want > miniStream_.size()) {
            throw CompoundFileError(CompoundFileFault::StreamTruncated);
        }
        bytes.insert(bytes.end(), miniStream_.begin() + static_cast<std::ptrdiff_t>(offset),
                     miniStream_.begin() + static_cast<std::ptrdiff_t>(offset + want));
        if (bytes.size() == entry.size) {
            break;
        }
    }
    return bytes;
}

// A large stream whose chain is too short or whose run passes the end of the file also gives
// nothing. MapWorkbookStream then falls back to ReadStream, which throws the fitting fault.
std::optional<std::uint64_t> CompoundSectors::ContiguousAt(const DirectoryEntry& entry) const
{
    if (entry.size == 0 || entry.size < miniCutoff_) {
        return std::nullopt;
    }
    const std::vector<std::uint32_t> chain = Chain(entry.start, fat_);
    // For 5000 bytes in 512-byte sectors this is 10; a chain 10 to 19 passes the loop below and
    // gives offset 11 * 512 = 5632. Sectors beyond those needed may lie anywhere.
    const std::size_t needed = (entry.size + sectorSize_ - 1) / sectorSize_;
    if (chain.size() < needed) {
        return std::nullopt;
    }
    for (std::size_t i = 1; i < needed; ++i) {
        if (chain[i] != chain[0] + i) {
            return std::nullopt;
        }
    }
    const std::uint64_t offset = SectorOffset(chain[0]);
    if (offset + entry.size > fileSize_) {
        return std::nullopt;
    }
    return offset;
}

// Returns a copy, since the root belongs to a temporary that is gone when the call ends. The
// descriptor stays open and remains the caller's to close.
DirectoryEntry ReadDirectory(int file)
{
    return CompoundSectors(file).Root();
}

}  // namespace jizdomat::biff
