// A stream put together from bytes of its own and bytes that stay where they
// lie (the rows of a book as it was read), written out piece after piece: the
// megabytes a save leaves as they were are not copied on their way to the file.
#pragma once

#include "compoundfile/BiffBytes.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace jizdomat::biff {

class StreamPieces {
public:
    // Bytes of its own are appended here.
    Bytes& Own() { return own_; }
    // Bytes that lie elsewhere and must stay there until the stream is written.
    // Bytes that go on where the last ones referred to end join them.
    void Refer(std::span<const std::uint8_t> bytes);
    // The stream's length so far: the position of what comes next.
    std::size_t Size() const { return referred_ + own_.size(); }
    // Sets a field at a position in the stream, in bytes of its own.
    void SetU32(std::size_t position, std::uint32_t value);
    // The pieces in order; the ones of its own valid until it changes.
    std::vector<std::span<const std::uint8_t>> Pieces() const;

private:
    struct Piece {
        std::size_t position = 0;  // in the stream
        bool own = false;
        std::size_t ownOffset = 0;  // in own_, for bytes of its own
        std::span<const std::uint8_t> referred;
        std::size_t length = 0;
    };

    void CloseOwnRun();

    Bytes own_;
    std::vector<Piece> pieces_;  // all but the run of own bytes still open
    std::size_t referred_ = 0;
    std::size_t openOwn_ = 0;  // where that run begins in own_
};

}  // namespace jizdomat::biff
