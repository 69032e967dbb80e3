#include "records/TripPieces.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <system_error>
#include <vector>

#include "records/ReadBuffers.h"
#include "records/WorkAhead.h"

namespace jizdomat {

namespace {

// How far after each multiple of the piece size a head line is looked for:
// first a little (every line the logger writes is one), then the whole window.
constexpr std::size_t kCutLook = std::size_t{1} << 12;
constexpr std::size_t kCutWindow = std::size_t{1} << 16;
// Threads besides this one that read a file's pieces. More read a big file
// hardly faster (bench/README.md) while each piece ahead holds its legs and
// each thread its read buffer.
constexpr std::size_t kMostPieceWorkers = 7;

// The offset of the first line beginning with "I" after `at`, looked for in
// the `size` bytes from the one before `at` on (so that a line beginning at
// `at` is found); -1 when there is none.
std::int64_t HeadLineAfter(const RecordStream& file, std::int64_t at, std::vector<char>& window, std::size_t size)
{
    bool bEnd = false;
    const std::size_t n = ReadUpTo(file.Descriptor(), window.data(), size, at - 1, bEnd);
    const char* const begin = window.data();
    for (const char* p = begin; n > 1 && p < begin + n - 1;) {
        const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(begin + n - 1 - p));
        if (!lf)
            break;
        p = static_cast<const char*>(lf) + 1;
        if (*p == 'I')
            return at - 1 + (p - begin);
    }
    return -1;
}

// Where the pieces begin: the file's start, and the first line beginning with
// "I" after each multiple of nPieceBytes. A multiple with no such line in the
// 64 KiB after it begins no piece.
std::vector<std::int64_t> PieceStarts(const RecordStream& file, std::int64_t nPieceBytes)
{
    std::vector<std::int64_t> starts{0};
    std::vector<char> window(kCutWindow);
    for (std::int64_t at = nPieceBytes; at < file.FileSize(); at += nPieceBytes) {
        if (at <= starts.back())
            continue;
        std::int64_t start = HeadLineAfter(file, at, window, kCutLook);
        if (start < 0)
            start = HeadLineAfter(file, at, window, kCutWindow);
        if (start >= 0)
            starts.push_back(start);
    }
    return starts;
}

struct SkippedAhead {
    std::int64_t nLine;  // counted from the piece's start
    RMC fix;
    FixTimeCheck why;
};

// A piece, and what its analysis ahead gave.
struct Piece {
    std::int64_t begin = 0;
    std::int64_t end = -1;   // -1: the file's end
    bool bComplete = false;  // to its end, needing nothing before it
    TripRecord trip;         // as if the piece were a trip of its own
    std::vector<double> legs;
    GpsPoint last;  // the last fix's position
    RunWorkingState run;
    EntryLoop loop;
    RMC fix;  // the decoder's fix at the piece's end, when loop.bFixTaken
    std::vector<SkippedAhead> skipped;
    std::int64_t nLines = 0;
};

void AnalyseAhead(const RecordStream& file, Piece& piece, bool bAdjustTime)
{
    RecordStream stream;
    stream.OpenPiece(file, piece.begin, piece.end, 0);
    // Below any speed, so that the piece's highest is the first that reaches it.
    piece.trip.dMaxSpeed = -std::numeric_limits<double>::infinity();
    TripWorkingState state;
    state.pLegs = &piece.legs;
    NMEA0183 decoder;
    piece.loop.bAhead = true;
    piece.bComplete = AnalyseEntries(
        stream, decoder, piece.trip, state, piece.run, bAdjustTime,
        [&piece](std::int64_t nLine, const RMC& fix, FixTimeCheck why) {
            piece.skipped.push_back({nLine, fix, why});
        },
        piece.loop);
    piece.last = state.previous;
    piece.fix = decoder.Rmc;
    piece.nLines = stream.LineNumber();
}

// The trip as the pieces taken in so far leave it.
struct PiecesTaken {
    TripRecord& trip;
    RunWorkingState& run;
    TripWorkingState state;
    NMEA0183 decoder;
    std::int64_t nLines = 0;
};

// Analyses a piece in order, from where the pieces before it left.
void AnalyseInOrder(const RecordStream& file, std::int64_t begin, std::int64_t end, PiecesTaken& taken,
                    bool bAdjustTime, const SkippedFixSink& skipped)
{
    RecordStream stream;
    stream.OpenPiece(file, begin, end, taken.nLines);
    EntryLoop loop;
    AnalyseEntries(stream, taken.decoder, taken.trip, taken.state, taken.run, bAdjustTime, skipped, loop);
    taken.nLines = stream.LineNumber();
}

// Takes a piece analysed ahead and complete into the trip, as a pass over its
// entries would have changed it.
void TakeIn(Piece& piece, PiecesTaken& taken, const SkippedFixSink& skipped)
{
    TripRecord& trip = taken.trip;
    const TripRecord& own = piece.trip;
    if (own.bHasFix) {
        if (trip.bHasFix) {
            const double leg = GpsDistance(GpsPoint(own.dDepartureLat, own.dDepartureLon), taken.state.previous);
            if (CountsAsLeg(leg))
                trip.dDistanceGps += leg;
        } else {
            trip.strDepartureDate = own.strDepartureDate;
            trip.strDepartureTime = own.strDepartureTime;
            trip.dDepartureLat = own.dDepartureLat;
            trip.dDepartureLon = own.dDepartureLon;
            trip.bHasFix = true;
            trip.dDistanceGps = 0.0;
        }
        for (const double leg : piece.legs)
            trip.dDistanceGps += leg;
        trip.strArrivalDate = own.strArrivalDate;
        trip.strArrivalTime = own.strArrivalTime;
        trip.dArrivalLat = own.dArrivalLat;
        trip.dArrivalLon = own.dArrivalLon;
        taken.state.previous = piece.last;
    }
    if (own.dMaxSpeed > trip.dMaxSpeed)
        trip.dMaxSpeed = own.dMaxSpeed;
    // A departure reading stays once it is above zero: the piece's own is the
    // one a pass would have ended with from any reading of zero or less.
    if (piece.loop.bOdometerRead) {
        if (trip.dOdometerDeparture <= 0.0)
            trip.dOdometerDeparture = own.dOdometerDeparture;
        trip.dOdometerArrival = own.dOdometerArrival;
    }
    if (piece.loop.bFuelRead) {
        if (trip.dFuelDeparture <= 0.0)
            trip.dFuelDeparture = own.dFuelDeparture;
        trip.dFuelArrival = own.dFuelArrival;
    }
    if (piece.run.bSetR) {
        taken.run.dLastR = piece.run.dLastR;
        taken.run.bSetR = true;
    }
    if (piece.run.bSetFuel) {
        taken.run.dLastPositiveFuel = piece.run.dLastPositiveFuel;
        taken.run.bSetFuel = true;
    }
    if (piece.loop.bFixTaken)
        taken.decoder.Rmc = piece.fix;
    for (const SkippedAhead& s : piece.skipped)
        skipped(taken.nLines + s.nLine, s.fix, s.why);
    taken.nLines += piece.nLines;
}

}  // namespace

