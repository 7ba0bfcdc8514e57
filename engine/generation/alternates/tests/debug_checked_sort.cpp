/*
 * Runs std::sort and then std::stable_sort with the same comparison, so the debug checks of both
 * algorithms see it, and copies the resulting indexes to the caller's buffer. Compilation stops if
 * debug mode is off.
 */
#include "engine/generation/alternates/tests/debug_checked_sort.h"

#include <algorithm>
#include <vector>

#ifndef _GLIBCXX_DEBUG
#error "this file is built with the standard library's debug mode"
#endif

namespace mv::testing {

void SortIndexesWithDebugChecks(std::size_t n, IndexLess less, const void* state, std::size_t* order) {
    std::vector<std::size_t> indexes(n);
    for (std::size_t i = 0; i < n; ++i) indexes[i] = i;
    auto compare = [&](std::size_t a, std::size_t b) { return less(state, a, b); };
    std::sort(indexes.begin(), indexes.end(), compare);
    std::stable_sort(indexes.begin(), indexes.end(), compare);
    std::copy(indexes.begin(), indexes.end(), order);
}

}  // namespace mv::testing
