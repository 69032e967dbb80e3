// An entry of a compound file's directory as the reader gives it and the writer
// takes it: a stream with its bytes or a storage with its children, and the
// directory's facts about it. Its own header, so that the directory reader and
// the compound file share it without including each other.
#pragma once

#include "compoundfile/BiffBytes.h"

#include <array>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace jizdomat::biff {

// What is wrong with a compound file, or what stopped it being written.
enum class CompoundFileFault {
    CannotOpen,            // the system's errno, when it gave one
    NotCompoundFile,       // no OLE2 signature (an .xlsx renamed, an empty file)
    CannotRead,            // the open file could not be looked at (errno)
    HeaderMissing,         // shorter than a header, or no OLE2 signature
    UnknownSectorSize,     // a sector size other than 512 or 4096 bytes
    BrokenSectorChain,     // a chain runs outside the file or into a loop
    TruncatedSectorTable,  // the sector allocation table ends too early
    DirectoryTooDeep,      // storages nested past any sane depth
    TruncatedDirectory,    // the directory ends inside an entry
    NoRootEntry,           // the directory's first entry is no root storage
    StreamUnreadable,      // the system failed to read a stream (errno)
    StreamTruncated,       // a stream ends before its size
    EntryUnopenable,       // a small stream whose mini stream or its table cannot be read
    NoWorkbookStream,      // no "Workbook" or "Book" stream at the root
    EntryNameUnwritable,   // detail: the name (not UTF-8, or over 31 UTF-16 units)
    DuplicateEntryName,    // two entries of one storage share a name
    CannotWrite,           // the system failed to write (errno)
};

// The fault in the words of a developer reading a log.
inline const char* Describe(CompoundFileFault fault)
{
    switch (fault) {
    case CompoundFileFault::CannotOpen:
        return "cannot open the file";
    case CompoundFileFault::NotCompoundFile:
        return "not an OLE2 compound file";
    case CompoundFileFault::CannotRead:
        return "cannot read the file";
    case CompoundFileFault::HeaderMissing:
        return "compound file header missing";
    case CompoundFileFault::UnknownSectorSize:
        return "unknown compound file sector size";
    case CompoundFileFault::BrokenSectorChain:
        return "broken compound file sector chain";
    case CompoundFileFault::TruncatedSectorTable:
        return "truncated compound file sector allocation table";
    case CompoundFileFault::DirectoryTooDeep:
        return "compound file directory nested too deep";
    case CompoundFileFault::TruncatedDirectory:
        return "truncated compound file directory";
    case CompoundFileFault::NoRootEntry:
        return "compound file directory has no root entry";
    case CompoundFileFault::StreamUnreadable:
        return "cannot read a compound file stream";
    case CompoundFileFault::StreamTruncated:
        return "truncated compound file stream";
    case CompoundFileFault::EntryUnopenable:
        return "cannot open a compound file entry";
    case CompoundFileFault::NoWorkbookStream:
        return "no Workbook stream in the compound file";
    case CompoundFileFault::EntryNameUnwritable:
        return "compound file entry name cannot be written";
    case CompoundFileFault::DuplicateEntryName:
        return "two compound file entries share a name";
    case CompoundFileFault::CannotWrite:
        return "cannot write the compound file";
    }
    return "unknown compound file fault";
}

// Why a file could not be read as a compound file with a workbook stream, or
// written as one: the kind, the system's errno where there is one, an entry's
// name where the kind needs it. what() is for developers; the program above
// words the fault for its user.
class CompoundFileError : public std::runtime_error {
public:
    explicit CompoundFileError(CompoundFileFault fault) : std::runtime_error(Describe(fault)), fault_(fault) { }
    CompoundFileError(CompoundFileFault fault, int systemError)
        : std::runtime_error(std::string(Describe(fault)) + " (errno " + std::to_string(systemError) + ")"),
          fault_(fault), errno_(systemError)
    {
    }
    CompoundFileError(CompoundFileFault fault, std::string entryName)
        : std::runtime_error(std::string(Describe(fault)) + " (" + entryName + ")"), fault_(fault),
          detail_(std::move(entryName))
    {
    }
    CompoundFileFault Fault() const { return fault_; }
    // The system's errno; 0 when the system reported none.
    int Errno() const { return errno_; }
    // The entry's name, for EntryNameUnwritable.
    const std::string& Detail() const { return detail_; }

private:
    CompoundFileFault fault_;
    int errno_ = 0;
    std::string detail_;
};

// What a directory entry says beyond its name and contents.
struct EntryFacts {
    static constexpr std::uint32_t kNoPlace = std::numeric_limits<std::uint32_t>::max();

    std::array<std::uint8_t, 16> classId{};
    std::uint32_t stateBits = 0;
    std::uint64_t created = 0;  // FILETIME: 100 ns since 1601
    std::uint64_t modified = 0;
    std::uint32_t place = kNoPlace;  // the entry's index in the directory it came from
};

struct CompoundEntry {
    std::string name;
    bool isStorage = false;
    Bytes data;
    std::vector<CompoundEntry> children;
    EntryFacts facts;
};

}  // namespace jizdomat::biff
