#pragma once
// The Japanese conjugation classes of translations and the rewrite of a
// stored romanised text's ending into the form of a class.

#include <string>
#include <string_view>

#include "engine/dictionary/japanese_conjugation_data.h"

namespace mv {

inline constexpr int kConjugationClassCount = 63;
// ConjugateJapaneseForm's answer when no rule applies.
inline constexpr int kNoConjugationRule = 202;
inline constexpr int kConjugationRuleTableCount = 7;

// 1-63 for a name with its leading ":" (":VCk" is 54), 0 for any other text.
int JapaneseConjugationClassIndex(std::string_view name);
// The name without its leading ":"; "" outside 1-63.
const char* JapaneseConjugationClassName(int number);
// The Japanese category of the same name, or the number itself when no
// category has that name.
int JapaneseConjugationClassToCategory(int number);

// Rewrites a stored text ("{書}k-") into the form of a Japanese category:
// the first rule of the table whose class has the category's name and whose
// ending ends the text right after its "}" replaces that ending. 0 with the
// new text in out, or kNoConjugationRule with out empty (also for a table
// number outside 0-6, such as -1 or 255).
int ConjugateJapaneseForm(std::string_view text, int ruleTable, int japaneseCategory, std::string& out);

// The rule tables (0 adjective-like forms, 1 adverbs, 2 nouns, 3 verbs,
// 4 conjunctions, 5 noun-adjectives and determiners, 6 adverbs).
const conjugation_data::ConjugationTable& JapaneseConjugationRuleTable(int ruleTable);

// Record 0 (verbs) or 1 (adjectival words); the low 24 bits of n select it.
// Null for any other number.
const conjugation_data::ConjugationRecord* JapaneseConjugationTableRecord(int n);

}  // namespace mv
