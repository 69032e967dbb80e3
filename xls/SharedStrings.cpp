#include "xls/SharedStrings.h"
#include "xls/WorkbookError.h"

#include "xls/UnicodeText.h"

#include <algorithm>

namespace jizdomat::biff {

namespace {

// Reads across the SST and its CONTINUE records. Character data that runs on
// into a CONTINUE record starts there with a new option byte (its width may
// change); formatting runs and phonetic data simply run on.
class SegmentReader {
public:
    explicit SegmentReader(const std::vector<std::span<const std::uint8_t>>& segments) : segments_(segments) { }

    std::uint8_t Byte()
    {
        while (pos_ >= segments_[segment_].size()) {
            NextSegment();
        }
        return segments_[segment_][pos_++];
    }

    std::uint16_t U16() { return static_cast<std::uint16_t>(Byte() | (Byte() << 8)); }
    std::uint32_t U32() { return static_cast<std::uint32_t>(U16()) | (static_cast<std::uint32_t>(U16()) << 16); }

    void Bytes(std::size_t count, biff::Bytes& out)
    {
        while (count > 0) {
            while (pos_ >= segments_[segment_].size()) {
                NextSegment();
            }
            const std::size_t take = std::min(count, segments_[segment_].size() - pos_);
            out.insert(out.end(), segments_[segment_].begin() + static_cast<std::ptrdiff_t>(pos_),
                       segments_[segment_].begin() + static_cast<std::ptrdiff_t>(pos_ + take));
            pos_ += take;
            count -= take;
        }
    }

    // The characters are taken a segment's run at a time: a book's texts are
    // tens of thousands, and a character at a time was most of their reading.
    std::u16string Characters(std::size_t count, bool highByte)
    {
        std::u16string text(count, u'\0');
        std::size_t filled = 0;
        while (filled < count) {
            if (pos_ >= segments_[segment_].size()) {
                NextSegment();
                highByte = (segments_[segment_].empty() ? 0 : segments_[segment_][pos_++]) & 0x01;
                continue;
            }
            const std::span<const std::uint8_t> rest = segments_[segment_].subspan(pos_);
            if (highByte) {
                if (rest.size() < 2) {
                    throw DamagedWorkbook(WorkbookFault::SharedTextSplitInChar);
                }
                const std::size_t take = std::min(count - filled, rest.size() / 2);
                for (std::size_t i = 0; i < take; ++i) {
                    text[filled + i] = static_cast<char16_t>(rest[2 * i] | (rest[2 * i + 1] << 8));
                }
                pos_ += 2 * take;
                filled += take;
            } else {
                const std::size_t take = std::min(count - filled, rest.size());
                std::copy_n(rest.begin(), take, text.begin() + static_cast<std::ptrdiff_t>(filled));
                pos_ += take;
                filled += take;
            }
        }
        return text;
    }

private:
    void NextSegment()
    {
        if (segment_ + 1 >= segments_.size()) {
            throw DamagedWorkbook(WorkbookFault::SharedTextsEndInText);
        }
        ++segment_;
        pos_ = 0;
    }

    const std::vector<std::span<const std::uint8_t>>& segments_;
    std::size_t segment_ = 0;
    std::size_t pos_ = 0;
};

// Writes SST and CONTINUE records, cutting strings where BIFF8 allows it.
class SstWriter {
public:
    explicit SstWriter(Bytes& out) : out_(out) { Begin(kSst); }

    std::size_t Room() const { return kMaxPayload - (out_.size() - start_ - 4); }
    std::size_t StreamPosition() const { return out_.size(); }
    std::size_t OffsetInRecord() const { return out_.size() - start_; }

    void Begin(std::uint16_t type)
    {
        start_ = out_.size();
        PutU16(out_, type);
        PutU16(out_, 0);
    }

    void Finish() { SetU16(out_, start_ + 2, static_cast<std::uint16_t>(out_.size() - start_ - 4)); }

