#include "engine/server/alternate_word_records.h"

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

void CopyConstructAlternateWordFields(AlternateWordFields& target, const AlternateWordFields& source) {
    target = source;
}

void AssignAlternateWordFields(AlternateWordFields& target, const AlternateWordFields& source) {
    if (&target != &source) target = source;
}

AlternateWord::AlternateWord(const AlternateWord& other) : AlternateWordFields(other) {
    CloneEntryPairHandles(pair_, other.pair_);
}

AlternateWord& AlternateWord::operator=(const AlternateWord& other) {
    AssignAlternateWordFields(*this, other);
    AssignEntryPairHandles(pair_, other.pair_);
    return *this;
}

AlternateWord::~AlternateWord() { DeleteEntryPairHandles(pair_); }

}  // namespace mv
