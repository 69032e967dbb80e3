// The OLE2 compound file around a workbook, read and written through libgsf.
// Streams and storages beside the workbook stream (document properties, macros)
// are carried over unchanged.
#pragma once

#include "outputs/BiffBytes.h"

#include <array>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace jizdomat::biff {

// Why a file could not be read as a compound file with a workbook stream.
class CompoundFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct CompoundEntry {
    std::string name;
    bool isStorage = false;
    Bytes data;
    std::vector<CompoundEntry> children;
};

struct CompoundFile {
    Bytes workbook;                     // the "Workbook" stream
    std::vector<CompoundEntry> others;  // every other child of the root
    std::array<std::uint8_t, 16> classId{};
};

CompoundFile ReadCompoundFile(const std::string& path);

// Writes the whole compound file into `out` (an open, seekable file that stays open).
void WriteCompoundFile(const CompoundFile& file, std::FILE* out);

}  // namespace jizdomat::biff
