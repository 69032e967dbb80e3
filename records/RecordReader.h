// Reading a record file: lines, and entries made of a head line and its
// continuation lines.
//
// A line ends at a line feed; a carriage return right before it is dropped. Only
// the first 1022 characters of a line are kept; the rest of an over-long line is
// skipped and reading goes on with the next line. Lines come out in code page
// 1250, one byte per character (only ASCII is ever looked at).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "records/ReadBuffers.h"

namespace jizdomat {

// The most characters a line or an entry text keeps.
constexpr std::size_t kMaxLineLength = 1022;

// An open record file, read from the start into a buffer of its own: 16 KiB
// first (a probe needs no more), then up to each multiple of 128 KiB.
class RecordStream {
public:
    RecordStream();
    ~RecordStream();
    RecordStream(const RecordStream&) = delete;
    RecordStream& operator=(const RecordStream&) = delete;

    // Opens a regular file for reading. False when it can't be opened (missing,
    // unreadable, a directory or any other non-regular file).
    bool Open(const std::string& path);
    // Reads the bytes [begin, end) of the file `whole` has open, a piece of it
    // read on its own (several pieces may be read at once, on other threads;
    // `whole` must stay open): `begin` is the start of a line, and `end` the
    // start of a line beginning with "I", which is taken to follow the piece's
    // last line. An end of -1 reads on to the end of the file. The piece's
    // first line is numbered nLinesBefore + 1.
    void OpenPiece(const RecordStream& whole, std::int64_t begin, std::int64_t end, std::int64_t nLinesBefore);
    // The open file's descriptor, for reading other parts of it.
    int Descriptor() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }
    // The file's size when it was opened.
    std::int64_t FileSize() const { return m_nFileSize; }
    // False once a read has met the end of the file (or a read error): the line
    // that read gave is the file's last, and no further line is read.
    bool IsGood() const { return m_fd >= 0 && m_bGood; }
    // The number of the line last read, 1 for the first line of the file.
    std::int64_t LineNumber() const { return m_nLine; }

    // Whether the next line begins with `c`, told from the bytes already read:
    // nothing read before keeps its place. Empty when that takes a further read.
    // At the end of the file no line begins with anything.
    std::optional<bool> NextLineBeginsWith(char c) const
    {
        if (m_nPos < m_nEnd)
            return m_buffer[m_nPos] == c;
        if (m_bEof)
            return m_bHeadFollows && c == 'I';
        return std::nullopt;
    }
    // Reads on so that NextLineBeginsWith can tell; the lines read before are
    // no longer valid.
    void ReadNextLineStart();

private:
    friend std::string_view ReadRecordLine(RecordStream& stream);
    bool Refill();
    void SkipRestOfLine();
    std::string_view Finish(std::string_view raw);
    void Close();

    void Start(int fd, std::int64_t begin, std::int64_t end, std::int64_t nLinesBefore);

    int m_fd = -1;
    bool m_bOwnsFd = false;  // a piece reads through its whole file's descriptor
    bool m_bGood = false;
    bool m_bEof = false;          // no further byte is read
    bool m_bHeadFollows = false;  // a piece's end, a head line after it
    std::int64_t m_nLeft = -1;    // bytes of the piece not yet read; -1: the whole file
    std::int64_t m_nFileSize = 0;
    std::int64_t m_nLine = 0;
    std::int64_t m_nOffset = 0;  // where the next read begins
    std::size_t m_nRead = 0;     // bytes of the file read
    ReadBuffer m_buffer;         // the bytes read and not yet dropped, from its start
    std::size_t m_nPos = 0;
    std::size_t m_nEnd = 0;
    bool m_bAscii = true;             // m_buffer[0, m_nEnd) is plain ASCII
    char m_longLine[kMaxLineLength];  // the kept start of an over-long line
    char m_line[kMaxLineLength];      // a line converted to code page 1250
};

// Reads the next line: at most 1022 characters in code page 1250, valid until the
// next read from the same stream. Afterwards stream.IsGood() tells whether more
// lines follow. On a stream that is no longer good it gives an empty line.
std::string_view ReadRecordLine(RecordStream& stream);

// One record entry of a file.
struct RecordEntry {
    // Head line and continuation lines, at most 1022 characters; valid until the
    // next read from the stream. An entry of one line (the logger writes no
    // other) is the line where it was read; an entry of more is joined in strJoined.
    std::string_view text;
    std::int64_t nLine = 0;  // line number of the head line
    std::string strJoined;
};

// Gives the next complete entry of the file in `entry`, or false when the file has
// no further entry. Entries that grow past 1000 characters before a further
// continuation line are abandoned and never given. Whether an entry has ended is
// told from the first character of the line after it, so that line is read only
// by the next call.
bool ReadRecordEntry(RecordStream& stream, RecordEntry& entry);

}  // namespace jizdomat
