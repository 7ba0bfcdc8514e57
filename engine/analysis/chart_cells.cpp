/*
 * Manages the storage of one chart cell: growing, trimming, clearing and moving its derivations
 * and feature strings. The capacity field decides who owns the derivation array: non-zero means
 * heap memory that may be reallocated and freed here, zero means memory that is copied from or
 * forgotten. Every change of the array therefore has to keep pointer, capacity and count in step.
 */
#include "engine/analysis/chart_cells.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace mv {

namespace {

// When realloc fails the old block stays valid, and the callers assign the result afterwards, so a
// throw leaves the cell as it was.
Derivation* Reallocate(Derivation* array, std::size_t records) {
    void* grown = std::realloc(array, records * sizeof(Derivation));
    if (!grown) throw std::bad_alloc();
    return static_cast<Derivation*>(grown);
}

}  // namespace

// The default member initializers have run by now, so the frees inside the assignment meet null
// pointers.
SpanCell::SpanCell(SpanCell&& other) noexcept { *this = std::move(other); }

SpanCell& SpanCell::operator=(SpanCell&& other) noexcept {
    if (this == &other) return *this;
    FreeDerivations();
    FreeFeatureStore();
    // Leaving null and capacity 0 behind keeps the source's destructor from freeing the array that
    // moved here.
    derivations = std::exchange(other.derivations, nullptr);
    capacity = std::exchange(other.capacity, 0);
    count = std::exchange(other.count, 0);
    featureStore = std::exchange(other.featureStore, nullptr);
    featureCapacity = std::exchange(other.featureCapacity, 0);
    featureUsed = std::exchange(other.featureUsed, 0);
    groups = std::exchange(other.groups, nullptr);
    heads = std::exchange(other.heads, nullptr);
    trees = std::exchange(other.trees, nullptr);
    coverCost = other.coverCost;
    coverSplit = other.coverSplit;
    restrictedReading = std::move(other.restrictedReading);
    other.restrictedReading.reset();
    setPOSType = other.setPOSType;
    setPOSFallbackReadings = std::move(other.setPOSFallbackReadings);
    flags = other.flags;
    flags2 = other.flags2;
    return *this;
}

Derivation& SpanCell::AppendDerivation() {
    if (count == capacity) {
        // A pool array (capacity 0) is copied into an array of the cell's own.
        const std::size_t grown = std::size_t{count} + kGrowth;
        // Counts are 16-bit. Grown from empty in steps of 30, an array reaches 65,520 records; the
        // next step would be 65,550 and throws.
        if (grown > 0xFFFF) throw std::bad_alloc();
        Derivation* array = capacity ? Reallocate(derivations, grown) : Reallocate(nullptr, grown);
        if (!capacity && count) std::memcpy(array, derivations, count * sizeof(Derivation));
        std::memset(static_cast<void*>(array + count), 0, (grown - count) * sizeof(Derivation));
        derivations = array;
        capacity = static_cast<std::uint16_t>(grown);
    }
    Derivation& added = derivations[count++];
    added = Derivation{};
    return added;
}

void SpanCell::RemoveDerivation(std::size_t index) {
    if (index >= count) return;
    std::memmove(static_cast<void*>(derivations + index), derivations + index + 1,
                 (count - index - 1) * sizeof(Derivation));
    --count;
    derivations[count] = Derivation{};
}

void SpanCell::ShrinkToCount() {
    if (!capacity) return;
    // One record is kept for an empty cell, since realloc to size zero may return null, which
    // Reallocate would report as exhausted memory.
    const std::uint16_t wanted = count ? count : 1;
    if (wanted == capacity) return;
    derivations = Reallocate(derivations, wanted);
    capacity = wanted;
    if (!count) derivations[0] = Derivation{};
}

void SpanCell::FreeDerivations() {
    if (capacity) std::free(derivations);
    derivations = nullptr;
    capacity = 0;
    count = 0;
}

void SpanCell::ClearReadings() {
    if (derivations && count) std::memset(static_cast<void*>(derivations), 0, count * sizeof(Derivation));
    count = 0;
    restrictedReading.reset();
}

void SpanCell::FreeFeatureStore() {
    std::free(featureStore);
    featureStore = nullptr;
    featureCapacity = 0;
    featureUsed = 0;
}

}  // namespace mv
