#include "compoundfile/CompoundDirectory.h"
#include "compoundfile/CompoundFileFormat.h"

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace jizdomat::biff {

namespace {

using namespace cfb;

// Storages nest this deep at most here; a deeper directory is taken as damaged
// rather than walked on the stack.
constexpr int kMaxDepth = 64;

struct RawEntry {
    std::string name;
    std::uint8_t type = 0;
    std::uint32_t left = kNoEntry;
    std::uint32_t right = kNoEntry;
    std::uint32_t child = kNoEntry;
    EntryFacts facts;
};

std::uint64_t ReadU64(std::span<const std::uint8_t> data, std::size_t offset)
{
    return static_cast<std::uint64_t>(ReadU32(data, offset)) |
           (static_cast<std::uint64_t>(ReadU32(data, offset + 4)) << 32);
}

// The file's sectors, read where they lie (only the header, the allocation
// table and the directory are read), and its sector allocation table.
class Sectors {
public:
    explicit Sectors(int file) : file_(file)
    {
        struct stat info { };
        if (fstat(file, &info) != 0) {
            throw CompoundFileError(CompoundFileFault::CannotRead);
        }
        fileSize_ = static_cast<std::uint64_t>(info.st_size);
        const Bytes header = Read(0, kHeaderSize);
        if (header.size() < kHeaderSize || std::memcmp(header.data(), kSignature, sizeof kSignature) != 0) {
            throw CompoundFileError(CompoundFileFault::HeaderMissing);
        }
        const std::uint16_t shift = ReadU16(header, 0x1E);
        if (shift != 9 && shift != 12) {
            throw CompoundFileError(CompoundFileFault::UnknownSectorSize);
        }
        size_ = std::size_t{1} << shift;
        directoryStart_ = ReadU32(header, 0x30);
        ReadFat(header);
    }

    std::uint32_t DirectoryStart() const { return directoryStart_; }

    // The sector's bytes; empty for a sector past the end of the file.
    Bytes Sector(std::uint32_t id) const
    {
        const std::uint64_t offset = (std::uint64_t{id} + 1) * size_;
        return offset + size_ <= fileSize_ ? Read(offset, size_) : Bytes();
    }

    // The sectors of the chain that starts at `start`, in order.
    std::vector<std::uint32_t> Chain(std::uint32_t start) const
    {
        std::vector<std::uint32_t> chain;
        for (std::uint32_t id = start; id != kEndOfChain;) {
            if (id >= fat_.size() || chain.size() > fat_.size()) {
                throw CompoundFileError(CompoundFileFault::BrokenSectorChain);
            }
            chain.push_back(id);
            id = fat_[id];
        }
        return chain;
    }

private:
    Bytes Read(std::uint64_t offset, std::size_t count) const
    {
        Bytes bytes(count);
        std::size_t got = 0;
        while (got < count) {
            const ssize_t read = pread(file_, bytes.data() + got, count - got, static_cast<off_t>(offset + got));
            if (read < 0 && errno == EINTR) {
                continue;
            }
            if (read <= 0) {
                break;
            }
            got += static_cast<std::size_t>(read);
        }
        bytes.resize(got);
        return bytes;
    }

    void ReadFat(const Bytes& header)
    {
        const std::uint32_t fatSectorCount = ReadU32(header, 0x2C);
        std::uint32_t difat = ReadU32(header, 0x44);
        std::vector<std::uint32_t> fatSectors;
        for (std::size_t i = 0; i < kHeaderFatEntries && fatSectors.size() < fatSectorCount; ++i) {
            fatSectors.push_back(ReadU32(header, 0x4C + 4 * i));
        }
        // The rest of the list goes on in DIFAT sectors, each ending in the next one's id.
        const std::size_t perDifat = size_ / 4 - 1;
        for (std::uint64_t guard = fileSize_ / size_; fatSectors.size() < fatSectorCount && guard > 0; --guard) {
            const Bytes sector = Sector(difat);
            if (sector.empty()) {
                throw CompoundFileError(CompoundFileFault::TruncatedSectorTable);
            }
            for (std::size_t i = 0; i < perDifat && fatSectors.size() < fatSectorCount; ++i) {
                fatSectors.push_back(ReadU32(sector, 4 * i));
            }
            difat = ReadU32(sector, size_ - 4);
        }
        for (const std::uint32_t id : fatSectors) {
            const Bytes sector = Sector(id);
            if (sector.empty()) {
                throw CompoundFileError(CompoundFileFault::TruncatedSectorTable);
            }
            for (std::size_t i = 0; i < size_ / 4; ++i) {
                fat_.push_back(ReadU32(sector, 4 * i));
            }
        }
    }

    int file_;
    std::uint64_t fileSize_ = 0;
    std::size_t size_ = 512;
    std::uint32_t directoryStart_ = kEndOfChain;
    std::vector<std::uint32_t> fat_;
};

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
    // The same conversion libgsf makes, so that the names match its children's.
    std::unique_ptr<gchar, decltype(&g_free)> name(
        g_utf16_to_utf8(units.data(), static_cast<glong>(units.size()), nullptr, nullptr, nullptr), g_free);
    return name ? std::string(name.get()) : std::string();
}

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
    return raw;
}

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
        const RawEntry& raw = entries_[index];
        DirectoryEntry entry{raw.name, raw.type != kStream, raw.facts, {}};
        if (raw.type == kStream) {
            return entry;
        }
        // The children of a storage are the nodes of the binary tree under its child
        // link; an entry met twice (a damaged tree) is taken once.
        std::vector<std::uint32_t> pending{raw.child};
        while (!pending.empty()) {
            const std::uint32_t at = pending.back();
            pending.pop_back();
            if (at >= entries_.size() || seen_[at]) {
                continue;
            }
            const RawEntry& child = entries_[at];
            if (child.type != kStorage && child.type != kStream) {
                continue;
            }
            pending.push_back(child.right);
            pending.push_back(child.left);
            entry.children.push_back(Build(at, depth + 1));
        }
        return entry;
    }

private:
    std::vector<RawEntry> entries_;
    std::vector<bool> seen_;
};

}  // namespace

DirectoryEntry ReadDirectory(int file)
{
    try {
        const Sectors sectors(file);
        std::vector<RawEntry> entries;
        for (const std::uint32_t id : sectors.Chain(sectors.DirectoryStart())) {
            const Bytes sector = sectors.Sector(id);
            if (sector.empty()) {
                throw CompoundFileError(CompoundFileFault::TruncatedDirectory);
            }
            for (std::size_t at = 0; at + kEntrySize <= sector.size(); at += kEntrySize) {
                entries.push_back(ParseEntry(std::span<const std::uint8_t>(sector).subspan(at, kEntrySize),
                                             static_cast<std::uint32_t>(entries.size())));
            }
        }
        if (entries.empty() || entries.front().type != kRoot) {
            throw CompoundFileError(CompoundFileFault::NoRootEntry);
        }
        DirectoryTree tree(std::move(entries));
        return tree.Build(0, 0);
    } catch (const DamagedRecord&) {
        throw CompoundFileError(CompoundFileFault::TruncatedDirectory);
    }
}

}  // namespace jizdomat::biff
