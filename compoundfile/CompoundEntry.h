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
#include <vector>

namespace jizdomat::biff {

// Why a file could not be read as a compound file with a workbook stream.
class CompoundFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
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
