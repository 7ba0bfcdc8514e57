#pragma once
// A sort of indexes compiled with the standard library's debug checks, which
// stop the process when the comparison is no strict weak order. Nothing of
// the library's debug containers crosses this interface.

#include <cstddef>

namespace mv::testing {

using IndexLess = bool (*)(const void* state, std::size_t a, std::size_t b);

// Sorts 0..n-1 by less into order (n entries).
void SortIndexesWithDebugChecks(std::size_t n, IndexLess less, const void* state, std::size_t* order);

}  // namespace mv::testing
