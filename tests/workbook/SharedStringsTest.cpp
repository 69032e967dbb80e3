// The shared string table kept as the bytes it came in: a table laid out as
// the writer lays it out is written back as it came with the new texts after
// it, any other layout is written as the writer lays it out, and a text read
// from the bytes is the text that went in.
#include "xls/BiffRecords.h"
#include "xls/SharedStrings.h"
#include "xls/UnicodeText.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

namespace jizdomat {
namespace {

using biff::Bytes;
using biff::SharedStrings;

// Texts enough to run the table over several CONTINUE records, one and two
// bytes a character.
std::vector<std::string> Texts(int count, int first = 0)
{
    std::vector<std::string> texts;
    for (int i = first; i < first + count; ++i) {
        std::string text = i % 3 == 0 ? "Žitná " : "/home/ridic/zaznamy/jizda-";
        text += std::to_string(i);
        text += std::string(static_cast<std::size_t>(i % 200), i % 2 == 0 ? 'x' : 'y');
        if (i % 7 == 0) {
            text += " Údolní, Brno-střed";
        }
        texts.push_back(text);
    }
    return texts;
}

Bytes Written(const SharedStrings& table)
{
    biff::StreamPieces stream;
    table.Write(stream);
    Bytes bytes;
    for (const std::span<const std::uint8_t> piece : stream.Pieces()) {
        bytes.insert(bytes.end(), piece.begin(), piece.end());
    }
    return bytes;
}

// The SST and CONTINUE records of a written table, whole, as a workbook hands them to Load.
std::vector<std::span<const std::uint8_t>> SstRecords(const Bytes& stream)
{
    std::vector<std::span<const std::uint8_t>> records;
    for (std::size_t pos = 0; pos + 4 <= stream.size();) {
        const std::uint16_t type = biff::ReadU16(stream, pos);
        const std::size_t length = biff::ReadU16(stream, pos + 2);
        if (type == biff::kSst || type == biff::kContinue) {
            records.push_back(std::span<const std::uint8_t>(stream).subspan(pos, 4 + length));
        }
        pos += 4 + length;
    }
    return records;
}

void AppendRecord(Bytes& out, std::uint16_t type, const Bytes& payload)
{
    biff::AppendRecord(out, type, payload);
}

TEST(SharedStrings, ALoadedTableIsWrittenAsItCameWithTheNewTextsAfterIt)
{
    SharedStrings made;
    for (const std::string& text : Texts(400)) {
        made.Add(text);
    }
    made.SetReferences(1234);
    const Bytes first = Written(made);
    ASSERT_GT(SstRecords(first).size(), 3u);

    SharedStrings loaded;
    loaded.Load(SstRecords(first));
    ASSERT_EQ(loaded.Count(), 400u);
    EXPECT_EQ(loaded.Text(0), Texts(400)[0]);
    EXPECT_EQ(loaded.Text(399), Texts(400)[399]);
    // A text already there keeps its index; the new ones go after it.
    EXPECT_EQ(loaded.Add(Texts(400)[123]), 123u);
    SharedStrings all;
    for (const std::string& text : Texts(400)) {
        all.Add(text);
    }
    for (const std::string& text : Texts(150, 400)) {
        EXPECT_EQ(loaded.Add(text), all.Add(text));
    }
    loaded.SetReferences(5678);
    all.SetReferences(5678);
    EXPECT_EQ(Written(loaded), Written(all));
}

TEST(SharedStrings, ATableLaidOutOtherwiseIsWrittenAsTheWriterLaysItOut)
{
    // Every text two bytes a character, each record cut after a few texts.
    const std::vector<std::string> texts = Texts(60);
    Bytes stream;
    Bytes record;
    biff::PutU32(record, 60);
    biff::PutU32(record, static_cast<std::uint32_t>(texts.size()));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::u16string chars = biff::Utf8ToUtf16(texts[i]);
        biff::PutU16(record, static_cast<std::uint16_t>(chars.size()));
        biff::PutU8(record, 0x01);
        biff::PutCharacters(record, chars, true);
        if (i % 5 == 4) {
            AppendRecord(stream, stream.empty() ? biff::kSst : biff::kContinue, record);
            record.clear();
        }
    }
    AppendRecord(stream, biff::kContinue, record);

    SharedStrings loaded;
    loaded.Load(SstRecords(stream));
    SharedStrings made;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(loaded.Text(static_cast<std::uint32_t>(i)), texts[i]);
        made.Add(texts[i]);
    }
    made.SetReferences(60);
    EXPECT_EQ(Written(loaded), Written(made));
}

TEST(SharedStrings, TextIsDecidesAsTheWholeTextWould)
{
    const std::vector<std::u16string> texts = {
        u"?", u"??", std::u16string(u"?\0tail", 6), u"", u"Údolní 5", u"\xD800", u"\xD800?", u"?\xDC00"};
    Bytes record;
    biff::PutU32(record, 0);
    biff::PutU32(record, static_cast<std::uint32_t>(texts.size()));
    for (const std::u16string& chars : texts) {
        biff::PutU16(record, static_cast<std::uint16_t>(chars.size()));
        biff::PutU8(record, 0x01);
        biff::PutCharacters(record, chars, true);
    }
    Bytes stream;
    AppendRecord(stream, biff::kSst, record);
    SharedStrings loaded;
    loaded.Load(SstRecords(stream));
    for (std::uint32_t i = 0; i < texts.size(); ++i) {
        for (const std::string probe : {"?", "??", "", "\xEF\xBF\xBD", "Údolní 5"}) {
            EXPECT_EQ(loaded.TextIs(i, probe), loaded.Text(i) == probe) << i << " " << probe;
        }
    }
}

TEST(Utf16ToUtf8, EndsAtTheFirstNulAndReplacesLoneSurrogates)
{
    const struct {
        std::u16string text;
        std::string utf8;
    } cases[] = {
        {u"Řidič", "Řidič"},
        {std::u16string(u"ab\0cd", 5), "ab"},
        {u"\xD83D\xDE97", "\xF0\x9F\x9A\x97"},  // a pair: one character of four bytes
        {u"a\xD83D", "a\xEF\xBF\xBD"},
        {u"\xDE97z", "\xEF\xBF\xBDz"},
        {u"\xD83D\xD83D\xDE97", "\xEF\xBF\xBD\xF0\x9F\x9A\x97"},
    };
    for (const auto& [text, utf8] : cases) {
        EXPECT_EQ(biff::Utf16ToUtf8(text), utf8);
    }
}

}  // namespace
}  // namespace jizdomat
