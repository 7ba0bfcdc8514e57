#pragma once
// The records of the alternates of a word: plain values that copy, assign
// and destroy like values. An alternate owns its entry pair alone; a copy of
// the alternate gets its own copy of the pair (and so one more use of each
// entry).

#include <cstdint>
#include <string>

#include "engine/dictionary/dictionary_ex.h"
#include "engine/dictionary/entry_pair_handles.h"

namespace mv {

struct AlternateWordFields {
    std::u16string sourceText;  // may differ from the word asked about
    std::u16string targetText;
    std::uint32_t sourcePOS = 0;
    std::uint32_t targetPOS = 0;
    std::uint32_t dictionaryWordLength = 0;
    std::uint32_t dictionaryNumber = 0;  // the engine's number
    bool enabled = false;
};

void CopyConstructAlternateWordFields(AlternateWordFields& target, const AlternateWordFields& source);
void AssignAlternateWordFields(AlternateWordFields& target, const AlternateWordFields& source);

class AlternateWord : public AlternateWordFields {
public:
    AlternateWord() = default;
    // Takes over the pair (may be null).
    AlternateWord(const AlternateWordFields& fields, EntryPairHandles* pair) : AlternateWordFields(fields), pair_(pair) {}
    AlternateWord(const AlternateWord& other);
    AlternateWord& operator=(const AlternateWord& other);
    ~AlternateWord();

    const EntryPairHandles* EntryPair() const { return pair_; }

private:
    EntryPairHandles* pair_ = nullptr;
};

}  // namespace mv
