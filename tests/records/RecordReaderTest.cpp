/*
 * Tests the reading of record files in two layers: RecordStream with ReadRecordLine gives single
 * lines, and ReadRecordEntry joins them into entries that start at a line beginning with "I".
 * Lines lose their line ending, are cut at 1022 characters and are converted from UTF-8 to code
 * page 1250. The file is read in chunks, so several tests place line ends and multi-byte
 * characters right where two reads meet. For large contents the expected lines come from
 * SplitLikeTheReader, a plain version that works on the whole text at once.
 */
#include "records/RecordReader.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "tests/support/RecordLines.h"
#include "tests/support/TempFolder.h"
#include "records/Cp1250.h"

namespace jizdomat {
namespace {

using test::TempFolder;

struct Lines {
    std::vector<std::string> lines;
    bool bLastGood = true;  // the state after the last read
};

// Collects the lines of a file with the given content. IsGood is asked before each read, so the
// read that reaches the end still adds its line; an empty file gives one empty line.
Lines ReadAllLines(const std::string& content)
{
    TempFolder folder;
    RecordStream stream;
    EXPECT_TRUE(stream.Open(folder.Write("a.clb", content)));
    Lines result;
    while (stream.IsGood())
        result.lines.emplace_back(ReadRecordLine(stream));
    result.bLastGood = stream.IsGood();
    return result;
}

struct LineCase {
    const char* name;
    std::string content;
    std::vector<std::string> lines;  // every read up to the one that ends the stream
};

// Test names show the case, not its bytes.
void PrintTo(const LineCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReadRecordLineTest : public ::testing::TestWithParam<LineCase> { };

// The number of reads is checked along with the text: a file that ends in a line feed needs one
// more, empty read before the stream ends.
TEST_P(ReadRecordLineTest, GivesLinesUntilTheStreamEnds)
{
    const LineCase& c = GetParam();
    EXPECT_EQ(ReadAllLines(c.content).lines, c.lines) << c.name;
}

// The longest line that is kept whole.
const std::string k1022(1022, 'a');

// A CR is dropped only when a line feed follows it directly, and it does not count towards the
// 1022 characters. The rest of an over-long line is skipped up to its line feed, so the next read
// starts at the next line. A character missing from code page 1250 and an invalid byte each become
// "?".
INSTANTIATE_TEST_SUITE_P(
    Lines, ReadRecordLineTest,
    ::testing::Values(
        LineCase{"empty file", "", {""}},
        LineCase{"final line feed: one more, empty read", "ab\ncd\n", {"ab", "cd", ""}},
        LineCase{"no final line feed", "ab\ncd", {"ab", "cd"}},
        LineCase{"CR LF ends a line", "ab\r\ncd\r\n", {"ab", "cd", ""}},
        LineCase{"only the CR right before LF goes", "a\rb\r\r\n", {"a\rb\r", ""}},
        LineCase{"CR-only file is one line", "ab\rcd\r", {"ab\rcd\r"}},
        LineCase{"1022 characters whole", k1022 + "\nx\n", {k1022, "x", ""}},
        LineCase{"1022 characters and CR LF", k1022 + "\r\nx\n", {k1022, "x", ""}},
        LineCase{"1023 characters cut, reading goes on", k1022 + "b\nx\n", {k1022, "x", ""}},
        LineCase{"100000 characters cut, reading goes on", std::string(100000, 'a') + "\nx\n", {k1022, "x", ""}},
        LineCase{"over-long last line without line feed", "x\n" + std::string(5000, 'a'), {"x", k1022}},
        LineCase{"UTF-8 converted to code page 1250", "P\xC5\x99\xC3\xAD\n", {"P\xF8\xED", ""}},
        LineCase{"characters the code page lacks", "\xE2\x82\xAC\xE2\x98\x83x\n", {"\x80?x", ""}},
        LineCase{"invalid UTF-8",
                 "a\xFF"
                 "b\xC3\n",
                 {"a?b?", ""}}),
    test::NameFromTable());

TEST(ReadRecordLine, LinesLongerThanTheReadBufferAreCutAndCounted)
{
    TempFolder folder;
    RecordStream stream;
    // Three million characters are far more than one read of 128 KiB, so the rest of the line must
    // be skipped across many reads.
    ASSERT_TRUE(stream.Open(folder.Write("a.clb", std::string(3'000'000, 'z') + "\nend\n")));
    EXPECT_EQ(ReadRecordLine(stream), std::string(1022, 'z'));
    EXPECT_EQ(ReadRecordLine(stream), "end");
    // A cut line counts as one line, however many reads it took.
    EXPECT_EQ(stream.LineNumber(), 2);
    EXPECT_TRUE(stream.IsGood());
}

// What ReadRecordLine gives for each line, worked out on the whole content at once.
std::vector<std::string> SplitLikeTheReader(const std::string& content)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t lf = content.find('\n', start);
        std::string raw = content.substr(start, lf == std::string::npos ? std::string::npos : lf - start);
        // Done before the cut, so a line of 1022 characters and CR LF stays whole. A CR at the
        // very end of the file, with no line feed, is kept.
        if (lf != std::string::npos && !raw.empty() && raw.back() == '\r')
            raw.pop_back();
        // The limit applies to the bytes of the file, before the conversion shortens UTF-8
        // characters.
        raw.resize(std::min(raw.size(), kMaxLineLength));
        char converted[kMaxLineLength];
        lines.push_back(IsAscii(raw) ? raw : std::string(converted, Utf8ToCp1250(raw, converted, sizeof converted)));
        // The text after the last line feed is a line too, even if empty, which matches the
        // reader's final read.
        if (lf == std::string::npos)
            return lines;
        start = lf + 1;
    }
}

// Several megabytes of lines of every length, with CR LF, over-long lines and
// UTF-8 in places, so that lines of all kinds straddle the reads.
TEST(ReadRecordLine, BigFilesGiveTheSameLinesAcrossReads)
{
    std::mt19937 random(11);
    // 3 << 17 is exactly three chunks of 128 KiB; the other size ends inside a chunk.
    for (const std::size_t size : {std::size_t{3} << 17, std::size_t{3'000'000}}) {
        std::string content;
        while (content.size() < size) {
            // About one line in fifty has 1000 to 3999 characters and so mostly exceeds the limit;
            // the others have at most 119.
            const std::size_t length = random() % 50 == 0 ? 1000 + random() % 3000 : random() % 120;
            std::string line(length, 'x');
            for (char& c : line)
                c = static_cast<char>('a' + random() % 26);
            if (content.size() > size / 2 && random() % 40 == 0)
                line += "\xC5\x99";  // a non-ASCII character, only in later chunks
            content += line;
            content += random() % 3 == 0 ? "\r\n" : "\n";
        }
        content.resize(size);  // the first case ends right at a chunk's end
        EXPECT_EQ(ReadAllLines(content).lines, SplitLikeTheReader(content)) << size;
    }
}

// A line's end or its only non-ASCII character right where one read of the
// file ends and the next begins (after the first 16 KiB, then at each multiple
// of 128 KiB).
TEST(ReadRecordLine, LinesAcrossReads)
{
    constexpr std::size_t kChunk = std::size_t{1} << 17;
    const std::vector<std::pair<std::size_t, std::string>> cases = {
        {(std::size_t{1} << 14) - 1, "\r\n"},  // CR LF split by the first read
        {kChunk - 1, "\r\n"},                  // CR LF split
        {2 * kChunk - 1, "\xC5\x99\n"},        // UTF-8 split, in a file otherwise ASCII
        {2 * kChunk - 3, "\xC5\x99"},          // UTF-8 in the unfinished line carried over
        {3 * kChunk, "\n"},                    // a line feed first in a chunk
        {(std::size_t{1} << 14) - 1, "\n"},    // a line feed last in the first read
        {kChunk - 1, "\n"},                    // a line feed last in a chunk
    };
    // Each piece overwrites bytes of a file of otherwise ordinary short lines. At (1 << 14) - 1 =
    // 16383 the CR is the last byte of the first read and the line feed the first byte of the
    // next.
    for (const auto& [at, piece] : cases) {
        std::string content(4 * kChunk, 'a');
        for (std::size_t i = 100; i < content.size(); i += 100)
            content[i] = '\n';
        content.replace(at, piece.size(), piece);
        EXPECT_EQ(ReadAllLines(content).lines, SplitLikeTheReader(content)) << at;
    }
}

// Destroying a stream early must work at any depth: after 100 bytes, after 200,000 and after
// 3,000,000 of the 4,000,000 in the file.
TEST(RecordStream, CanBeClosedBeforeTheEnd)
{
    TempFolder folder;
    std::string content;
    for (int i = 0; i < 40'000; ++i)
        content += std::string(99, 'a') + "\n";
    const std::string path = folder.Write("a.clb", content);
    for (const int nLines : {1, 2'000, 30'000}) {
        RecordStream stream;
        ASSERT_TRUE(stream.Open(path));
        for (int i = 0; i < nLines; ++i)
            ASSERT_EQ(ReadRecordLine(stream), std::string(99, 'a'));
        EXPECT_TRUE(stream.IsGood());
    }  // the stream goes with more of the file unread
}

// A folder, a missing path and a named pipe must all be refused, and the stream is not good
// afterwards.
TEST(RecordStream, RefusesWhatIsNotARegularFile)
{
    TempFolder folder;
    RecordStream stream;
    EXPECT_FALSE(stream.Open(folder.Path()));
    EXPECT_FALSE(stream.Open((folder / "missing.clb").string()));
    const std::string fifo = (folder / "pipe.clb").string();
    // Opening a pipe for reading normally waits for a writer, and there is none here, so a plain
    // open would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(stream.Open(fifo));  // and does not block
    EXPECT_FALSE(stream.IsGood());
}

struct EntryCase {
    const char* name;
    std::string content;
    std::vector<std::string> entries;
};

// Test names show the case, not its bytes.
void PrintTo(const EntryCase& c, std::ostream* os)
{
    *os << c.name;
}

// Gives the text of each entry until ReadRecordEntry returns false. The text is copied at once
// because the same entry object is filled again by the next call.
std::vector<std::string> ReadAllEntries(const std::string& content)
{
    TempFolder folder;
    RecordStream stream;
    EXPECT_TRUE(stream.Open(folder.Write("a.clb", content)));
    RecordEntry entry;
    std::vector<std::string> entries;
    while (ReadRecordEntry(stream, entry))
        entries.emplace_back(entry.text);
    return entries;
}

class ReadRecordEntryTest : public ::testing::TestWithParam<EntryCase> { };

TEST_P(ReadRecordEntryTest, AssemblesEntries)
{
    const EntryCase& c = GetParam();
    EXPECT_EQ(ReadAllEntries(c.content), c.entries) << c.name;
}

// A head line of exactly 100 characters, which keeps the sums in the length cases easy to follow.
const std::string kHead100 = "I" + std::string(99, 'h');

// Continuation lines are added while the entry has at most 1000 characters, and the result is cut
// at 1022: 100 + 600 = 700 still takes 400 more and ends at 1022. Once past 1000, a further
// continuation line drops the whole entry, and reading resumes at the next head. The empty read
// after a final line feed counts as such a line, so a last entry of 100 + 950 is lost with the
// line feed and kept, cut, without it.
INSTANTIATE_TEST_SUITE_P(
    Entries, ReadRecordEntryTest,
    ::testing::Values(EntryCase{"lines before the first head are skipped", "x\ny\nIa\nIb\n", {"Ia", "Ib"}},
                      EntryCase{"continuation lines joined without separator", "Ia\nb\n\nc\nId\n", {"Iabc", "Id"}},
                      EntryCase{"a lone I starts an entry, i does not", "I\nix\nI2\n", {"Iix", "I2"}},
                      EntryCase{"last head without line feed is dropped", "Ia\nIb", {"Ia"}},
                      EntryCase{"last continuation without line feed is kept", "Ia\nb", {"Iab"}},
                      EntryCase{"only lines without heads", "a\nb\n", {}},
                      EntryCase{"CR LF lines", "Ia\r\nb\r\nIc\r\n", {"Iab", "Ic"}},
                      EntryCase{"100+600+400 cut at 1022",
                                kHead100 + "\n" + std::string(600, 'b') + "\n" + std::string(400, 'c') + "\nIz\n",
                                {(kHead100 + std::string(600, 'b') + std::string(400, 'c')).substr(0, 1022), "Iz"}},
                      EntryCase{"a further continuation abandons the entry",
                                kHead100 + "\n" + std::string(600, 'b') + "\n" + std::string(400, 'c') + "\nd\ne\nIz\n",
                                {"Iz"}},
                      EntryCase{"at exactly 1000 characters one more line is appended",
                                kHead100 + "\n" + std::string(600, 'b') + "\n" + std::string(300, 'c') + "\nd\nIz\n",
                                {kHead100 + std::string(600, 'b') + std::string(300, 'c') + "d", "Iz"}},
                      EntryCase{"an entry past 1000 at the end of a file with a final line feed",
                                "Ia\n" + kHead100 + "\n" + std::string(950, 'b') + "\n",
                                {"Ia"}},
                      EntryCase{"an entry past 1000 at the end of a file without one",
                                kHead100 + "\n" + std::string(950, 'b'),
                                {kHead100 + std::string(922, 'b')}},
                      EntryCase{"an over-long head line is cut and reading goes on",
                                "I" + std::string(2000, 'h') + "\nIb\n",
                                {"I" + std::string(1021, 'h'), "Ib"}}),
    test::NameFromTable());

TEST(ReadRecordEntry, GivesTheLineNumberOfEachHeadLine)
{
    TempFolder folder;
    RecordStream stream;
    ASSERT_TRUE(stream.Open(folder.Write("a.clb", "junk\nIa\nb\nIc\n\nId\n")));
    RecordEntry entry;
    std::vector<std::int64_t> numbers;
    while (ReadRecordEntry(stream, entry))
        numbers.push_back(entry.nLine);
    EXPECT_EQ(numbers, (std::vector<std::int64_t>{2, 4, 6}));
}

}  // namespace
}  // namespace jizdomat
