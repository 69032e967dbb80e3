// The OLE2 compound file around a workbook. It is read from its own sectors
// (CompoundDirectory.cpp), with the directory's facts (class ids, state bits,
// timestamps, entry order), and written whole by CompoundFileWriter.cpp.
// Streams and storages beside the workbook stream (document properties, macros,
// embedded objects, a stale stream of a dual-format file) are carried over
// unchanged, each with its directory facts and in its place in the directory.
#pragma once

#include "compoundfile/BiffBytes.h"
#include "compoundfile/CompoundEntry.h"

#include <cstdio>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace jizdomat::biff {

struct CompoundFile {
    Bytes workbook;                         // the BIFF8 workbook stream
    std::string workbookName = "Workbook";  // "Workbook" or "Book", in the case it came in
    EntryFacts workbookFacts;
    std::vector<CompoundEntry> others;  // every other child of the root
    EntryFacts root;                    // the root storage's class id and timestamps
};

// Throws CompoundFileError.
CompoundFile ReadCompoundFile(const std::string& path);

// The workbook stream of a file that is only read (chosen as ReadCompoundFile
// chooses it). The file is mapped, and the stream is read where it lies when
// its sectors follow one another, as a file written in one go has them: no copy
// of a stream of megabytes, no zeroed buffer for it. Otherwise it is a copy.
class MappedWorkbookStream {
public:
    MappedWorkbookStream() = default;
    ~MappedWorkbookStream();
    MappedWorkbookStream(MappedWorkbookStream&& other) noexcept;
    MappedWorkbookStream& operator=(MappedWorkbookStream&& other) noexcept;
    MappedWorkbookStream(const MappedWorkbookStream&) = delete;
    MappedWorkbookStream& operator=(const MappedWorkbookStream&) = delete;

    std::span<const std::uint8_t> Bytes() const { return bytes_; }

private:
    friend MappedWorkbookStream MapWorkbookStream(const std::string& path);

    void* mapping_ = nullptr;
    std::size_t mappedSize_ = 0;
    biff::Bytes copy_;  // when the stream's sectors are scattered
    std::span<const std::uint8_t> bytes_;
};

// Throws CompoundFileError.
MappedWorkbookStream MapWorkbookStream(const std::string& path);

// Writes the whole compound file into `out` (an open, seekable file that stays
// open). Throws CompoundFileError.
void WriteCompoundFile(const CompoundFile& file, std::FILE* out);
// The same with the workbook stream given as the pieces it is made of, in
// order, instead of `file.workbook`.
void WriteCompoundFile(const CompoundFile& file, const std::vector<std::span<const std::uint8_t>>& workbook,
                       std::FILE* out);

}  // namespace jizdomat::biff
