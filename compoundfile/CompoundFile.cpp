#include "compoundfile/CompoundFile.h"

#include "compoundfile/CompoundDirectory.h"
#include "compoundfile/ResidentBytes.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>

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

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

// libgsf logs its own complaints about a damaged file on stderr; the caller
// reports the file in its own words, so they are dropped while a file is read.
class QuietGsfLog {
public:
    QuietGsfLog()
    {
        for (std::size_t i = 0; i < kDomains.size(); ++i) {
            handlers_[i] = g_log_set_handler(
                kDomains[i], kLevels, [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
        }
    }
    ~QuietGsfLog()
    {
        for (std::size_t i = 0; i < kDomains.size(); ++i) {
            g_log_remove_handler(kDomains[i], handlers_[i]);
        }
    }
    QuietGsfLog(const QuietGsfLog&) = delete;
    QuietGsfLog& operator=(const QuietGsfLog&) = delete;

private:
    // The compound-file reader logs under its own domain, the rest of libgsf under
    // "libgsf" or, for a child that cannot be opened, under no domain at all.
    static constexpr std::array<const char*, 3> kDomains{"libgsf:msole", "libgsf", nullptr};
    static constexpr auto kLevels = static_cast<GLogLevelFlags>(
        G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO | G_LOG_LEVEL_DEBUG);
    std::array<guint, kDomains.size()> handlers_{};
};

std::string Describe(GError* error, const char* fallback)
{
    return error != nullptr && error->message != nullptr ? error->message : fallback;
}

Bytes ReadStream(GsfInput* input)
{
    const gsf_off_t size = gsf_input_size(input);
    if (size < 0) {
        throw CompoundFileError(CompoundFileFault::StreamUnreadable);
    }
    Bytes data;
    ReserveResident(data, static_cast<std::size_t>(size));
    data.resize(static_cast<std::size_t>(size));
    if (size > 0 && gsf_input_read(input, data.size(), data.data()) == nullptr) {
        throw CompoundFileError(CompoundFileFault::StreamTruncated);
    }
    return data;
}

// The facts the directory holds for the child of that name and kind; none when
// the directory does not list it.
EntryFacts FactsOf(const std::vector<DirectoryEntry>* listed, const std::string& name, bool storage,
                   const std::vector<DirectoryEntry>** children)
{
    *children = nullptr;
    if (listed != nullptr) {
        for (const DirectoryEntry& entry : *listed) {
            if (entry.name == name && entry.isStorage == storage) {
                *children = &entry.children;
                return entry.facts;
            }
        }
    }
    return EntryFacts{};
}

std::vector<CompoundEntry> ReadChildren(GsfInfile* storage, const std::vector<DirectoryEntry>* listed)
{
    std::vector<CompoundEntry> entries;
    const int count = gsf_infile_num_children(storage);
    for (int i = 0; i < count; ++i) {
        const char* name = gsf_infile_name_by_index(storage, i);
        GObjectPtr<GsfInput> child(gsf_infile_child_by_index(storage, i));
        if (!child || name == nullptr) {
            throw CompoundFileError(CompoundFileFault::EntryUnopenable);
        }
        CompoundEntry entry;
        entry.name = name;
        // Streams are infiles too, with no children count.
        entry.isStorage = GSF_IS_INFILE(child.get()) && gsf_infile_num_children(GSF_INFILE(child.get())) >= 0;
        const std::vector<DirectoryEntry>* children = nullptr;
        entry.facts = FactsOf(listed, entry.name, entry.isStorage, &children);
        if (entry.isStorage) {
            entry.children = ReadChildren(GSF_INFILE(child.get()), children);
        } else {
            entry.data = ReadStream(child.get());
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

// The OLE2 directory libgsf reads from `input`.
GObjectPtr<GsfInfile> OpenCompoundFile(GsfInput* input)
{
    GError* rawError = nullptr;
    GObjectPtr<GsfInfile> ole(gsf_infile_msole_new(input, &rawError));
    GErrorPtr error(rawError);
    if (!ole) {
        throw CompoundFileError(CompoundFileFault::NotCompoundFile, Describe(error.get(), ""));
    }
    return ole;
}

}  // namespace

CompoundFile ReadCompoundFile(const std::string& path)
{
    const QuietGsfLog quiet;
    // One open file for libgsf and for the directory's own reading.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) {
        throw CompoundFileError(CompoundFileFault::CannotOpen, std::strerror(errno));
    }
    GObjectPtr<GsfInput> input(gsf_input_stdio_new_FILE(path.c_str(), file.get(), TRUE));
    if (!input) {
        throw CompoundFileError(CompoundFileFault::CannotOpen);
    }
    const GObjectPtr<GsfInfile> ole = OpenCompoundFile(input.get());
    const DirectoryEntry directory = ReadDirectory(fileno(file.get()));
    CompoundFile compound;
    compound.root = directory.facts;
    compound.others = ReadChildren(ole.get(), &directory.children);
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
    const QuietGsfLog quiet;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw CompoundFileError(CompoundFileFault::CannotOpen, std::strerror(errno));
    }
    struct stat info { };
    const bool known = fstat(fd, &info) == 0;
    const int fstatError = errno;
    MappedWorkbookStream mapped;
    if (known && info.st_size > 0) {
        // Populated at once: one call maps the whole file from the page cache
        // instead of a page fault every few pages.
        void* at = mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (at != MAP_FAILED) {
            mapped.mapping_ = at;
            mapped.mappedSize_ = static_cast<std::size_t>(info.st_size);
        }
    }
    const int mmapError = errno;
    close(fd);
    if (!known) {
        throw CompoundFileError(CompoundFileFault::CannotOpen, std::strerror(fstatError));
    }
    if (info.st_size > 0 && mapped.mapping_ == nullptr) {
        throw CompoundFileError(CompoundFileFault::CannotRead, std::strerror(mmapError));
    }
    const auto* file = static_cast<const std::uint8_t*>(mapped.mapping_);
    GObjectPtr<GsfInput> input(gsf_input_memory_new(file, static_cast<gsf_off_t>(mapped.mappedSize_), FALSE));
    if (!input) {
        throw CompoundFileError(CompoundFileFault::CannotOpen);
    }
    const GObjectPtr<GsfInfile> ole = OpenCompoundFile(input.get());
    // The candidates as FindWorkbookStream takes them: a BIFF8 "Workbook", a
    // BIFF8 "Book", else the first "Workbook" or "Book" (refused later as older BIFF).
    struct Candidate {
        int index = -1;
        std::span<const std::uint8_t> bytes;
        GObjectPtr<GsfInput> child;  // keeps a scattered stream's bytes alive
    };
    Candidate chosen;
    int chosenRank = 3;
    const int count = gsf_infile_num_children(ole.get());
    for (int i = 0; i < count; ++i) {
        const char* name = gsf_infile_name_by_index(ole.get(), i);
        const bool workbook = name != nullptr && strcasecmp(name, "Workbook") == 0;
        const bool book = name != nullptr && strcasecmp(name, "Book") == 0;
        if (!workbook && !book) {
            continue;
        }
        GObjectPtr<GsfInput> child(gsf_infile_child_by_index(ole.get(), i));
        if (!child) {
            throw CompoundFileError(CompoundFileFault::EntryUnopenable);
        }
        if (GSF_IS_INFILE(child.get()) && gsf_infile_num_children(GSF_INFILE(child.get())) >= 0) {
            continue;  // a storage
        }
        const gsf_off_t size = gsf_input_size(child.get());
        if (size <= 0) {
            continue;
        }
        // Without a buffer of ours libgsf answers with the bytes where they lie
        // (in the mapping) or in a buffer of the child's.
        const guint8* data = gsf_input_read(child.get(), static_cast<std::size_t>(size), nullptr);
        if (data == nullptr) {
            throw CompoundFileError(CompoundFileFault::StreamTruncated);
        }
        const std::span<const std::uint8_t> bytes(data, static_cast<std::size_t>(size));
        const bool biff8 = HoldsBiff8(bytes);
        const int rank = biff8 ? (workbook ? 0 : 1) : 2;
        if (rank < chosenRank) {
            chosenRank = rank;
            chosen = Candidate{i, bytes, std::move(child)};
        }
    }
    if (chosen.index < 0) {
        throw CompoundFileError(CompoundFileFault::NoWorkbookStream);
    }
    const std::span<const std::uint8_t> whole(file, mapped.mappedSize_);
    if (chosen.bytes.data() >= whole.data() &&
        chosen.bytes.data() + chosen.bytes.size() <= whole.data() + whole.size()) {
        mapped.bytes_ = chosen.bytes;
    } else {
        mapped.copy_.assign(chosen.bytes.begin(), chosen.bytes.end());
        mapped.bytes_ = mapped.copy_;
    }
    return mapped;
}

}  // namespace jizdomat::biff
