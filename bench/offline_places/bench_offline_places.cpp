// The offline places: how long opening the shipped file takes, and lookups of
// random positions over Europe through the latitude bands, against the same
// lookups by a scan of every place (the baseline). Prints the figures and the
// resident memory; the targets are >= 200,000 lookups a second, <= 20 ms to
// open and <= 30 MB resident.
//
// Usage: bench_offline_places PLACES_FILE [LOOKUPS]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <ctime>
#include <string>
#include <vector>

#include "places/OfflineGazetteer.h"
#include "places/OfflinePlaceText.h"

using namespace jizdomat;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// The process's CPU time: on a machine shared with other work, wall time says little.
double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

long StatusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::strtol(line.c_str() + std::strlen(field), nullptr, 10);
    return -1;
}

struct Position {
    double lat, lon;
};

std::vector<Position> RandomPositionsOverEurope(std::size_t count)
{
    std::mt19937_64 random(2026);
    std::uniform_real_distribution<double> lat(35.0, 71.0);
    std::uniform_real_distribution<double> lon(-10.0, 40.0);
    std::vector<Position> positions(count);
    for (Position& p : positions)
        p = {lat(random), lon(random)};
    return positions;
}

// The baseline: every place's point, read from the file, and the nearest one by a scan.
std::vector<Position> EveryPlace(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::uint32_t count = 0;
    std::memcpy(&count, bytes.data() + 12, 4);
    const std::size_t first = 32 + 4 * 721;  // after the header and the bands' index
    std::vector<Position> places(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::int32_t lat = 0;
        std::int32_t lon = 0;
        std::memcpy(&lat, bytes.data() + first + 16 * i, 4);
        std::memcpy(&lon, bytes.data() + first + 16 * i + 4, 4);
        places[i] = {lat / 1e5, lon / 1e5};
    }
    return places;
}

std::size_t NearestByScan(const std::vector<Position>& places, Position p)
{
    const double cosLat = std::cos(p.lat * M_PI / 180);
    std::size_t best = 0;
    double bestD2 = 1e300;
    for (std::size_t i = 0; i < places.size(); ++i) {
        const double dy = places[i].lat - p.lat;
        const double dx = (places[i].lon - p.lon) * cosLat;
        const double d2 = dx * dx + dy * dy;
        if (d2 < bestD2)
            bestD2 = d2, best = i;
    }
    return best;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_offline_places PLACES_FILE [LOOKUPS]\n");
        return 2;
    }
    const std::string path = argv[1];
    const std::size_t lookups = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1000000;

    // Opening: the header, the map and the indexes, 21 times, the median.
    std::vector<double> opens;
    std::vector<double> openCpu;
    for (int round = 0; round < 21; ++round) {
        const Clock::time_point start = Clock::now();
        const double cpuStart = CpuSeconds();
        OfflineGazetteer gazetteer;
        if (gazetteer.Open(path) != S_OK) {
            std::fprintf(stderr, "%s cannot be opened\n", path.c_str());
            return 1;
        }
        opens.push_back(Seconds(start));
        openCpu.push_back(CpuSeconds() - cpuStart);
    }
    std::sort(opens.begin(), opens.end());
    std::sort(openCpu.begin(), openCpu.end());

    // What one `jizdomat geocode` pays: opening and one lookup, whose bands are checked when first read.
    std::vector<double> firstLookups;
    for (int round = 0; round < 21; ++round) {
        const double cpuStart = CpuSeconds();
        OfflineGazetteer gazetteer;
        gazetteer.Open(path);
        if (!gazetteer.PlaceAt(49.19, 16.6)) {
            std::fprintf(stderr, "%s does not name Brno\n", path.c_str());
            return 1;
        }
        firstLookups.push_back(CpuSeconds() - cpuStart);
    }
    std::sort(firstLookups.begin(), firstLookups.end());

    OfflineGazetteer gazetteer;
    gazetteer.Open(path);
    const std::vector<Position> positions = RandomPositionsOverEurope(lookups);
    std::size_t named = 0;
    std::size_t textBytes = 0;
    const Clock::time_point start = Clock::now();
    const double cpuStart = CpuSeconds();
    for (const Position& p : positions) {
        const std::optional<GazetteerMatch> match = gazetteer.PlaceAt(p.lat, p.lon);
        named += match.has_value();
        textBytes += OfflinePlaceText(match).size();
    }
    const double indexed = Seconds(start);
    const double indexedCpu = CpuSeconds() - cpuStart;
    const long rssKb = StatusKb("VmHWM:");

    // The scan is slow: a few thousand of the same positions give its rate.
    const std::vector<Position> places = EveryPlace(path);
    const std::size_t scanned = std::min<std::size_t>(lookups, 2000);
    std::size_t sink = 0;
    const Clock::time_point scanStart = Clock::now();
    for (std::size_t i = 0; i < scanned; ++i)
        sink += NearestByScan(places, positions[i]);
    const double scan = Seconds(scanStart);

    const double rate = lookups / indexed;
    const double scanRate = scanned / scan;
    std::printf("opening %s: median %.3f ms wall, %.3f ms CPU; slowest %.3f ms wall of 21 (target <= 20 ms)\n",
                path.c_str(), opens[opens.size() / 2] * 1000, openCpu[openCpu.size() / 2] * 1000, opens.back() * 1000);
    std::printf("opening and a first lookup in Brno: median %.3f ms CPU of 21\n",
                firstLookups[firstLookups.size() / 2] * 1000);
    std::printf("%zu lookups over Europe: %.2f s wall, %.2f s CPU, %.0f lookups/s by CPU (target >= 200,000); "
                "%.1f%% named, %zu text bytes\n",
                lookups, indexed, indexedCpu, lookups / indexedCpu, 100.0 * named / lookups, textBytes);
    std::printf("baseline, a scan of all %zu places: %.0f lookups/s; bands %.0f x faster (%zu)\n", places.size(),
                scanRate, rate / scanRate, sink % 10);
    std::printf("resident memory after the lookups: peak %.1f MB (target <= 30 MB)\n", rssKb / 1024.0);
    return 0;
}
