// Where the shared string table puts each piece of a text, record by record.
// BIFF8 lets a text run on into a CONTINUE record only where a reader can join
// it again: a text's header stays with its first character; characters are
// cut between characters, and the record they go on in opens with their width
// again; a formatting run stays whole; phonetic data is cut anywhere.
//
// The writer puts its bytes where this layout says, and a loaded table is
// written back as it came only when it stands where this layout says: one
// cursor for both, so that they cannot drift apart.
#pragma once

#include "xls/BiffRecords.h"

#include <algorithm>
#include <cstddef>

namespace jizdomat::biff {

// What a text is made of, as far as its layout goes.
struct SstTextShape {
    std::size_t count = 0;  // characters
    bool highByte = false;  // two bytes a character, else one
    std::size_t runCount = 0;
    std::size_t phoneticSize = 0;

    std::size_t Width() const { return highByte ? 2 : 1; }
    // Character count, option flags, then the counts of runs and phonetic bytes when there are any.
    std::size_t HeaderSize() const { return 3 + (runCount > 0 ? 2 : 0) + (phoneticSize > 0 ? 4 : 0); }
};

enum class SstPart { Header, Characters, Runs, Phonetic };

// One piece of a text, whole in one record.
struct SstPiece {
    SstPart part = SstPart::Header;
    // A CONTINUE record begins before the piece; before characters it opens
    // with their width (one byte: 1 for two bytes a character, else 0).
    bool newRecord = false;
    std::size_t at = 0;    // where the piece begins in its record's payload
    std::size_t from = 0;  // where it begins in its part's bytes
    std::size_t size = 0;  // its bytes
};

class SstLayout {
public:
    // `used`: how much of the current record's payload is taken (8, the SST's
    // two counts, when the table begins).
    explicit SstLayout(std::size_t used) : used_(used) { }

    // Lays out the next text, giving each of its pieces in turn to
    // place(piece), which answers whether to go on; false when it did not.
    template <typename Place>
    bool LayOut(const SstTextShape& text, Place place)
    {
        const std::size_t width = text.Width();
        // The header and the first character stay in one record.
        const bool cut = Room() < text.HeaderSize() + (text.count == 0 ? 0 : width);
        if (cut) {
            used_ = 0;
        }
        return Emit(SstPart::Header, cut, 0, text.HeaderSize(), place) &&
               Cut(SstPart::Characters, text.count * width, width, 1, place) &&
               Cut(SstPart::Runs, text.runCount * 4, 4, 0, place) &&
               Cut(SstPart::Phonetic, text.phoneticSize, 1, 0, place);
    }

private:
    std::size_t Room() const { return kMaxPayload - used_; }

    // Puts `size` bytes in pieces of whole `unit`s; where the next unit does
    // not fit, a new record begins, opening with `lead` bytes.
    template <typename Place>
    bool Cut(SstPart part, std::size_t size, std::size_t unit, std::size_t lead, Place& place)
    {
        for (std::size_t done = 0; done < size;) {
            const bool cut = Room() < unit;
            if (cut) {
                used_ = lead;
            }
            const std::size_t take = std::min(size - done, Room() / unit * unit);
            if (!Emit(part, cut, done, take, place)) {
                return false;
            }
            done += take;
        }
        return true;
    }

    template <typename Place>
    bool Emit(SstPart part, bool newRecord, std::size_t from, std::size_t size, Place& place)
    {
        const SstPiece piece{part, newRecord, used_, from, size};
        used_ += size;
        return place(piece);
    }

    std::size_t used_;
};

}  // namespace jizdomat::biff
