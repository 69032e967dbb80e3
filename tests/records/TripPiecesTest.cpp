#include "records/TripPieces.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "SkippedFixText.h"
#include "tests/support/RecordLines.h"
#include "tests/support/TempFolder.h"

namespace jizdomat {
namespace {

using test::Can;
using test::Fix;
using test::TempFolder;

// Every field the analysis fills, the run state and the warnings, numbers in
// hexadecimal so that a difference in the last bit shows.
struct Outcome {
    std::string text;
    std::size_t nTakenAhead = 0;
};

Outcome Analyse(const std::string& path, RunWorkingState run, std::int64_t nPieceBytes, std::size_t nThreads)
{
    RecordStream stream;
    EXPECT_TRUE(stream.Open(path));
    TripRecord t;
    std::ostringstream out;
    out << std::hexfloat;
    Outcome outcome;
    outcome.nTakenAhead = AnalyseEntriesInPieces(
        stream, t, run, true,
        [&](std::int64_t nLine, const RMC& fix, FixTimeCheck why) {
            out << test::SkippedFixText({path, nLine, fix.strDate, fix.strUtcTime, why}) << '\n';
        },
        nPieceBytes, nThreads);
    out << t.strDepartureDate << ' ' << t.strDepartureTime << ' ' << t.dDepartureLat << ' ' << t.dDepartureLon << ' '
        << t.strArrivalDate << ' ' << t.strArrivalTime << ' ' << t.dArrivalLat << ' ' << t.dArrivalLon << ' '
        << t.bHasFix << ' ' << t.dDistanceGps << ' ' << t.dMaxSpeed << ' ' << t.dFuelDeparture << ' ' << t.dFuelArrival
        << ' ' << t.dOdometerDeparture << ' ' << t.dOdometerArrival << " | " << run.dLastR << ' '
        << run.dLastPositiveFuel << ' ' << run.bSetR << run.bSetFuel << run.bReadCarried;
    outcome.text = out.str();
    return outcome;
}

// A record file of `entries` entries drawn at random. A clean file holds what
// the logger writes: fixes of a drive, each followed by its parameters. Any
// other also holds what the pieces must not get wrong where they are cut: fuel
// before the engine value or zero fuel (reading what the run carried), RMC
// sentences with a bad checksum or time (leaving the fix before them in the
// decoder), fixes skipped for their date, status V, jumps over 1 km, repeated
// positions, continuation and over-long lines, code page 1250, CR LF and a
// last line without its line feed.
std::string RandomRecord(unsigned seed, int entries, bool bClean)
{
    std::mt19937 random(seed);
    const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    std::string out = "--------- beginning of main\n";
    double lat = 4911.1, lon = 1636.5;
    int second = 8 * 3600;
    for (int i = 0; i < entries; ++i) {
        const int kind = bClean ? pick(2) : pick(16);
        char values[128];
        switch (kind) {
        case 0:
            lat += 0.001 * pick(5);
            lon += 0.001 * pick(3);
            out += Fix(second++, "140524", lat, lon, 0.5 * pick(60));
            break;
        case 1:
            std::snprintf(values, sizeof values, "R1500,S%d,T%d,L%.1f", pick(90), 1000 + i, 40.0 - 0.01 * i);
            out += Can(values);
            break;
        case 2:
            lat += 0.5;  // a gap in the recording
            out += Fix(second++, "140524", lat, lon, 10);
            break;
        case 3:
            out += Fix(second++, "140524", lat, lon, 3);  // where the fix before was
            break;
        case 4:
            out += Fix(second++, "140524", lat, lon, 99, "V");
            break;
        case 5: {
            std::string line = Fix(second++, "140524", lat + 1, lon, 140);
            line[line.size() - 2] = line[line.size() - 2] == '0' ? '1' : '0';  // the checksum's last digit
            out += line;
            break;
        }
        case 6:
            out += test::Head(test::Rmc("256000.00", "A", "4000.0000", "01500.0000", "200.0", "140524"));
            break;
        case 7:
            out += Fix(second++, "320524", lat, lon, 120);  // no date: skipped with a warning
            break;
        case 8: {
            const char* const r[] = {"", "R0,", "R1500,", "R-5,", "RX,"};
            const char* const l[] = {"", "L0", "L-1", "L33.5", "L12"};
            std::snprintf(values, sizeof values, "%sS%d,T%d,%s", r[pick(5)], pick(200), pick(3) == 0 ? 0 : 2000 + i,
                          l[pick(5)]);
            out += Can(values);
            break;
        }
        case 9:
            out += "  a continuation line\n";
            break;
        case 10:
            out += (pick(2) ? "I" : "x") + std::string(1500, 'y') + "\n";
            break;
        case 11:
            out += "I/CanLogger: \xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD k\xC5\xAF\xC5\x88 " +
                   test::Rmc("101010.00", "A", "4912.0000", "01637.0000", "1.0", "140524") + "\n";
            break;
        case 12: {
            std::string line = Fix(second++, "140524", lat, lon, 7);
            line.insert(line.size() - 1, "\r");
            out += line;
            break;
        }
        case 13:
            out += test::Head(test::WithChecksum("$GNRMCX,101010.00,A,4900.0,N,01600.0,E,9.0,0.0,140524,,,A"));
            break;
        case 14:
            out += "I/CanLogger: nothing to decode\n";
            break;
        default:
            out += Can("T" + std::to_string(pick(2) ? -3 : 0));
            break;
        }
    }
    if (!bClean && pick(2))
        out += "I/CanLogger: " + test::Rmc("120000.00", "A", "4913.0000", "01638.0000", "5.0", "140524");
    return out;
}

TEST(AnalyseEntriesInPieces, GivesWhatOnePassGivesWhereverTheFileIsCut)
{
    TempFolder folder;
    const std::vector<RunWorkingState> carried = {{}, {1500, 33.0}, {-5, 0.0}};
    for (unsigned seed = 1; seed <= 12; ++seed) {
        const bool bClean = seed % 3 == 0;
        const std::string path = folder.Write("r" + std::to_string(seed) + ".clb", RandomRecord(seed, 400, bClean));
        for (const RunWorkingState& run : carried) {
            const Outcome onePass = Analyse(path, run, std::int64_t{1} << 40, 3);
            ASSERT_EQ(onePass.nTakenAhead, 0u);
            ASSERT_EQ(Analyse(path, run, 60, 0).text, onePass.text);
            for (const std::int64_t nPieceBytes : {60, 151, 512, 2000, 7777}) {
                for (const std::size_t nThreads : {1, 2, 7}) {
                    SCOPED_TRACE("seed " + std::to_string(seed) + ", pieces of " + std::to_string(nPieceBytes) +
                                 " on " + std::to_string(nThreads) + " threads");
                    const Outcome pieces = Analyse(path, run, nPieceBytes, nThreads);
                    EXPECT_EQ(pieces.text, onePass.text);
                    // A file as the logger writes it needs nothing analysed again.
                    if (bClean && nPieceBytes < 1000) {
                        EXPECT_GT(pieces.nTakenAhead, 5u);
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace jizdomat
