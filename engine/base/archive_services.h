#pragma once
// What the engine server relies on from the translation-memory archives: an
// open archive is a shared representation with an interlocked use count,
// held through ArchiveRepHandle. The archive layer implements it.

#include <cstdint>

#include "engine/base/shared_rep_handle.h"

namespace mv {

// How a sentence matched the translation memory: exactly, differing only in
// numbers, times, months or weekdays, trimmed or similar, or not at all.
inline constexpr std::uint32_t kArchiveMatchExact = 1;
inline constexpr std::uint32_t kArchiveMatchAlternateKey = 2;
inline constexpr std::uint32_t kArchiveMatchSimilar = 3;
inline constexpr std::uint32_t kArchiveMatchNone = 4;

class ArchiveRep : public DESharedRep {
public:
    // 1000 plus the archive's position in the dictionary list.
    virtual std::uint16_t ArchiveNumber() const = 0;
};

using ArchiveRepHandle = SharedRepHandle<ArchiveRep>;

}  // namespace mv
