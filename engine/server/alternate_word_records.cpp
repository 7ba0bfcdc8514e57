/*
 * Gives alternates value semantics: the plain fields copy by assignment, while the owned entry
 * pair goes through the clone, assign and delete helpers.
 */
#include "engine/server/alternate_word_records.h"

namespace mv {

void CopyConstructAlternateWordFields(AlternateWordFields& target, const AlternateWordFields& source) {
    target = source;
}

void AssignAlternateWordFields(AlternateWordFields& target, const AlternateWordFields& source) {
    if (&target != &source) target = source;
}

AlternateWord::AlternateWord(const AlternateWord& other) : AlternateWordFields(other) {
    // pair_ is still null here from its member initialiser, so there is no earlier pair to
    // release.
    CloneEntryPairHandles(pair_, other.pair_);
}

AlternateWord& AlternateWord::operator=(const AlternateWord& other) {
    AssignAlternateWordFields(*this, other);
    AssignEntryPairHandles(pair_, other.pair_);
    return *this;
}

AlternateWord::~AlternateWord() { DeleteEntryPairHandles(pair_); }

}  // namespace mv
