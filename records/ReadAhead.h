// Reading a big file ahead on a thread of its own, so that the copying out of
// the page cache overlaps the work on the lines already read.
#pragma once

#include <cstddef>
#include <memory>

#include "records/Prefetch.h"

namespace jizdomat {

// Reads `size` bytes, unless the file ends first; a read error ends it too.
// Gives the bytes read; bEnd tells that the file has ended.
std::size_t ReadUpTo(int fd, char* out, std::size_t size, bool& bEnd);

struct ReadChunk {
    // Room in front of the data, for the unfinished line that the reader
    // carries over from the chunk before.
    static constexpr std::size_t kHeadRoom = 1024;
    static constexpr std::size_t kSize = 1 << 17;

    std::unique_ptr<char[]> storage;  // kHeadRoom, then up to kSize bytes of data
    std::size_t nSize = 0;            // bytes of data read
    bool bEnd = false;                // the file ends with this chunk (or a read failed)
    bool bAscii = false;              // the data is plain ASCII
    char* Data() { return storage.get() + kHeadRoom; }
};

// Chunk after chunk of one file, from the descriptor's current offset. The
// descriptor stays the caller's and must stay open while this object lives.
// Next() is not asked again once a chunk has ended the file.
class ReadAhead : public Prefetch<ReadChunk> {
public:
    explicit ReadAhead(int fd);
};

}  // namespace jizdomat
