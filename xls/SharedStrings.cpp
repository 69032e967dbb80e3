#include "xls/SharedStrings.h"
#include "xls/SstLayout.h"
#include "xls/WorkbookError.h"

#include "xls/UnicodeText.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace jizdomat::biff {

namespace {

// Appends characters stored in one byte or two (little-endian) each to `text`.
void AppendCharacters(std::u16string& text, std::span<const std::uint8_t> bytes, bool highByte)
{
    if (highByte) {
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
            text.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
        }
    } else {
        text.append(bytes.begin(), bytes.end());
    }
}

// Reads across the SST and its CONTINUE records. Character data that runs on
// into a CONTINUE record starts there with a new option byte (its width may
// change); formatting runs and phonetic data simply run on.
class SegmentReader {
public:
    SegmentReader(const std::vector<std::span<const std::uint8_t>>& segments, std::size_t segment, std::size_t pos)
        : segments_(segments), segment_(segment), pos_(pos)
    {
    }

    // Where the next byte lies.
    std::pair<std::size_t, std::size_t> Here()
    {
        while (pos_ >= segments_[segment_].size()) {
            NextSegment();
        }
        return {segment_, pos_};
    }

    std::uint8_t Byte()
    {
        Here();
        return segments_[segment_][pos_++];
    }

    std::uint16_t U16() { return static_cast<std::uint16_t>(Byte() | (Byte() << 8)); }
    std::uint32_t U32() { return static_cast<std::uint32_t>(U16()) | (static_cast<std::uint32_t>(U16()) << 16); }

    // Passes `count` bytes to take(span) a segment's run at a time.
    template <typename Take>
    void Bytes(std::size_t count, Take take)
    {
        while (count > 0) {
            Here();
            const std::size_t run = std::min(count, segments_[segment_].size() - pos_);
            take(segments_[segment_].subspan(pos_, run));
            pos_ += run;
            count -= run;
        }
    }

    void Bytes(std::size_t count, biff::Bytes& out)
    {
        Bytes(count, [&out](std::span<const std::uint8_t> run) { out.insert(out.end(), run.begin(), run.end()); });
    }

    // Passes `count` characters to take(bytes, highByte) a
    // segment's run at a time: a book's texts are tens of thousands, and a
    // character at a time was most of their reading.
    template <typename Take>
    void Characters(std::size_t count, bool highByte, Take take)
    {
        std::size_t filled = 0;
        while (filled < count) {
            if (pos_ >= segments_[segment_].size()) {
                NextSegment();
                highByte = (segments_[segment_].empty() ? 0 : segments_[segment_][pos_++]) & 0x01;
                continue;
            }
            const std::span<const std::uint8_t> rest = segments_[segment_].subspan(pos_);
            const std::size_t width = highByte ? 2 : 1;
            if (rest.size() < width) {
                throw DamagedWorkbook(WorkbookFault::SharedTextSplitInChar);
            }
            const std::size_t run = std::min(count - filled, rest.size() / width);
            take(rest.first(run * width), highByte);
            pos_ += run * width;
            filled += run;
        }
    }

    // The next `size` bytes when they lie in the segment read, else nothing.
    std::span<const std::uint8_t> InSegment(std::size_t size) const
    {
        const std::span<const std::uint8_t> segment = segments_[segment_];
        return pos_ < segment.size() && segment.size() - pos_ >= size ? segment.subspan(pos_, size)
                                                                      : std::span<const std::uint8_t>();
    }

