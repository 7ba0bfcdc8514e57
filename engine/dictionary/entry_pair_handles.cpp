#include "engine/dictionary/entry_pair_handles.h"

namespace mv {

EntryPairHandles::~EntryPairHandles() {
    // Members go in reverse order: the paraphrase first, then the reading.
}

void CloneEntryPairHandles(EntryPairHandles*& out, const EntryPairHandles* pair) {
    out = pair ? new EntryPairHandles(*pair) : nullptr;
}

void DeleteEntryPairHandles(EntryPairHandles* pair) { delete pair; }

void AssignEntryPairHandles(EntryPairHandles*& target, EntryPairHandles* const& source) {
    if (&target == &source) return;
    EntryPairHandles* copy = nullptr;
    CloneEntryPairHandles(copy, source);
    DeleteEntryPairHandles(target);
    target = copy;
}

}  // namespace mv
