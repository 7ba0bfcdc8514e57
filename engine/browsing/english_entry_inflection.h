#pragma once
// English inflection for entry editors: a noun or verb the dictionaries know
// takes its inflected form from its own entry (so irregular forms come out as
// the dictionary spells them); anything else is inflected by the rules.

#include <string>

#include "engine/dictionary/dictionary_ex.h"

namespace mv {

// Inflection codes: "Singular" 2, "Plural" 3, "Infinitive" 4, "Past" 5,
// "3rd Person" 6, "Present Participle" 7, "Past Participle" 8, ...
std::string InflectEnglishEntryText(const std::string& text, int code, const Dictionary_EX& dictionary);
// The dictionary's form, or "" when it has none for the code.
std::string InflectThroughDictionary(const std::string& text, int code, const Dictionary_EX& dictionary);
// The form of one base reading that serves the code ("" when none, or when
// of several forms the longest is not longer than the text).
std::string InflectedFormForCode(const FinePOS_EX& base, int code, const std::string& text);

}  // namespace mv
