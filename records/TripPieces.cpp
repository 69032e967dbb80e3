#include "records/TripPieces.h"

#include <condition_variable>
#include <cstring>
#include <exception>
#include <limits>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "records/ReadBuffers.h"

namespace jizdomat {

namespace {

// Pieces analysed ahead and not yet taken into the trip, at most.
constexpr std::size_t kPiecesAhead = 4;
// How far after each multiple of the piece size a head line is looked for.
constexpr std::size_t kCutWindow = std::size_t{1} << 16;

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
        // From the byte before `at`, so that a line beginning at `at` is found.
        bool bEnd = false;
        const std::size_t n = ReadUpTo(file.Descriptor(), window.data(), window.size(), at - 1, bEnd);
        const char* const begin = window.data();
        for (const char* p = begin; n > 1 && p < begin + n - 1;) {
            const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(begin + n - 1 - p));
            if (!lf)
                break;
            p = static_cast<const char*>(lf) + 1;
            if (*p == 'I') {
                starts.push_back(at - 1 + (p - begin));
                break;
            }
        }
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
    bool bDone = false;      // analysed ahead
    bool bComplete = false;  // to its end, needing nothing before it
    std::exception_ptr error;
    TripRecord trip;  // as if the piece were a trip of its own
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
void AnalyseInOrder(const RecordStream& file, const Piece& piece, PiecesTaken& taken, bool bAdjustTime,
                    const SkippedFixSink& skipped)
{
    RecordStream stream;
    stream.OpenPiece(file, piece.begin, piece.end, taken.nLines);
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

// The pieces after the first, analysed ahead by a second thread and, while
// it waits for one, by this one; no more than kPiecesAhead at a time.
class PiecesAhead {
public:
    PiecesAhead(const RecordStream& file, std::vector<Piece>& pieces, bool bAdjustTime)
        : m_file(file), m_pieces(pieces), m_bAdjustTime(bAdjustTime), m_thread(&PiecesAhead::Run, this)
    {
    }

    ~PiecesAhead()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_bStop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    PiecesAhead(const PiecesAhead&) = delete;
    PiecesAhead& operator=(const PiecesAhead&) = delete;

    // Piece k once analysed ahead; what its analysis threw is thrown here.
    Piece& Wait(std::size_t k)
    {
        std::unique_lock lock(m_mutex);
        while (!m_pieces[k].bDone) {
            if (const std::size_t j = Claim(); j != 0) {
                lock.unlock();
                Analyse(j);
                lock.lock();
            } else {
                m_changed.wait(lock);
            }
        }
        if (m_pieces[k].error)
            std::rethrow_exception(m_pieces[k].error);
        return m_pieces[k];
    }

    // Piece k is in the trip: one more may be analysed ahead.
    void TakenIn(std::size_t k)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_nTaken = k + 1;
        }
        m_changed.notify_all();
    }

private:
    // The next piece to analyse, or 0 when none may be begun now.
    std::size_t Claim()
    {
        if (m_nNext >= m_pieces.size() || m_nNext >= m_nTaken + kPiecesAhead)
            return 0;
        return m_nNext++;
    }

    void Analyse(std::size_t j)
    {
        std::exception_ptr error;
        try {
            AnalyseAhead(m_file, m_pieces[j], m_bAdjustTime);
        } catch (...) {
            error = std::current_exception();
        }
        {
            const std::lock_guard lock(m_mutex);
            m_pieces[j].error = error;
            m_pieces[j].bDone = true;
        }
        m_changed.notify_all();
    }

    void Run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            std::size_t j = 0;
            m_changed.wait(lock, [this, &j] { return m_bStop || (j = Claim()) != 0; });
            if (m_bStop)
                return;
            lock.unlock();
            Analyse(j);
            lock.lock();
        }
    }

    const RecordStream& m_file;
    std::vector<Piece>& m_pieces;
    const bool m_bAdjustTime;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::size_t m_nNext = 1;   // piece 0 is analysed in order
    std::size_t m_nTaken = 1;  // pieces taken into the trip, or being taken
    bool m_bStop = false;
    std::thread m_thread;  // last: it starts once the rest is there
};

}  // namespace

std::size_t AnalyseEntriesInPieces(RecordStream& file, TripRecord& trip, RunWorkingState& run, bool bAdjustTime,
                                   const SkippedFixSink& skipped, std::int64_t nPieceBytes)
{
    const std::vector<std::int64_t> starts =
        file.FileSize() >= 2 * nPieceBytes ? PieceStarts(file, nPieceBytes) : std::vector<std::int64_t>{0};
    std::vector<Piece> pieces(starts.size());
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        pieces[k].begin = starts[k];
        pieces[k].end = k + 1 < starts.size() ? starts[k + 1] : -1;
    }
    std::optional<PiecesAhead> ahead;
    if (pieces.size() > 1) {
        try {
            ahead.emplace(file, pieces, bAdjustTime);
        } catch (const std::system_error&) {
            // no second thread: one pass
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
    AnalyseInOrder(file, pieces[0], taken, bAdjustTime, skipped);
    for (std::size_t k = 1; k < pieces.size(); ++k) {
        Piece& piece = ahead->Wait(k);
        if (piece.bComplete) {
            TakeIn(piece, taken, skipped);
            ++nTakenAhead;
        } else {
            AnalyseInOrder(file, piece, taken, bAdjustTime, skipped);
        }
        piece = Piece{};  // its legs and texts are no longer needed
        ahead->TakenIn(k);
    }
    return nTakenAhead;
}

}  // namespace jizdomat
