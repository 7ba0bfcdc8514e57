/*
 * Lets runs without archives go side by side, while a run with archives gets the process-wide list
 * to itself between Take and Release. The destructor calls Release, and a repeated Release finds
 * neither flag set and leaves the gate alone.
 */
#include "engine/translator/dictionary_gate.h"

#include "engine/translator/tbe_archive_set.h"

namespace mv {

ReaderWriterGate& DictionaryGate() {
    static ReaderWriterGate gate;
    return gate;
}

DictionaryGateHold::~DictionaryGateHold() { Release(); }

void DictionaryGateHold::Take(const std::vector<ArchiveRepHandle>& archives) {
    archives_ = archives;
    if (archives_.empty()) {
        DictionaryGate().AcquireShared();
        heldShared_ = true;
        return;
    }
    DictionaryGate().AcquireExclusive();
    heldExclusively_ = true;
    TBE_ArchiveSet& set = TBE_ArchiveSet::Instance();
    set.ClearArchiveList();
    for (const ArchiveRepHandle& archive : archives_) set.Register(archive);
}

void DictionaryGateHold::Release() {
    if (!heldShared_ && !heldExclusively_) {
        archives_.clear();
        return;
    }
    // The list is emptied while the gate is still held alone, so the next holder can't meet this
    // run's archives.
    if (heldExclusively_) TBE_ArchiveSet::Instance().ClearArchiveList();
    if (heldShared_) {
        heldShared_ = false;
        DictionaryGate().ReleaseShared();
    } else {
        heldExclusively_ = false;
        DictionaryGate().ReleaseExclusive();
    }
    archives_.clear();
}

}  // namespace mv
