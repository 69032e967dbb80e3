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

class ReadAhead {
public:
    // Room in front of each chunk's data, for the unfinished line that the
    // reader carries over from the chunk before.
    static constexpr std::size_t kHeadRoom = 1024;
    static constexpr std::size_t kChunkSize = 1 << 17;

    struct Chunk {
        std::unique_ptr<char[]> storage;  // kHeadRoom, then up to kChunkSize bytes of data
        std::size_t nSize = 0;            // bytes of data read
        bool bEnd = false;                // the file ends with this chunk (or a read failed)
        bool bAscii = false;              // the data is plain ASCII
        char* Data() { return storage.get() + kHeadRoom; }
    };

    // Starts reading `fd` from its current offset. The descriptor stays the
    // caller's and must stay open until this object is gone.
    explicit ReadAhead(int fd);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // Gives the next chunk, waiting until it has been read. Never asked for
    // again once a chunk has ended the file.
    Chunk& Next();
    // Hands a chunk given by Next() back for reuse.
    void Release(Chunk& chunk);

private:
    void Run();

    int m_fd;
    Chunk m_chunks[3];
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Chunk*> m_free;
    std::deque<Chunk*> m_filled;
    bool m_bStop = false;
    std::thread m_thread;
};

}  // namespace jizdomat
