// The numbers of the compound-file format (version 3) that its reader and its
// writer share: the signature, the sector and directory-entry sizes, the
// special sector ids and the kinds of directory entry.
#pragma once

#include <cstddef>
#include <cstdint>

namespace jizdomat::biff::cfb {

inline constexpr std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
inline constexpr std::size_t kHeaderSize = 512;
inline constexpr std::size_t kSectorSize = 512;  // version 3
inline constexpr std::size_t kEntrySize = 128;
inline constexpr std::size_t kHeaderFatEntries = 109;  // DIFAT entries in the header

inline constexpr std::uint32_t kFree = 0xFFFFFFFF;
inline constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
inline constexpr std::uint32_t kFatSector = 0xFFFFFFFD;
inline constexpr std::uint32_t kDifatSector = 0xFFFFFFFC;
inline constexpr std::uint32_t kNoEntry = 0xFFFFFFFF;  // no sibling, no child

enum EntryType : std::uint8_t { kStorage = 1, kStream = 2, kRoot = 5 };

}  // namespace jizdomat::biff::cfb
