#include "records/RecordReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "records/Cp1250.h"

namespace jizdomat {

namespace {

// What the first read of a file asks for: the probe's ten fixes and more.
constexpr std::size_t kFirstRead = std::size_t{1} << 14;
// Later reads end at multiples of this; the unfinished line carried over
// (at most 1024 bytes) fits in front.
constexpr std::size_t kReadSize = std::size_t{1} << 17;
static_assert(kReadSize + kMaxLineLength + 2 <= kReadBufferSize);

// The analysis only ever starts an entry at a line beginning with "I".
bool IsHeadLine(std::string_view line)
{
    return !line.empty() && line.front() == 'I';
}

}  // namespace

RecordStream::RecordStream() = default;

RecordStream::~RecordStream()
{
    Close();
}

void RecordStream::Close()
{
    if (m_fd >= 0 && m_bOwnsFd)
        ::close(m_fd);
    m_fd = -1;
}

bool RecordStream::Open(const std::string& path)
{
    Close();
    // O_NONBLOCK keeps a FIFO that happens to be named *.clb from blocking the
    // open; it is refused below like every other non-regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st { };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    m_nFileSize = st.st_size;
    Start(fd, 0, -1, 0);
    m_bOwnsFd = true;
    return true;
}

void RecordStream::OpenPiece(const RecordStream& whole, std::int64_t begin, std::int64_t end, std::int64_t nLinesBefore)
{
    Close();
    m_nFileSize = whole.m_nFileSize;
    Start(whole.m_fd, begin, end, nLinesBefore);
}

void RecordStream::Start(int fd, std::int64_t begin, std::int64_t end, std::int64_t nLinesBefore)
{
    m_fd = fd;
    m_bOwnsFd = false;
    m_bGood = fd >= 0;
    m_bEof = false;
    m_bHeadFollows = false;
    m_nLeft = end < 0 ? -1 : end - begin;
    m_nOffset = begin;
    m_nLine = nLinesBefore;
    m_nPos = m_nEnd = 0;
    if (!m_buffer)
        m_buffer = TakeReadBuffer();
    m_nRead = 0;
    m_bAscii = true;
}

// Reads more behind the unread bytes (at most one line's worth, as the callers
// only ask when no line feed is left): the first read only a little, as the
// probe of a file needs its first few entries, then up to the next multiple
// of 128 KiB of the file. False when nothing more was read: the file has
// ended, or a read failed, which ends it too.
bool RecordStream::Refill()
{
    const std::size_t nTail = m_nEnd - m_nPos;
    std::memmove(m_buffer.get(), m_buffer.get() + m_nPos, nTail);
    m_nPos = 0;
    std::size_t nWanted = m_nRead == 0 ? kFirstRead : kReadSize - m_nRead % kReadSize;
    if (m_nLeft >= 0 && static_cast<std::uint64_t>(m_nLeft) < nWanted)
        nWanted = static_cast<std::size_t>(m_nLeft);
    const std::size_t nRead = nWanted > 0 ? ReadUpTo(m_fd, m_buffer.get() + nTail, nWanted, m_nOffset, m_bEof) : 0;
    m_nRead += nRead;
    m_nOffset += static_cast<std::int64_t>(nRead);
    if (m_nLeft >= 0) {
        m_nLeft -= static_cast<std::int64_t>(nRead);
        if (m_nLeft == 0 && !m_bEof)
            m_bEof = m_bHeadFollows = true;
    }
    m_nEnd = nTail + nRead;
    m_bAscii = IsAscii({m_buffer.get(), m_nEnd});
    return nRead > 0;
}

// Drops the rest of an over-long line, its line feed included.
void RecordStream::SkipRestOfLine()
{
    for (;;) {
        const char* start = m_buffer.get() + m_nPos;
        if (const void* lf = std::memchr(start, '\n', m_nEnd - m_nPos)) {
            m_nPos = static_cast<std::size_t>(static_cast<const char*>(lf) - m_buffer.get()) + 1;
            return;
        }
        m_nPos = m_nEnd;
        if (m_bEof || !Refill()) {
            m_bGood = false;
            return;
        }
    }
}

// Cuts a line to its kept length and converts it unless it is plain ASCII.
std::string_view RecordStream::Finish(std::string_view raw)
{
    if (raw.size() > kMaxLineLength)
        raw = raw.substr(0, kMaxLineLength);
    if (m_bAscii || IsAscii(raw))
        return raw;
    return {m_line, Utf8ToCp1250(raw, m_line, sizeof m_line)};
}

std::string_view ReadRecordLine(RecordStream& s)
{
    if (!s.IsGood())
        return {};
    if (s.m_nPos == s.m_nEnd && s.m_bHeadFollows) {
        // A piece ends before a line of the next one: no line of its own is left.
        s.m_bGood = false;
        return {};
    }
    ++s.m_nLine;
    for (;;) {
        const char* start = s.m_buffer.get() + s.m_nPos;
        const std::size_t avail = s.m_nEnd - s.m_nPos;
        if (const void* found = std::memchr(start, '\n', avail)) {
            const char* lf = static_cast<const char*>(found);
            s.m_nPos += static_cast<std::size_t>(lf - start) + 1;
            std::string_view raw(start, static_cast<std::size_t>(lf - start));
            if (!raw.empty() && raw.back() == '\r')
                raw.remove_suffix(1);
            return s.Finish(raw);
        }
        if (s.m_bEof) {
            // The last line of a file without a final line feed.
            s.m_nPos = s.m_nEnd;
            s.m_bGood = false;
            return s.Finish({start, avail});
        }
        if (avail > kMaxLineLength + 1) {
            // No line feed in the next 1024 bytes: even without a carriage
            // return the line is over-long. Its start stands for it.
            std::memcpy(s.m_longLine, start, kMaxLineLength);
            s.m_nPos = s.m_nEnd;
            s.SkipRestOfLine();
            return s.Finish({s.m_longLine, kMaxLineLength});
        }
        s.Refill();
    }
}

void RecordStream::ReadNextLineStart()
{
    if (m_nPos == m_nEnd && !m_bEof)
        Refill();
}

namespace {

// The next head line, as the entry's start; false when the file has none. A line
// read as the stream ends is not used.
bool ReadHeadLine(RecordStream& stream, RecordEntry& entry)
{
    for (;;) {
        if (!stream.IsGood())
            return false;
        const std::string_view line = ReadRecordLine(stream);
        if (!stream.IsGood())
            return false;
        if (IsHeadLine(line)) {
            entry.text = line;
            entry.nLine = stream.LineNumber();
            return true;
        }
    }
}

// Moves the entry's text into its own room before the stream reads on.
void Join(RecordEntry& entry)
{
    if (entry.text.data() == entry.strJoined.data())
        return;
    entry.strJoined.assign(entry.text);
    entry.text = entry.strJoined;
}

}  // namespace

bool ReadRecordEntry(RecordStream& stream, RecordEntry& entry)
{
    for (;;) {
        if (!ReadHeadLine(stream, entry))
            return false;
        bool bAbandoned = false;
        while (stream.IsGood()) {
            std::optional<bool> nextIsHead = stream.NextLineBeginsWith('I');
            if (!nextIsHead) {
                Join(entry);
                stream.ReadNextLineStart();
                nextIsHead = stream.NextLineBeginsWith('I');
            }
            // A head line completes the entry, even one that ends the file
            // (and is dropped with it by the next call).
            if (nextIsHead.value_or(false))
                return true;
            if (entry.text.size() > 1000) {
                bAbandoned = true;
                break;
            }
            Join(entry);
            const std::string_view line = ReadRecordLine(stream);
            const std::size_t room = kMaxLineLength - entry.strJoined.size();
            entry.strJoined.append(line.substr(0, room));
            entry.text = entry.strJoined;
        }
        if (!bAbandoned)
            return true;
        // An abandoned entry swallows its continuation lines: look for the next head.
    }
}

}  // namespace jizdomat
