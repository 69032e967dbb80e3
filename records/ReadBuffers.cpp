#include "records/ReadBuffers.h"

#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <vector>

namespace jizdomat {

std::size_t ReadUpTo(int fd, char* out, std::size_t size, std::int64_t offset, bool& bEnd)
{
    std::size_t n = 0;
    bEnd = false;
    while (n < size) {
        const ssize_t got = ::pread(fd, out + n, size - n, static_cast<off_t>(offset + static_cast<std::int64_t>(n)));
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

// The buffers given back, up to eight. The analysis may read with more threads
// at once; their other buffers come from the heap and go back to it, and
// keeping sixteen read a year's 600 files no faster (bench/README.md).
class ReadBufferPool {
public:
    ~ReadBufferPool()
    {
        for (char* buffer : m_free)
            delete[] buffer;
    }

    char* Take()
    {
        {
            const std::lock_guard lock(m_mutex);
            if (!m_free.empty()) {
                char* buffer = m_free.back();
                m_free.pop_back();
                return buffer;
            }
        }
        return new char[kReadBufferSize];
    }

    void Return(char* buffer)
    {
        {
            const std::lock_guard lock(m_mutex);
            if (m_free.size() < kKept) {
                m_free.push_back(buffer);
                return;
            }
        }
        delete[] buffer;
    }

private:
    static constexpr std::size_t kKept = 8;
    std::mutex m_mutex;
    std::vector<char*> m_free;
};

ReadBufferPool& Pool()
{
    static ReadBufferPool pool;
    return pool;
}

}  // namespace

void ReturnReadBuffer::operator()(char* buffer) const
{
    Pool().Return(buffer);
}

ReadBuffer TakeReadBuffer()
{
    return ReadBuffer(Pool().Take());
}

}  // namespace jizdomat
