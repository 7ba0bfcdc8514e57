#pragma once
// The chosen alternate in the inflected form of the word it replaces,
// followed by what followed that word, with the word description a client
// stores for it.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/generation/alternates/alternate_word_set.h"

namespace mv {

struct ChosenInflection {
    // Shift-JIS; none when no alternate was given.
    std::optional<std::string> text;
    AltWordInfo info;
};

// Consumes the pair; a null pair answers DictID 30001 and no text.
ChosenInflection BuildChosenInflection(std::string_view targetWord, const AltWordInfo& info,
                                       const AlternateWordSet& set, std::unique_ptr<EntryPairHandles> pair);

struct SentenceEnding {
    std::int16_t endingIndex = -1;
    std::string trailingText;
};

// The ending of the target word the set analysed with exactly this
// description; index -1 when it knows no such word.
SentenceEnding FindSentenceEnding(const AlternateWordSet& set, std::string_view targetWord, const AltWordInfo& info);

}  // namespace mv
