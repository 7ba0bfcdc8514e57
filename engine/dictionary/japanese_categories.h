#pragma once
// Categories of the Japanese generation grammar and the conjugation codes of
// the conjugating ones. A category code is a position in the name table
// (0 "<<BAD>>", 1 "<<UNKNOWN>>").

#include <span>
#include <string>
#include <string_view>

#include "engine/dictionary/entry_feature_tables_data.h"

namespace mv {

// Code page 932 names in code order.
std::span<const char* const> JapaneseCategoryNames();
// The name of a code, or null outside the table.
const char* JapaneseCategoryName(int category);
// The code of a name (exact), or 0 when there is none.
int JapaneseCategoryCode(std::string_view name);

std::span<const JapaneseConjugationCode> JapaneseConjugationCodes();

// The name of the first entry with that code, or "" when there is none.
std::string FindConjugationCodeName(int conjugationCode);

// 0 when the category does not conjugate; any "DUMMY" category suppresses.
int JapaneseCategoryToConjugationCode(int category);
// 0 when no category has the code's name.
int ConjugationCodeToJapaneseCategory(int conjugationCode);

// 1 noun, 2 verb, 3 adjectival, 4 adverb, 5 postposition or case marker,
// 6 anything else.
int GrossClassOfJapaneseCategory(int category);

}  // namespace mv
