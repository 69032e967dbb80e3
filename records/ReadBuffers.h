// The buffers a record file is read into, and reading into them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace jizdomat {

// Reads `size` bytes from `offset` on, unless the file ends first; a read error
// ends it too. Gives the bytes read; bEnd tells that the file has ended. The
// descriptor's own position is left alone, so that pieces of one open file can
// be read on several threads.
std::size_t ReadUpTo(int fd, char* out, std::size_t size, std::int64_t offset, bool& bEnd);

// Buffers of kReadBufferSize bytes, kept for the next file when freed: a run
// over hundreds of files would otherwise have fresh pages mapped, faulted in
// and given back for every one.
constexpr std::size_t kReadBufferSize = (std::size_t{1} << 17) + 1024;
struct ReturnReadBuffer {
    void operator()(char* buffer) const;
};
using ReadBuffer = std::unique_ptr<char[], ReturnReadBuffer>;
ReadBuffer TakeReadBuffer();

}  // namespace jizdomat
