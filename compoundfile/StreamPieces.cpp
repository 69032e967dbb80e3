/*
 * Builds a stream as a list of runs, some held in own_, others left where they lie. Appending to
 * own_ only lengthens an open run; Refer closes that run into a piece before adding its span, so
 * pieces_ stays sorted by stream position. SetU32 searches by that order, and Pieces adds the run
 * still open.
 */
#include "compoundfile/StreamPieces.h"

#include <algorithm>
#include <stdexcept>

namespace jizdomat::biff {

void StreamPieces::CloseOwnRun()
{
    if (own_.size() > openOwn_) {
        pieces_.push_back(Piece{referred_ + openOwn_, true, openOwn_, {}, own_.size() - openOwn_});
        openOwn_ = own_.size();
    }
}

void StreamPieces::Refer(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty()) {
        return;
    }
    // Closing first keeps the order, and own bytes in between then stop two referred spans from
    // being joined.
    CloseOwnRun();
    if (!pieces_.empty() && !pieces_.back().own &&
        pieces_.back().referred.data() + pieces_.back().referred.size() == bytes.data()) {
        Piece& last = pieces_.back();
        last.referred = std::span<const std::uint8_t>(last.referred.data(), last.referred.size() + bytes.size());
        last.length = last.referred.size();
    } else {
        pieces_.push_back(Piece{Size(), false, 0, bytes, bytes.size()});
    }
    referred_ += bytes.size();
}

void StreamPieces::SetU32(std::size_t position, std::uint32_t value)
{
    // The open run of own bytes, or the closed piece the position falls in.
    std::size_t offset = position - referred_;
    if (position < referred_ + openOwn_) {
        const auto after = std::upper_bound(pieces_.begin(), pieces_.end(), position,
                                            [](std::size_t at, const Piece& piece) { return at < piece.position; });
        // All four bytes must lie in one own piece; a field reaching into referred bytes throws.
        if (after == pieces_.begin() || !std::prev(after)->own ||
            position + 4 > std::prev(after)->position + std::prev(after)->length) {
            throw std::logic_error("a field set outside the stream's own bytes");
        }
        offset = std::prev(after)->ownOffset + (position - std::prev(after)->position);
    }
    biff::SetU32(own_, offset, value);
}

std::vector<std::span<const std::uint8_t>> StreamPieces::Pieces() const
{
    std::vector<std::span<const std::uint8_t>> pieces;
    pieces.reserve(pieces_.size() + 1);
    for (const Piece& piece : pieces_) {
        pieces.push_back(piece.own ? std::span<const std::uint8_t>(own_).subspan(piece.ownOffset, piece.length)
                                   : piece.referred);
    }
    if (own_.size() > openOwn_) {
        pieces.push_back(std::span<const std::uint8_t>(own_).subspan(openOwn_));
    }
    return pieces;
}

}  // namespace jizdomat::biff
