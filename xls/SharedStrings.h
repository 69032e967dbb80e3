// The shared string table (SST) and its index (EXTSST). Strings already in a
// workbook keep their positions, formatting runs and phonetic data, so that the
// sheets the program does not touch still point at the right texts; new texts
// are added at the end, each distinct text once.
#pragma once

#include "xls/BiffRecords.h"

#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace jizdomat::biff {

class SharedStrings {
public:
    SharedStrings() = default;
    // The index looks into the entries, so a table is moved, never copied.
    SharedStrings(const SharedStrings&) = delete;
    SharedStrings& operator=(const SharedStrings&) = delete;
    SharedStrings(SharedStrings&&) = default;
    SharedStrings& operator=(SharedStrings&&) = default;

    // The SST payload and the payloads of the CONTINUE records that follow it.
    void Load(const std::vector<std::span<const std::uint8_t>>& segments);

    std::uint32_t Add(const std::string& utf8);
    std::string Text(std::uint32_t index) const;
    std::size_t Count() const { return strings_.size(); }

    // The number of LABELSST cells in the workbook, kept in the SST header.
    std::uint32_t References() const { return references_; }
    void SetReferences(std::uint32_t count) { references_ = count; }

    // Appends SST (split into CONTINUE records) and EXTSST to `stream`, the
    // workbook stream written so far (EXTSST holds positions in it).
    void Write(Bytes& stream) const;

private:
    struct Entry {
        std::u16string chars;
        Bytes runs;      // 4 bytes a formatting run
        Bytes phonetic;  // the Far East extension, carried verbatim
    };

    // The index of the loaded strings is made at the first Add: a book that is
    // only read (a report) never needs it.
    void IndexLoaded();

    // A deque never moves its entries, so the index can look at their characters in place.
    std::deque<Entry> strings_;
    std::unordered_map<std::u16string_view, std::uint32_t> plainIndex_;
    bool indexed_ = true;  // false from Load until the first Add
    std::uint32_t references_ = 0;
};

}  // namespace jizdomat::biff
