// Room for a buffer of megabytes whose pages are made resident in one step.
// Written into for the first time, such a buffer takes a page fault every
// 4 KiB; on a virtual machine the faults cost more than the copying into it.
#pragma once

#include "compoundfile/BiffBytes.h"

#include <cstddef>

namespace jizdomat::biff {

// Reserves room for `size` bytes in `bytes` and asks the system for its pages
// at once. A system that cannot (a kernel older than 5.14) faults them in as
// they are touched, as without this.
void ReserveResident(Bytes& bytes, std::size_t size);

}  // namespace jizdomat::biff
