// The shared string table (SST) and its index (EXTSST). Strings already in a
// workbook keep their positions, formatting runs and phonetic data, so that the
// sheets the program does not touch still point at the right texts; new texts
// are added at the end, each distinct text once.
//
// A loaded table stays the bytes it came in: a text is decoded only when it is
// asked for, and a table laid out as Write lays it out (as every book this
// program saved has it) is written back by copying those bytes, with only the
// new texts encoded after them.
#pragma once

#include "xls/BiffRecords.h"
#include "xls/SstLayout.h"
#include "compoundfile/StreamPieces.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace jizdomat::biff {

class SharedStrings {
public:
    SharedStrings() = default;
    // The index looks into the texts, so a table is moved, never copied.
    SharedStrings(const SharedStrings&) = delete;
    SharedStrings& operator=(const SharedStrings&) = delete;
    SharedStrings(SharedStrings&&) = default;
    SharedStrings& operator=(SharedStrings&&) = default;

    // The SST record and the CONTINUE records that follow it, whole (headers
    // included). The table reads its texts from these bytes, which must
    // outlive it.
    void Load(const std::vector<std::span<const std::uint8_t>>& records);

    std::uint32_t Add(const std::string& utf8);
    std::string Text(std::uint32_t index) const;
    // Text(index) == utf8, decoding no more of the text than that takes: a
    // text of n bytes is made of at most n characters and ends there.
    bool TextIs(std::uint32_t index, std::string_view utf8) const;
    std::size_t Count() const { return loaded_.size() + addedCount_; }

    // The number of LABELSST cells in the workbook, kept in the SST header.
    std::uint32_t References() const { return references_; }
    void SetReferences(std::uint32_t count) { references_ = count; }

    // Appends SST (split into CONTINUE records) and EXTSST to `stream`, the
    // workbook stream written so far (EXTSST holds positions in it). Loaded
    // records written as they came may be referred to where they lie: they
    // must stay until the stream is written.
    void Write(StreamPieces& stream) const;
    // How many of the loaded bytes Write refers to where they lie.
    std::size_t ReferredOnWrite() const;

private:
    // Where a loaded text's header lies: its segment (the payload of the SST
    // or of a CONTINUE record) and the position in it.
    struct Loaded {
        std::uint32_t segment = 0;
        std::uint32_t pos = 0;
        std::uint16_t count = 0;  // characters
        bool plain = false;       // no formatting runs, no phonetic data
    };
    // A text's characters as Write puts them: a byte each when every one
    // fits in a byte, else two. Two texts are the same text when these are.
    struct Key {
        std::span<const std::uint8_t> bytes;
        bool highByte = false;
    };

    // A loaded text's shape as its header gives it; nothing when the header is
    // not one that Write would write.
    std::optional<SstTextShape> ShapeOfLoaded(const Loaded& text) const;
    // True when the loaded records are what Write would make of their texts.
    bool LaidOutAsWritten(const std::vector<std::span<const std::uint8_t>>& records) const;
    // The index of the texts is made at the first Add: a book that is only
    // read (a report) never needs it.
    void IndexLoaded();
    Key KeyOfLoaded(const Loaded& text);
    static std::size_t Hash(const Key& key);
    // The text of that key the index holds, or Count() when none.
    std::uint32_t Find(const Key& key, std::size_t hash) const;
    void PutInIndex(std::uint32_t index, std::size_t hash);
    // Where the last of the loaded records begins among them (0: the SST alone).
    std::size_t LastLoadedRecord() const;
    bool Indexed(std::size_t index) const { return index >= loaded_.size() || loaded_[index].plain; }

    std::vector<std::span<const std::uint8_t>> segments_;  // the SST's payload first (its header included)
    std::span<const std::uint8_t> loadedRecords_;  // the loaded records side by side, when written back as they are
    std::vector<Loaded> loaded_;
    std::size_t addedCount_ = 0;
    // Once indexed: the key of every text (the added ones' only there),
    // looking into the loaded records where a text lies there as Write puts it.
    std::vector<Key> keys_;
    std::deque<Bytes> owned_;  // the other keys' bytes; a deque never moves them
    // Open addressing over the plain texts: a text's index + 1, 0 where free.
    std::vector<std::uint32_t> slots_;
    std::size_t slotsUsed_ = 0;
    bool indexed_ = true;  // false from Load until the first Add
    std::uint32_t references_ = 0;
};

}  // namespace jizdomat::biff