std::size_t AnalyseEntriesInPieces(RecordStream& file, TripRecord& trip, RunWorkingState& run, bool bAdjustTime,
                                   const SkippedFixSink& skipped, std::int64_t nPieceBytes, std::size_t nThreads)
{
    const std::vector<std::int64_t> starts = nThreads > 0 && file.FileSize() >= 2 * nPieceBytes
                                                 ? PieceStarts(file, nPieceBytes)
                                                 : std::vector<std::int64_t>{0};
    const auto end = [&starts](std::size_t k) { return k + 1 < starts.size() ? starts[k + 1] : std::int64_t{-1}; };
    // The pieces after the first are analysed ahead, a few per thread at most.
    const std::size_t nWorkers = std::min({nThreads, kMostPieceWorkers, starts.size() - 1});
    const std::size_t nAhead = 2 * (nWorkers + 1);
    std::vector<Piece> ring;
    std::optional<WorkAhead> ahead;
    if (nWorkers > 0) {
        ring.resize(nAhead);
        try {
            ahead.emplace(1, starts.size(), nWorkers, nAhead, [&](std::size_t j) {
                // The slot is fresh: the caller empties each piece it takes in.
                Piece& piece = ring[j % nAhead];
                piece.begin = starts[j];
                piece.end = end(j);
                AnalyseAhead(file, piece, bAdjustTime);
            });
        } catch (const std::system_error&) {
            // no other thread: one pass
        }
    }
    if (!ahead) {
        TripWorkingState state;
        NMEA0183 decoder;
        EntryLoop loop;
        AnalyseEntries(file, decoder, trip, state, run, bAdjustTime, skipped, loop);
        return 0;
    }

    PiecesTaken taken{trip, run, {}, {}, 0};
    std::size_t nTakenAhead = 0;
    AnalyseInOrder(file, starts[0], end(0), taken, bAdjustTime, skipped);
    for (std::size_t k = 1; k < starts.size(); ++k) {
        ahead->Wait(k);
        Piece& piece = ring[k % nAhead];
        if (piece.bComplete) {
            TakeIn(piece, taken, skipped);
            ++nTakenAhead;
        } else {
            AnalyseInOrder(file, piece.begin, piece.end, taken, bAdjustTime, skipped);
        }
        piece = Piece{};  // its legs and texts are no longer needed
        ahead->TakenIn(k);
    }
    return nTakenAhead;
}

}  // namespace jizdomat
