// The timing half of the geocoding benchmark (bench_geocoding.py serves the
// answers and counts the connections): 100 reverse-geocoding lookups of one run
// (one client, its session and connection cache shared, the connection closed
// after each lookup as the place lookup does) beside the same 100 lookups with
// a new client, and so a new TCP connection, each time. The two ways are
// interleaved in rounds of two, each against its own server.
//
// Usage: bench_geocoding_lookups SHARED_BASE_URL FRESH_BASE_URL
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "nominatim/Nominatim.h"

namespace {

using namespace jizdomat;
using Clock = std::chrono::steady_clock;

constexpr int kLookups = 100;
constexpr int kRound = 2;

double TimedLookup(CNominatim& client, int i)
{
    CNominatimQuery query;
    query.m_dLatitude = 49.0 + i / 1000.0;
    query.m_dLongitude = 16.6;
    CNominatimPlace place;
    const auto start = Clock::now();
    const HRESULT hr = client.ReverseGeocode(query, place, 0);
    client.CloseConnection();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (hr != S_OK) {
        std::fprintf(stderr, "lookup %d failed: 0x%08X\n", i, static_cast<unsigned>(hr));
        std::exit(1);
    }
    return ms;
}

// The median and the tenth percentile: the shared machine's load spreads the
// upper half, the fast tail shows what a lookup itself costs.
std::pair<double, double> MedianAndTenth(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return {(values[values.size() / 2] + values[(values.size() - 1) / 2]) / 2, values[values.size() / 10]};
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fputs("Usage: bench_geocoding_lookups SHARED_BASE_URL FRESH_BASE_URL\n", stderr);
        return 2;
    }
    const std::string sharedUrl = argv[1];
    const std::string freshUrl = argv[2];
    CNominatim run(NominatimServers{sharedUrl, sharedUrl});
    std::vector<double> shared;
    std::vector<double> fresh;
    for (int round = 0; round < kLookups / kRound; ++round) {
        auto sharedRound = [&] {
            for (int i = 0; i < kRound; ++i)
                shared.push_back(TimedLookup(run, round * kRound + i));
        };
        auto freshRound = [&] {
            for (int i = 0; i < kRound; ++i) {
                CNominatim client(NominatimServers{freshUrl, freshUrl});
                fresh.push_back(TimedLookup(client, round * kRound + i));
            }
        };
        if (round % 2 == 0) {
            sharedRound();
            freshRound();
        } else {
            freshRound();
            sharedRound();
        }
    }
    const auto [sharedMedian, sharedTenth] = MedianAndTenth(shared);
    const auto [freshMedian, freshTenth] = MedianAndTenth(fresh);
    std::printf("shared %.3f %.3f\nfresh %.3f %.3f\n", sharedMedian, sharedTenth, freshMedian, freshTenth);
    return 0;
}
