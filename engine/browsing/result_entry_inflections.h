#pragma once
// The inflected forms of a look-up result: English forms of its reading by
// inflection name, its display text, and Japanese forms of its translation.

#include <string>
#include <string_view>
#include <vector>

#include "engine/dictionary/dictionary_ex.h"

namespace mv {

// The inflected forms of the reading that serve the inflection name, in the
// dictionary's order, hidden forms left out.
std::vector<FinePOS_EX> InflectedFormsForName(const FinePOS_EX& finePOS, std::u16string_view inflection);
// The display texts of those forms.
std::vector<std::u16string> SourceInflectionTexts(const FinePOS_EX& finePOS, std::u16string_view inflection);
// The headword, for verbs and the adjectives "ADJ04"-"ADJ06" followed by the
// words of their second and third grammar codes ('_' read as a blank).
std::u16string SourceTextOfFinePOS(const FinePOS_EX& finePOS);
// The translation in the named conjugation form.
std::u16string InflectedTranslationText(const Paraphrase_EX& paraphrase, std::string_view form);

}  // namespace mv