    // Appends `count` characters to `text`.
    void Characters(std::size_t count, bool highByte, std::u16string& text)
    {
        Characters(count, highByte,
                   [&text](std::span<const std::uint8_t> bytes, bool high) { AppendCharacters(text, bytes, high); });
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

// The header of a shared string: character count, option flags, and the
// counts of formatting runs and phonetic bytes.
struct TextHeader {
    std::uint16_t count = 0;
    std::uint8_t flags = 0;
    std::uint16_t runCount = 0;
    std::uint32_t phoneticSize = 0;

    explicit TextHeader(SegmentReader& reader)
    {
        count = reader.U16();
        flags = reader.Byte();
        runCount = (flags & 0x08) ? reader.U16() : 0;
        phoneticSize = (flags & 0x04) ? reader.U32() : 0;
    }
};

// The SST record's header and its two counts.
constexpr std::size_t kSstHead = 12;

// Writes SST and CONTINUE records into the stream's own bytes, which go on
// after any bytes it refers to.
class SstWriter {
public:
    explicit SstWriter(StreamPieces& stream) : stream_(stream), out_(stream.Own()) { Begin(kSst); }
    // Goes on in the record whose header is at `lastRecord` in the stream's own bytes.
    SstWriter(StreamPieces& stream, std::size_t lastRecord)
        : stream_(stream), out_(stream.Own()), start_(lastRecord) { }

    std::size_t StreamPosition() const { return stream_.Size(); }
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
    const StreamPieces& stream_;
    Bytes& out_;
    std::size_t start_ = 0;
};

using Buckets = std::vector<std::pair<std::uint32_t, std::uint16_t>>;

// Appends the piece's bytes of its part.
void Append(Bytes& out, std::span<const std::uint8_t> bytes, const SstPiece& piece)
{
    const std::span<const std::uint8_t> taken = bytes.subspan(piece.from, piece.size);
    out.insert(out.end(), taken.begin(), taken.end());
}

// Writes one string where the SST has got to, in the pieces the layout cuts
// it into. Every `perBucket`-th string gets an EXTSST bucket.
void WriteText(SstWriter& sst, SstLayout& layout, Bytes& out, std::span<const std::uint8_t> chars, bool highByte,
               std::span<const std::uint8_t> runs, std::span<const std::uint8_t> phonetic, bool bucket,
               Buckets& buckets)
{
    const SstTextShape shape{chars.size() / (highByte ? 2 : 1), highByte, runs.size() / 4, phonetic.size()};
    layout.LayOut(shape, [&](const SstPiece& piece) {
        if (piece.newRecord) {
            sst.Continue();
            if (piece.part == SstPart::Characters) {
                PutU8(out, highByte ? 0x01 : 0x00);
            }
        }
        switch (piece.part) {
        case SstPart::Header:
            if (bucket) {
                buckets.emplace_back(static_cast<std::uint32_t>(sst.StreamPosition()),
                                     static_cast<std::uint16_t>(sst.OffsetInRecord()));
            }
            PutU16(out, static_cast<std::uint16_t>(shape.count));
            PutU8(out, static_cast<std::uint8_t>((highByte ? 0x01 : 0x00) | (runs.empty() ? 0 : 0x08) |
                                                 (phonetic.empty() ? 0 : 0x04)));
            if (!runs.empty()) {
                PutU16(out, static_cast<std::uint16_t>(shape.runCount));
            }
            if (!phonetic.empty()) {
                PutU32(out, static_cast<std::uint32_t>(phonetic.size()));
            }
            break;
        case SstPart::Characters:
            Append(out, chars, piece);
            break;
        case SstPart::Runs:
            Append(out, runs, piece);
            break;
        case SstPart::Phonetic:
            Append(out, phonetic, piece);
            break;
        }
        return true;
    });
}

// The characters in the width Write gives them.
bool Encode(const std::u16string& chars, Bytes& out)
{
    const bool highByte = !FitsOneByte(chars);
    PutCharacters(out, chars, highByte);
    return highByte;
}

// The loaded segments taken piece by piece as the layout gives the pieces: a
// record must end where the layout ends one, and each piece must lie whole in
// its record.
class LoadedPieces {
public:
    explicit LoadedPieces(const std::vector<std::span<const std::uint8_t>>& segments) : segments_(segments) { }

    // True when the piece lies in the loaded records where the layout puts it;
    // characters in a new record after their width, as `highByte` says it.
    bool Take(const SstPiece& piece, bool highByte)
    {
        if (piece.newRecord) {
            if (end_ != segments_[segment_].size() || segment_ + 1 >= segments_.size()) {
                return false;
            }
            ++segment_;
        }
        const std::span<const std::uint8_t> in = segments_[segment_];
        if (piece.newRecord && piece.part == SstPart::Characters && (in.empty() || in[0] != (highByte ? 1 : 0))) {
            return false;
        }
        end_ = piece.at + piece.size;
        return end_ <= in.size();
    }

    // Whether characters of two bytes taken last hold one beyond U+00FF.
    bool BeyondOneByte(const SstPiece& piece) const
    {
        for (std::size_t i = 1; i < piece.size; i += 2) {
            if (segments_[segment_][piece.at + i] != 0) {
                return true;
            }
        }
        return false;
    }

    std::size_t Segment() const { return segment_; }
    // True when the last piece ended the last record.
    bool AtEnd() const { return segment_ + 1 == segments_.size() && end_ == segments_[segment_].size(); }

private:
    const std::vector<std::span<const std::uint8_t>>& segments_;
    std::size_t segment_ = 0;
    std::size_t end_ = 8;  // of the last piece, in its segment: after the SST's counts at first
};

}  // namespace

void SharedStrings::Load(const std::vector<std::span<const std::uint8_t>>& records)
{
    segments_.clear();
    loadedRecords_ = {};
    loaded_.clear();
    addedCount_ = 0;
    keys_.clear();
    owned_.clear();
    slots_.clear();
    slotsUsed_ = 0;
    indexed_ = false;
    if (records.empty()) {
        return;
    }
    for (const std::span<const std::uint8_t> record : records) {
        segments_.push_back(record.subspan(4));
    }
    references_ = ReadU32(segments_[0], 0);
    const std::uint32_t unique = ReadU32(segments_[0], 4);
    // Each text takes three bytes at least: a damaged count reserves no more than the bytes hold.
    std::size_t bytes = 0;
    for (const std::span<const std::uint8_t> segment : segments_) {
        bytes += segment.size();
    }
    loaded_.reserve(std::min<std::size_t>(unique, bytes / 3));
    SegmentReader reader(segments_, 0, 8);
    for (std::uint32_t i = 0; i < unique; ++i) {
        Loaded text;
        const auto [segment, pos] = reader.Here();
        text.segment = static_cast<std::uint32_t>(segment);
        text.pos = static_cast<std::uint32_t>(pos);
        const TextHeader header(reader);
        reader.Characters(header.count, header.flags & 0x01, [](std::span<const std::uint8_t>, bool) {});
        reader.Bytes(std::size_t{header.runCount} * 4, [](std::span<const std::uint8_t>) {});
        reader.Bytes(header.phoneticSize, [](std::span<const std::uint8_t>) {});
        text.count = header.count;
        text.plain = header.runCount == 0 && header.phoneticSize == 0;
        loaded_.push_back(text);
    }
    if (LaidOutAsWritten(records)) {
        loadedRecords_ =
            std::span<const std::uint8_t>(records.front().data(), records.back().data() + records.back().size());
    }
}

std::optional<SstTextShape> SharedStrings::ShapeOfLoaded(const Loaded& text) const
{
    const std::span<const std::uint8_t> at = segments_[text.segment];
    if (text.pos + 3 > at.size()) {
        return std::nullopt;
    }
    const std::uint8_t flags = at[text.pos + 2];
    const bool runs = (flags & 0x08) != 0;
    const bool phonetic = (flags & 0x04) != 0;
    if ((flags & ~0x0D) != 0 || text.pos + 3 + (runs ? 2 : 0) + (phonetic ? 4 : 0) > at.size()) {
        return std::nullopt;
    }
    SstTextShape shape;
    shape.count = text.count;
    shape.highByte = (flags & 0x01) != 0;
    shape.runCount = runs ? ReadU16(at, text.pos + 3) : 0;
    shape.phoneticSize = phonetic ? ReadU32(at, text.pos + 3 + (runs ? 2 : 0)) : 0;
    // Write sets a flag only for what the text has.
    if ((runs && shape.runCount == 0) || (phonetic && shape.phoneticSize == 0)) {
        return std::nullopt;
    }
    return shape;
}

bool SharedStrings::LaidOutAsWritten(const std::vector<std::span<const std::uint8_t>>& records) const
{
    // One run of CONTINUE records right after the SST, as Write leaves them.
    for (std::size_t i = 1; i < records.size(); ++i) {
        if (ReadU16(records[i], 0) != kContinue || records[i].data() != records[i - 1].data() + records[i - 1].size()) {
            return false;
        }
    }
    // Write's layout walked over the loaded one: each text's header must
    // stand where Write puts it and say what Write says, and each text must
    // take the width Write gives it.
    SstLayout layout(8);
    LoadedPieces pieces(segments_);
    for (const Loaded& text : loaded_) {
        const std::optional<SstTextShape> shape = ShapeOfLoaded(text);
        if (!shape) {
            return false;
        }
        bool beyondOneByte = false;
        const bool same = layout.LayOut(*shape, [&](const SstPiece& piece) {
            if (!pieces.Take(piece, shape->highByte) ||
                (piece.part == SstPart::Header && (pieces.Segment() != text.segment || piece.at != text.pos))) {
                return false;
            }
            beyondOneByte =
                beyondOneByte || (shape->highByte && piece.part == SstPart::Characters && pieces.BeyondOneByte(piece));
            return true;
        });
        if (!same || (shape->highByte && !beyondOneByte)) {
            return false;
        }
    }
    return pieces.AtEnd();
}

SharedStrings::Key SharedStrings::KeyOfLoaded(const Loaded& text)
{
    // Characters in one run, in the width Write gives them, are their own key.
    SegmentReader reader(segments_, text.segment, text.pos);
    const TextHeader header(reader);
    std::span<const std::uint8_t> first;
    bool highByte = false;
    int runs = 0;
    reader.Characters(header.count, header.flags & 0x01, [&](std::span<const std::uint8_t> bytes, bool high) {
        first = runs++ == 0 ? bytes : first;
        highByte = high;
    });
    bool beyondOneByte = false;
    for (std::size_t i = 1; highByte && !beyondOneByte && i < first.size(); i += 2) {
        beyondOneByte = first[i] != 0;
    }
    if (runs <= 1 && highByte == beyondOneByte) {
        return Key{first, highByte};
    }
    SegmentReader again(segments_, text.segment, text.pos);
    const TextHeader same(again);
    std::u16string chars;
    again.Characters(same.count, same.flags & 0x01, chars);
    Bytes& owned = owned_.emplace_back();
    const bool encodedHigh = Encode(chars, owned);
    return Key{owned, encodedHigh};
}

std::size_t SharedStrings::Hash(const Key& key)
{
    const std::string_view bytes(reinterpret_cast<const char*>(key.bytes.data()), key.bytes.size());
    return std::hash<std::string_view>{}(bytes) ^ (key.highByte ? 0x9E3779B97F4A7C15u : 0u);
}

std::uint32_t SharedStrings::Find(const Key& key, std::size_t hash) const
{
    if (slots_.empty()) {
        return static_cast<std::uint32_t>(Count());
    }
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask; slots_[at] != 0; at = (at + 1) & mask) {
        const Key& held = keys_[slots_[at] - 1];
        if (held.highByte == key.highByte && std::ranges::equal(held.bytes, key.bytes)) {
            return slots_[at] - 1;
        }
    }
    return static_cast<std::uint32_t>(Count());
}

