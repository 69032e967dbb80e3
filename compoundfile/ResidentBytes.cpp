#include "compoundfile/ResidentBytes.h"

#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace jizdomat::biff {

void MakeResident(void* data, std::size_t size)
{
#ifdef MADV_POPULATE_WRITE
    // Only the whole pages inside the buffer: the ones it shares with other
    // allocations are theirs already. A small buffer is left to the faults.
    static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) / page * page;
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) / page * page;
    if (end > begin + 16 * page) {
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
    }
#else
    (void)data;
    (void)size;
#endif
}

}  // namespace jizdomat::biff
