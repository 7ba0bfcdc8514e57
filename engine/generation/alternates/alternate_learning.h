#pragma once
// What a client does with the alternates it was shown: asks whether another
// occurrence of the word can take the same choice, has a choice learnt, or
// switches an alternate off and on again. Learning data belong to the
// dictionaries; a set only remembers the target words it has analysed.

#include <memory>
#include <string>
#include <string_view>

#include "engine/generation/alternates/alternate_word_set.h"

namespace mv {

// The weight after one learning step: w + (1 - w) x 0.0025, at most 1.
float IncrementLearningWeight(float weight);

bool SameGrossClassAsSentence(const AltWordInfo& info, bool matchAnyTranslation, const AlternateWordSet& set);
// May remember the target word in the set, so that a chosen alternate can
// later be inflected into its form.
bool CheckWordMatchesSet(std::string sourceWord, std::string_view targetWord, const AltWordInfo& info,
                         bool matchAnyTranslation, bool matchCaseExactly, AlternateWordSet& set);

// One learning step for the chosen alternate in its dictionary's learning
// data; nothing without learning data, and a step refused by a lock is lost.
void LearnAlternateChoice(const AlternateWordSet& set, std::unique_ptr<EntryPairHandles> pair);
// Enabling or disabling reaches every pair merged into the alternate.
void SetAlternateEnabled(const AlternateWordSet& set, std::unique_ptr<EntryPairHandles> pair, bool enabled);

void AddLearningStep(Dictionary_EX::LearningInterface& learning, const FinePOS_EX& finePOS,
                     const Paraphrase_EX& paraphrase);
void SetPairEnabled(const AlternateWordSet& set, const EntryPairHandles& pair, bool enabled);

}  // namespace mv
