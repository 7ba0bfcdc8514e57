#pragma once
// The process-wide dictionary gate and a run's hold on it. Runs without
// translation-memory archives share the gate; a run with archives holds it
// alone for its whole length, so that the process-wide archive list is its
// own. The archive list is empty whenever nobody holds the gate alone.

#include <vector>

#include "engine/base/archive_services.h"
#include "engine/base/reader_writer_gate.h"

namespace mv {

// Made on first use, before the engine serves a translation.
ReaderWriterGate& DictionaryGate();

class DictionaryGateHold {
public:
    DictionaryGateHold() = default;
    // Releases a hold that is still taken.
    ~DictionaryGateHold();
    DictionaryGateHold(const DictionaryGateHold&) = delete;
    DictionaryGateHold& operator=(const DictionaryGateHold&) = delete;

    // Shared for an empty list; otherwise exclusive, and the archives are
    // published in order.
    void Take(const std::vector<ArchiveRepHandle>& archives);
    // Clears the archive list, ends the hold, drops the archive uses.
    void Release();

    bool HeldShared() const { return heldShared_; }
    bool HeldExclusively() const { return heldExclusively_; }

private:
    std::vector<ArchiveRepHandle> archives_;
    bool heldShared_ = false;
    bool heldExclusively_ = false;
};

}  // namespace mv
