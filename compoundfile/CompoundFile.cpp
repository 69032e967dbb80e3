#include "compoundfile/CompoundFile.h"

#include "compoundfile/CompoundDirectory.h"
#include "compoundfile/ResidentBytes.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <strings.h>
#include <utility>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace jizdomat::biff {

namespace {

// A file open for reading, closed when done with.
struct OpenFile {
    explicit OpenFile(const std::string& path) : fd(open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
        if (fd < 0) {
            throw CompoundFileError(CompoundFileFault::CannotOpen, errno);
        }
    }
    ~OpenFile() { close(fd); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    const int fd;
};

// The root's children with their bytes, storages with theirs.
std::vector<CompoundEntry> ReadChildren(const CompoundSectors& sectors, const DirectoryEntry& storage)
{
    std::vector<CompoundEntry> entries;
    for (const DirectoryEntry& child : storage.children) {
        CompoundEntry entry;
        entry.name = child.name;
        entry.isStorage = child.isStorage;
        entry.facts = child.facts;
        if (child.isStorage) {
            entry.children = ReadChildren(sectors, child);
        } else {
            entry.data = sectors.ReadStream(child);
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

// A BIFF8 stream opens with a BOF record (0x0809) of version 0x0600.
bool HoldsBiff8(std::span<const std::uint8_t> stream)
{
    return stream.size() >= 8 && ReadU16(stream, 0) == 0x0809 && ReadU16(stream, 4) == 0x0600;
}

// The workbook stream: named "Workbook" or "Book" in any case, holding BIFF8.
// A dual-format file holds an older "Book" beside the BIFF8 "Workbook"; that
// one stays among the others. With no BIFF8 stream, the first candidate is
// taken, for the caller to refuse its older BIFF.
std::vector<CompoundEntry>::iterator FindWorkbookStream(std::vector<CompoundEntry>& entries)
{
    const auto named = [](const CompoundEntry& entry, const char* name) {
        return !entry.isStorage && !entry.data.empty() && strcasecmp(entry.name.c_str(), name) == 0;
    };
    for (const char* name : {"Workbook", "Book"}) {
        const auto found = std::find_if(entries.begin(), entries.end(),
                                        [&](const CompoundEntry& e) { return named(e, name) && HoldsBiff8(e.data); });
        if (found != entries.end()) {
            return found;
        }
    }
    return std::find_if(entries.begin(), entries.end(),
                        [&](const CompoundEntry& e) { return named(e, "Workbook") || named(e, "Book"); });
}

}  // namespace

CompoundFile ReadCompoundFile(const std::string& path)
{
    const OpenFile file(path);
    const CompoundSectors sectors(file.fd);
    CompoundFile compound;
    compound.root = sectors.Root().facts;
    compound.others = ReadChildren(sectors, sectors.Root());
    const auto workbook = FindWorkbookStream(compound.others);
    if (workbook == compound.others.end()) {
        throw CompoundFileError(CompoundFileFault::NoWorkbookStream);
    }
    compound.workbook = std::move(workbook->data);
    compound.workbookName = std::move(workbook->name);
    compound.workbookFacts = workbook->facts;
    compound.others.erase(workbook);
    return compound;
}

MappedWorkbookStream::~MappedWorkbookStream()
{
    if (mapping_ != nullptr) {
        munmap(mapping_, mappedSize_);
    }
}

MappedWorkbookStream::MappedWorkbookStream(MappedWorkbookStream&& other) noexcept
    : mapping_(std::exchange(other.mapping_, nullptr)), mappedSize_(std::exchange(other.mappedSize_, 0)),
      copy_(std::move(other.copy_)), bytes_(std::exchange(other.bytes_, {}))
{
}

MappedWorkbookStream& MappedWorkbookStream::operator=(MappedWorkbookStream&& other) noexcept
{
    if (this != &other) {
        if (mapping_ != nullptr) {
            munmap(mapping_, mappedSize_);
        }
        mapping_ = std::exchange(other.mapping_, nullptr);
        mappedSize_ = std::exchange(other.mappedSize_, 0);
        copy_ = std::move(other.copy_);
        bytes_ = std::exchange(other.bytes_, {});
    }
    return *this;
}

MappedWorkbookStream MapWorkbookStream(const std::string& path)
{
    const OpenFile file(path);
    struct stat info { };
    if (fstat(file.fd, &info) != 0) {
        throw CompoundFileError(CompoundFileFault::CannotOpen, errno);
    }
    const CompoundSectors sectors(file.fd);
    MappedWorkbookStream mapped;
    // Populated at once: one call maps the whole file from the page cache
    // instead of a page fault every few pages.
    void* mapping =
        mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, file.fd, 0);
    if (mapping == MAP_FAILED) {
        throw CompoundFileError(CompoundFileFault::CannotRead, errno);
    }
    mapped.mapping_ = mapping;
    mapped.mappedSize_ = static_cast<std::size_t>(info.st_size);
    // The candidates as FindWorkbookStream takes them: a BIFF8 "Workbook", a
    // BIFF8 "Book", else the first "Workbook" or "Book" (refused later as older
    // BIFF). A stream whose sectors follow one another is read where it lies in
    // the mapping, any other one copied.
    int chosenRank = 3;
    for (const DirectoryEntry& child : sectors.Root().children) {
        const bool workbook = strcasecmp(child.name.c_str(), "Workbook") == 0;
        if (child.isStorage || child.size == 0 || (!workbook && strcasecmp(child.name.c_str(), "Book") != 0)) {
            continue;
        }
        Bytes copy;
        std::span<const std::uint8_t> bytes;
        if (const std::optional<std::uint64_t> at = sectors.ContiguousAt(child)) {
            bytes = std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(mapping) + *at, child.size);
        } else {
            copy = sectors.ReadStream(child);
            bytes = copy;
        }
        const int rank = HoldsBiff8(bytes) ? (workbook ? 0 : 1) : 2;
        if (rank < chosenRank) {
            chosenRank = rank;
            mapped.copy_ = std::move(copy);
            mapped.bytes_ = mapped.copy_.empty() ? bytes : std::span<const std::uint8_t>(mapped.copy_);
        }
    }
    if (chosenRank == 3) {
        throw CompoundFileError(CompoundFileFault::NoWorkbookStream);
    }
    return mapped;
}

}  // namespace jizdomat::biff
