// Reading one big record file in pieces, on the machine's cores.
//
// A trip's analysis runs over its entries in file order, but nearly all of its
// cost (splitting lines, decoding sentences, converting times, measuring legs)
// belongs to each entry alone. So a file of many megabytes is cut before head
// lines into pieces; the pieces are analysed ahead, each as if it began the
// trip, by other threads and this one (WorkAhead.h); and they are taken into
// the trip in file order. The first fix of a piece is measured against the
// last fix before it; the piece's legs are added one by one, as one pass over
// the file adds them; the first and last readings are kept or replaced by the
// same rules as in one pass. A piece whose analysis ahead stopped because it
// needed what came before it (EntryLoop::bAhead) is analysed again, in order.
// The outcome is the same as one pass over the file, bit for bit, and memory
// stays flat: only a few pieces are ahead at a time.
#pragma once

#include <cstdint>

#include "records/EntryAnalysis.h"
#include "records/SpareCores.h"

namespace jizdomat {

// The size of a piece; a file of less than two is read in one pass.
constexpr std::int64_t kPieceBytes = std::int64_t{1} << 20;

// Analyses the entries of `file` (just opened) into the trip from a fresh
// decoder and working state: in pieces of about nPieceBytes when the file
// holds two or more and nThreads threads besides this one may read them, else
// in one pass. Gives how many pieces were taken in as analysed ahead, 0 for
// one pass.
std::size_t AnalyseEntriesInPieces(RecordStream& file, TripRecord& trip, RunWorkingState& run, bool bAdjustTime,
                                   const SkippedFixSink& skipped, std::int64_t nPieceBytes,
                                   std::size_t nThreads = SpareCores());

}  // namespace jizdomat
