/*
 * Keeps a thread reading a file into buffers that circulate between two queues: the thread fills a
 * free chunk and queues it as filled, and the caller takes it with Next and gives it back with
 * Release. One mutex guards the queues and the stop flag, while the reading itself runs unlocked.
 */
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
        // A read may give fewer bytes than asked, so the loop goes on until the buffer is full or
        // the file ends.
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

ReadAhead::ReadAhead(int fd) : m_fd(fd)
{
    for (ReadChunk& chunk : m_chunks) {
        chunk.storage = std::make_unique_for_overwrite<char[]>(ReadChunk::kHeadRoom + ReadChunk::kSize);
        m_free.push_back(&chunk);
    }
    // Started last, because Run uses the free queue at once.
    m_thread = std::thread(&ReadAhead::Run, this);
}

ReadAhead::~ReadAhead()
{
    {
        std::lock_guard lock(m_mutex);
        m_bStop = true;
    }
    m_changed.notify_all();
    // Run tests the stop flag only between chunks, so this waits for a read under way to finish.
    m_thread.join();
}

void ReadAhead::Run()
{
    for (;;) {
        ReadChunk* chunk = nullptr;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_bStop || !m_free.empty(); });
            if (m_bStop)
                return;
            chunk = m_free.front();
            m_free.pop_front();
        }
        chunk->nSize = ReadUpTo(m_fd, chunk->Data(), ReadChunk::kSize, chunk->bEnd);
        chunk->bAscii = IsAscii({chunk->Data(), chunk->nSize});
        const bool bEnd = chunk->bEnd;  // the chunk is the caller's once handed over
        {
            std::lock_guard lock(m_mutex);
            m_filled.push_back(chunk);
        }
        m_changed.notify_all();
        if (bEnd)
            return;
    }
}

ReadChunk& ReadAhead::Next()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_filled.empty(); });
    ReadChunk* chunk = m_filled.front();
    m_filled.pop_front();
    return *chunk;
}

void ReadAhead::Release(ReadChunk& chunk)
{
    {
        std::lock_guard lock(m_mutex);
        m_free.push_back(&chunk);
    }
    // Wakes the thread if it had run out of free chunks.
    m_changed.notify_all();
}

}  // namespace jizdomat