void SharedStrings::PutInIndex(std::uint32_t index, std::size_t hash)
{
    if (2 * (slotsUsed_ + 1) > slots_.size()) {
        // Twice the room, the texts put in again in the order of their indexes.
        slots_.assign(std::max<std::size_t>(1024, 2 * slots_.size()), 0);
        slotsUsed_ = 0;
        for (std::uint32_t i = 0; i < index; ++i) {
            if (Indexed(i) && Find(keys_[i], Hash(keys_[i])) == Count()) {
                PutInIndex(i, Hash(keys_[i]));
            }
        }
    }
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = hash & mask;
    while (slots_[at] != 0) {
        at = (at + 1) & mask;
    }
    slots_[at] = index + 1;
    ++slotsUsed_;
}

void SharedStrings::IndexLoaded()
{
    std::size_t plain = 0;
    for (const Loaded& text : loaded_) {
        plain += text.plain ? 1 : 0;
    }
    std::size_t room = 1024;
    while (room < 2 * (plain + 1024)) {
        room *= 2;
    }
    slots_.assign(room, 0);
    slotsUsed_ = 0;
    // Room for the texts a run adds too: grown by doubling at the first new
    // text, the keys of a big book were copied into pages faulted in one by one.
    keys_.reserve(loaded_.size() + loaded_.size() / 4 + 1024);
    keys_.resize(loaded_.size());
    for (std::size_t i = 0; i < loaded_.size(); ++i) {
        if (!loaded_[i].plain) {
            continue;
        }
        keys_[i] = KeyOfLoaded(loaded_[i]);
        // The first of equal texts is the one found.
        const std::size_t hash = Hash(keys_[i]);
        if (Find(keys_[i], hash) == Count()) {
            PutInIndex(static_cast<std::uint32_t>(i), hash);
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
    Bytes encoded;
    const bool highByte = Encode(chars, encoded);
    const Key key{encoded, highByte};
    const std::size_t hash = Hash(key);
    const std::uint32_t found = Find(key, hash);
    if (found != Count()) {
        return found;
    }
    const auto index = static_cast<std::uint32_t>(Count());
    keys_.push_back(Key{owned_.emplace_back(std::move(encoded)), highByte});
    ++addedCount_;
    PutInIndex(index, hash);
    return index;
}

std::string SharedStrings::Text(std::uint32_t index) const
{
    if (index >= Count()) {
        return {};
    }
    if (index >= loaded_.size()) {
        std::u16string chars;
        AppendCharacters(chars, keys_[index].bytes, keys_[index].highByte);
        return Utf16ToUtf8(chars);
    }
    const Loaded& text = loaded_[index];
    SegmentReader reader(segments_, text.segment, text.pos);
    const TextHeader header(reader);
    // Most texts of a trip book (dates, times, file names) are ASCII in one
    // record: they are their own UTF-8.
    const std::span<const std::uint8_t> narrow =
        (header.flags & 0x01) == 0 ? reader.InSegment(header.count) : std::span<const std::uint8_t>();
    if (!narrow.empty() &&
        std::all_of(narrow.begin(), narrow.end(), [](std::uint8_t byte) { return byte != 0 && byte < 0x80; })) {
        return std::string(narrow.begin(), narrow.end());
    }
    std::u16string chars;
    chars.reserve(header.count);
    reader.Characters(header.count, header.flags & 0x01, chars);
    return Utf16ToUtf8(chars);
}

bool SharedStrings::TextIs(std::uint32_t index, std::string_view utf8) const
{
    if (index >= loaded_.size()) {
        return Text(index) == utf8;
    }
    // Each character gives a byte at least (a pair of surrogates four), and a
    // character U+0000 ends the text: the characters past the first
    // utf8.size() + 1 cannot make it equal.
    const Loaded& text = loaded_[index];
    SegmentReader reader(segments_, text.segment, text.pos);
    const TextHeader header(reader);
    std::u16string chars;
    reader.Characters(std::min<std::size_t>(header.count, utf8.size() + 1), header.flags & 0x01, chars);
    return Utf16ToUtf8(chars) == utf8;
}

std::size_t SharedStrings::LastLoadedRecord() const
{
    return static_cast<std::size_t>(segments_.back().data() - loadedRecords_.data()) - 4;
}

std::size_t SharedStrings::ReferredOnWrite() const
{
    return !loadedRecords_.empty() && LastLoadedRecord() > 0 ? LastLoadedRecord() - kSstHead : 0;
}

void SharedStrings::Write(StreamPieces& stream) const
{
    Bytes& out = stream.Own();
    // EXTSST: one bucket every `perBucket` strings, at most 128 buckets.
    const std::size_t perBucket = std::max<std::size_t>(8, (Count() + 127) / 128);
    Buckets buckets;
    std::size_t lastRecord = out.size();
    if (!loadedRecords_.empty()) {
        // The loaded records are what this would write, with the new counts.
        // The SST record's header and counts and the last record, which the
        // new texts lengthen, are bytes of the stream's own; the records
        // between go out from where they lie (half a megabyte of a big book,
        // which was copied into pages faulted in for it).
        const std::size_t start = stream.Size();
        const std::size_t lastAt = LastLoadedRecord();
        const std::size_t head = lastAt > 0 ? kSstHead : loadedRecords_.size();
        const std::size_t ownStart = out.size();
        out.insert(out.end(), loadedRecords_.begin(), loadedRecords_.begin() + static_cast<std::ptrdiff_t>(head));
        SetU32(out, ownStart + 4, references_);
        SetU32(out, ownStart + 8, static_cast<std::uint32_t>(Count()));
        lastRecord = ownStart;
        if (lastAt > 0) {
            stream.Refer(loadedRecords_.subspan(head, lastAt - head));
            lastRecord = out.size();
            out.insert(out.end(), loadedRecords_.begin() + static_cast<std::ptrdiff_t>(lastAt), loadedRecords_.end());
        }
        const auto recordOf = [&](std::size_t segment) {
            return start + static_cast<std::size_t>(segments_[segment].data() - loadedRecords_.data()) - 4;
        };
        for (std::size_t i = 0; i < loaded_.size(); i += perBucket) {
            buckets.emplace_back(static_cast<std::uint32_t>(recordOf(loaded_[i].segment) + 4 + loaded_[i].pos),
                                 static_cast<std::uint16_t>(4 + loaded_[i].pos));
        }
    }
    std::optional<SstWriter> sst;
    // The new texts go on in the last loaded record, or after the counts of a new SST.
    SstLayout layout(loadedRecords_.empty() ? 8 : segments_.back().size());
    if (!loadedRecords_.empty()) {
        sst.emplace(stream, lastRecord);
    } else {
        sst.emplace(stream);
        PutU32(out, references_);
        PutU32(out, static_cast<std::uint32_t>(Count()));
        std::u16string chars;
        Bytes encoded;
        Bytes runs;
        Bytes phonetic;
        for (std::size_t i = 0; i < loaded_.size(); ++i) {
            SegmentReader reader(segments_, loaded_[i].segment, loaded_[i].pos);
            const TextHeader header(reader);
            chars.clear();
            encoded.clear();
            runs.clear();
            phonetic.clear();
            reader.Characters(header.count, header.flags & 0x01, chars);
            reader.Bytes(std::size_t{header.runCount} * 4, runs);
            reader.Bytes(header.phoneticSize, phonetic);
            const bool highByte = Encode(chars, encoded);
            WriteText(*sst, layout, out, encoded, highByte, runs, phonetic, i % perBucket == 0, buckets);
        }
    }
    for (std::size_t i = loaded_.size(); i < Count(); ++i) {
        WriteText(*sst, layout, out, keys_[i].bytes, keys_[i].highByte, {}, {}, i % perBucket == 0, buckets);
    }
    sst->Finish();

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