    void Continue()
    {
        Finish();
        Begin(kContinue);
    }

private:
    Bytes& out_;
    std::size_t start_ = 0;
};

}  // namespace

void SharedStrings::Load(const std::vector<std::span<const std::uint8_t>>& segments)
{
    strings_.clear();
    plainIndex_.clear();
    indexed_ = false;
    if (segments.empty()) {
        return;
    }
    references_ = ReadU32(segments[0], 0);
    const std::uint32_t unique = ReadU32(segments[0], 4);
    std::vector<std::span<const std::uint8_t>> body = segments;
    body[0] = segments[0].subspan(8);
    SegmentReader reader(body);
    for (std::uint32_t i = 0; i < unique; ++i) {
        Entry entry;
        const std::uint16_t count = reader.U16();
        const std::uint8_t flags = reader.Byte();
        const std::uint16_t runCount = (flags & 0x08) ? reader.U16() : 0;
        const std::uint32_t phoneticSize = (flags & 0x04) ? reader.U32() : 0;
        entry.chars = reader.Characters(count, flags & 0x01);
        reader.Bytes(std::size_t{runCount} * 4, entry.runs);
        reader.Bytes(phoneticSize, entry.phonetic);
        strings_.push_back(std::move(entry));
    }
}

void SharedStrings::IndexLoaded()
{
    plainIndex_.reserve(strings_.size());
    for (std::size_t i = 0; i < strings_.size(); ++i) {
        const Entry& entry = strings_[i];
        if (entry.runs.empty() && entry.phonetic.empty()) {
            plainIndex_.emplace(entry.chars, static_cast<std::uint32_t>(i));
        }
    }
    indexed_ = true;
}

std::uint32_t SharedStrings::Add(const std::string& utf8)
{
    // A cell holds at most 32767 characters.
    std::u16string chars = Utf8ToUtf16(utf8);
    if (chars.size() > 32767) {
        chars.resize(32767);
    }
    if (!indexed_) {
        IndexLoaded();
    }
    const auto found = plainIndex_.find(chars);
    if (found != plainIndex_.end()) {
        return found->second;
    }
    const auto index = static_cast<std::uint32_t>(strings_.size());
    strings_.push_back(Entry{std::move(chars), {}, {}});
    plainIndex_.emplace(strings_.back().chars, index);
    return index;
}

std::string SharedStrings::Text(std::uint32_t index) const
{
    return index < strings_.size() ? Utf16ToUtf8(strings_[index].chars) : std::string();
}

void SharedStrings::Write(Bytes& out) const
{
    // EXTSST: one bucket every `perBucket` strings, at most 128 buckets.
    const std::size_t perBucket = std::max<std::size_t>(8, (strings_.size() + 127) / 128);
    std::vector<std::pair<std::uint32_t, std::uint16_t>> buckets;

    SstWriter sst(out);
    PutU32(out, references_);
    PutU32(out, static_cast<std::uint32_t>(strings_.size()));
    for (std::size_t i = 0; i < strings_.size(); ++i) {
        const Entry& entry = strings_[i];
        const bool highByte = !FitsOneByte(entry.chars);
        const std::size_t width = highByte ? 2 : 1;
        const std::size_t header = 3 + (entry.runs.empty() ? 0 : 2) + (entry.phonetic.empty() ? 0 : 4);
        // The header and the first character stay in one record.
        if (sst.Room() < header + (entry.chars.empty() ? 0 : width)) {
            sst.Continue();
        }
        if (i % perBucket == 0) {
            buckets.emplace_back(static_cast<std::uint32_t>(sst.StreamPosition()),
                                 static_cast<std::uint16_t>(sst.OffsetInRecord()));
        }
        std::uint8_t flags = highByte ? 0x01 : 0x00;
        flags |= entry.runs.empty() ? 0 : 0x08;
        flags |= entry.phonetic.empty() ? 0 : 0x04;
        PutU16(out, static_cast<std::uint16_t>(entry.chars.size()));
        PutU8(out, flags);
        if (!entry.runs.empty()) {
            PutU16(out, static_cast<std::uint16_t>(entry.runs.size() / 4));
        }
        if (!entry.phonetic.empty()) {
            PutU32(out, static_cast<std::uint32_t>(entry.phonetic.size()));
        }
        std::size_t written = 0;
        while (written < entry.chars.size()) {
            if (sst.Room() < width) {
                sst.Continue();
                PutU8(out, highByte ? 0x01 : 0x00);
            }
            const std::size_t take = std::min(entry.chars.size() - written, sst.Room() / width);
            PutCharacters(out, std::u16string_view(entry.chars).substr(written, take), highByte);
            written += take;
        }
        for (std::size_t r = 0; r < entry.runs.size(); r += 4) {
            if (sst.Room() < 4) {
                sst.Continue();
            }
            out.insert(out.end(), entry.runs.begin() + static_cast<std::ptrdiff_t>(r),
                       entry.runs.begin() + static_cast<std::ptrdiff_t>(r + 4));
        }
        std::size_t phoneticWritten = 0;
        while (phoneticWritten < entry.phonetic.size()) {
            if (sst.Room() == 0) {
                sst.Continue();
            }
            const std::size_t take = std::min(entry.phonetic.size() - phoneticWritten, sst.Room());
            out.insert(out.end(), entry.phonetic.begin() + static_cast<std::ptrdiff_t>(phoneticWritten),
                       entry.phonetic.begin() + static_cast<std::ptrdiff_t>(phoneticWritten + take));
            phoneticWritten += take;
        }
    }
    sst.Finish();

    Bytes ext;
    PutU16(ext, static_cast<std::uint16_t>(perBucket));
    for (const auto& [position, offset] : buckets) {
        PutU32(ext, position);
        PutU16(ext, offset);
        PutU16(ext, 0);
    }
    AppendRecord(out, kExtSst, ext);
}

}  // namespace jizdomat::biff
