// A compound file read from its own sectors: the header, the sector allocation
// tables (DIFAT, FAT, mini FAT), the directory with every entry's name, kind,
// class id, state bits, timestamps and index, as a tree under the root, and
// the streams' bytes. Every sector id, chain and size is checked against the
// file before it is followed: a damaged file is refused with the fault it has,
// never read past its end.
#pragma once

#include "compoundfile/CompoundEntry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace jizdomat::biff {

struct DirectoryEntry {
    std::string name;  // UTF-8
    bool isStorage = false;
    EntryFacts facts;
    std::vector<DirectoryEntry> children;
    std::uint32_t start = 0;  // a stream's first sector (a mini sector when it is small)
    std::uint32_t size = 0;   // a stream's size in bytes
};

// The compound file open as `file` (a descriptor read with pread, so its
// position stays; it must stay open while the streams are read). Throws
// CompoundFileError for a header, sector chain or directory that does not hold.
class CompoundSectors {
public:
    explicit CompoundSectors(int file);

    const DirectoryEntry& Root() const { return root_; }

    // The bytes of the stream `entry`. Throws CompoundFileError.
    Bytes ReadStream(const DirectoryEntry& entry) const;

    // Where in the file the stream `entry` lies when its sectors follow one
    // another in the file (as a file written in one go has them); nothing for a
    // stream in the mini stream or in scattered sectors. Throws CompoundFileError.
    std::optional<std::uint64_t> ContiguousAt(const DirectoryEntry& entry) const;

private:
    // Reads up to `count` bytes at `offset`: fewer where the file ends, or where
    // a read fails (then `error` holds its errno).
    std::size_t ReadAt(std::uint8_t* out, std::size_t count, std::uint64_t offset, int& error) const;
    // The bytes read at `offset`; fewer where the file ends.
    Bytes Read(std::uint64_t offset, std::size_t count) const;
    // Where sector `id` lies (the header takes the place of sector -1), and its
    // bytes; fewer where the file ends.
    std::uint64_t SectorOffset(std::uint32_t id) const { return (std::uint64_t{id} + 1) * sectorSize_; }
    Bytes Sector(std::uint32_t id) const;
    void ReadFat(std::span<const std::uint8_t> header);
    std::vector<std::uint32_t> Chain(std::uint32_t start, const std::vector<std::uint32_t>& table) const;
    // The sectors of a chain read whole, in order, up to `size` bytes.
    Bytes ReadChain(const std::vector<std::uint32_t>& chain, std::size_t size) const;
    void ReadDirectoryEntries();
    void ReadMiniTables() const;

    int file_;
    std::uint64_t fileSize_ = 0;
    std::size_t sectorSize_ = 512;
    std::size_t miniSectorSize_ = 64;
    std::uint32_t miniCutoff_ = 4096;
    std::uint32_t directoryStart_ = 0;
    std::uint32_t miniFatStart_ = 0;
    std::uint32_t miniFatSectors_ = 0;
    std::vector<std::uint32_t> fat_;
    DirectoryEntry root_;
    // Read at the first small stream asked for.
    mutable bool miniRead_ = false;
    mutable std::vector<std::uint32_t> miniFat_;
    mutable Bytes miniStream_;
};

// The root entry of the compound file open as `file`, with its children.
// Throws CompoundFileError as CompoundSectors does.
DirectoryEntry ReadDirectory(int file);

}  // namespace jizdomat::biff
