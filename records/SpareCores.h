// How many threads besides the calling one the analysis may start.
#pragma once

#include <cstddef>

namespace jizdomat {

// The cores this process may run on besides the calling thread's, at most 15:
// the threads worth starting for work ahead.
std::size_t SpareCores();

}  // namespace jizdomat
