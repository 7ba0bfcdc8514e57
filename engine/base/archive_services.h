#pragma once
// What the engine server relies on from the translation-memory archives: an
// open archive is a shared representation with an interlocked use count,
// held through ArchiveRepHandle. The archive layer implements it.

#include <cstdint>

#include "engine/base/shared_rep_handle.h"

namespace mv {

class ArchiveRep : public DESharedRep {
public:
    // 1000 plus the archive's position in the dictionary list.
    virtual std::uint16_t ArchiveNumber() const = 0;
};

using ArchiveRepHandle = SharedRepHandle<ArchiveRep>;

}  // namespace mv
