#include "records/ReadAhead.h"

#include <unistd.h>

#include <cerrno>

#include "records/Cp1250.h"

namespace jizdomat {

std::size_t ReadUpTo(int fd, char* out, std::size_t size, bool& bEnd)
{
    std::size_t n = 0;
    bEnd = false;
    while (n < size) {
        const ssize_t got = ::read(fd, out + n, size - n);
        if (got > 0) {
            n += static_cast<std::size_t>(got);
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            bEnd = true;
            break;
        }
    }
    return n;
}

namespace {

// The next chunk; false when the file has ended with it.
bool ReadNextChunk(int fd, ReadChunk& chunk)
{
    chunk.nSize = ReadUpTo(fd, chunk.Data(), ReadChunk::kSize, chunk.bEnd);
    chunk.bAscii = IsAscii({chunk.Data(), chunk.nSize});
    return !chunk.bEnd;
}

}  // namespace

ReadAhead::ReadAhead(int fd)
    : Prefetch([fd](ReadChunk& chunk) { return ReadNextChunk(fd, chunk); },
               [](ReadChunk& chunk) {
                   chunk.storage = std::make_unique_for_overwrite<char[]>(ReadChunk::kHeadRoom + ReadChunk::kSize);
               })
{
}

}  // namespace jizdomat
