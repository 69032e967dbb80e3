// Room for buffers of megabytes whose pages are made resident in one step.
// Written into for the first time, such a buffer takes a page fault every
// 4 KiB; on a virtual machine the faults cost more than the copying into it.
#pragma once

#include "compoundfile/BiffBytes.h"

#include <cstddef>
#include <vector>

namespace jizdomat::biff {

// Asks the system for the whole pages of [data, data + size) at once. A system
// that cannot (a kernel older than 5.14) faults them in as they are touched,
// as without this.
void MakeResident(void* data, std::size_t size);

// Reserves room for `count` items in `items`, its pages made resident.
template <typename T, typename Allocator>
void ReserveResident(std::vector<T, Allocator>& items, std::size_t count)
{
    items.reserve(count);
    MakeResident(items.data(), items.capacity() * sizeof(T));
}

}  // namespace jizdomat::biff
