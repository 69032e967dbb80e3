#include "records/ReadAhead.h"

#include <unistd.h>

#include <cerrno>

#include "records/Cp1250.h"

namespace jizdomat {

ReadAhead::ReadAhead(int fd) : m_fd(fd)
{
    for (Chunk& chunk : m_chunks) {
        chunk.storage = std::make_unique_for_overwrite<char[]>(kHeadRoom + kChunkSize);
        m_free.push_back(&chunk);
    }
    m_thread = std::thread(&ReadAhead::Run, this);
}

ReadAhead::~ReadAhead()
{
    {
        std::lock_guard lock(m_mutex);
        m_bStop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void ReadAhead::Run()
{
    for (;;) {
        Chunk* chunk = nullptr;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_bStop || !m_free.empty(); });
            if (m_bStop)
                return;
            chunk = m_free.front();
            m_free.pop_front();
        }
        // A whole chunk, unless the file ends first; a read error ends it too.
        std::size_t n = 0;
        bool bEnd = false;
        while (n < kChunkSize) {
            const ssize_t got = ::read(m_fd, chunk->Data() + n, kChunkSize - n);
            if (got > 0) {
                n += static_cast<std::size_t>(got);
            } else if (got < 0 && errno == EINTR) {
                continue;
            } else {
                bEnd = true;
                break;
            }
        }
        chunk->nSize = n;
        chunk->bEnd = bEnd;
        chunk->bAscii = IsAscii({chunk->Data(), n});
        {
            std::lock_guard lock(m_mutex);
            m_filled.push_back(chunk);
        }
        m_changed.notify_all();
        if (bEnd)
            return;
    }
}

ReadAhead::Chunk& ReadAhead::Next()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_filled.empty(); });
    Chunk* chunk = m_filled.front();
    m_filled.pop_front();
    return *chunk;
}

void ReadAhead::Release(Chunk& chunk)
{
    {
        std::lock_guard lock(m_mutex);
        m_free.push_back(&chunk);
    }
    m_changed.notify_all();
}

}  // namespace jizdomat
