#pragma once
// The reading and translation chosen for a word: a fine part of speech and one
// of its paraphrases. Each holder owns its own heap copy; a copy raises the use
// count of both entries.

#include "engine/dictionary/dictionary_ex.h"

namespace mv {

struct EntryPairHandles {
    EntryPairHandles(FinePOS_EX finePOS, Paraphrase_EX paraphrase)
        : finePOS(std::move(finePOS)), paraphrase(std::move(paraphrase)) {}
    EntryPairHandles(const EntryPairHandles&) = default;
    EntryPairHandles& operator=(const EntryPairHandles&) = delete;
    // The paraphrase's use goes first, then the reading's.
    ~EntryPairHandles();

    FinePOS_EX finePOS;
    Paraphrase_EX paraphrase;
};

// A new copy of the pair, or null for null.
void CloneEntryPairHandles(EntryPairHandles*& out, const EntryPairHandles* pair);
void DeleteEntryPairHandles(EntryPairHandles* pair);
// Unless both are the same slot: deletes target's pair, then copies source's.
void AssignEntryPairHandles(EntryPairHandles*& target, EntryPairHandles* const& source);

}  // namespace mv
