#pragma once
// The key of one learning weight: which reading of which headword, and which
// of its translations. Keys are told apart by their three texts joined with
// "/"; two keys whose joined texts are equal are the same key.

#include <cstdint>
#include <string>

#include "engine/dictionary/dictionary_ex.h"

namespace mv {

struct WeightKey {
    std::u16string sourceText;
    std::u16string sourceFeatures;  // stored scrambled
    std::u16string translationKey;
};

std::u16string JoinedWeightKey(const WeightKey& key);

// Every code unit of the feature text is raised by this offset before it is
// stored; keys built at any time must use the same value, and nothing ever
// lowers it again.
inline constexpr char16_t kFeatureScrambleOffset = 0x20;
std::u16string ScrambleFeatureText(std::u16string text);

// Narrow dictionary text made wide: code page 932, else the ANSI code page.
std::u16string WeightKeyWideText(const std::string& text);

// The headword followed by the grammar codes that begin with a lowercase
// ASCII letter, "/" between two codes.
std::u16string WeightKeySourceText(const FinePOS_EX& finePOS);
// The POS name, "/" and the first grammar code, scrambled.
std::u16string WeightKeySourceFeatures(const FinePOS_EX& finePOS);
// The translation's number in decimal.
std::u16string WeightKeyTranslationKey(const Paraphrase_EX& paraphrase);

WeightKey MakeWeightKey(const FinePOS_EX& finePOS, const Paraphrase_EX& paraphrase);

}  // namespace mv
