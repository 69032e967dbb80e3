#include "records/SpareCores.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace jizdomat {

namespace {

// A bound whatever the machine: each thread holds a read buffer and its share
// of the trips or pieces ahead, and the year's run gained from 8 threads to 16
// by a quarter, less than from 2 to 8.
constexpr int kMostThreads = 16;

}  // namespace

std::size_t SpareCores()
{
    // The affinity mask, not the machine's count: a process bound to a few
    // cores (taskset, a container's cpuset) gains nothing from more threads.
    static const std::size_t nSpare = [] {
        cpu_set_t set;
        CPU_ZERO(&set);
        int nCores = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
        if (nCores <= 0)
            nCores = static_cast<int>(std::thread::hardware_concurrency());
        nCores = std::min(nCores, kMostThreads);
        return nCores > 1 ? static_cast<std::size_t>(nCores - 1) : std::size_t{0};
    }();
    return nSpare;
}

}  // namespace jizdomat
