// Reading a big file ahead on a thread of its own, so that the copying out of
// the page cache overlaps the work on the lines already read.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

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

// Chunk after chunk of one file, from the descriptor's current offset, read on
// a thread while the caller works on the chunks read before. The descriptor
// stays the caller's and must stay open while this object lives.
class ReadAhead {
public:
    explicit ReadAhead(int fd);  // throws std::system_error when no thread can start
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The next chunk, once it has been read. Not asked again once a chunk has
    // ended the file.
    ReadChunk& Next();
    // Hands a chunk given by Next() back to be read into again.
    void Release(ReadChunk& chunk);

private:
    void Run();

    int m_fd;
    ReadChunk m_chunks[3];
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<ReadChunk*> m_free;
    std::deque<ReadChunk*> m_filled;
    bool m_bStop = false;
    std::thread m_thread;
};

}  // namespace jizdomat
