#pragma once
// The Japanese text of a stored romanised translation ("{書}k-", "hoN") in
// its dictionary form or in a named conjugation form.

#include <string>
#include <string_view>

namespace mv {

// The text without its "-MO2" and "-MO" markers (first of each), or "" when
// it is not plain romanised Japanese: it begins with "xx", or before its
// first "{" an uppercase letter stands at the start, after a "-", or is none
// of A I E O N Q (a "Qta" is always fine). Shift-JIS characters are
// stepped over whole.
std::string StripJapaneseMorphologyMarkers(std::string_view romanised);

// The Japanese text of a romanised word in the form named formName (empty or
// unknown: the record's first form) of its Japanese category. Verbs and
// adjectival words take their endings from the conjugation records; other
// words are rewritten by the rule table of `kind` (0-6, 255 none). Never
// fails: without any rule the word is only converted to kana.
std::string InflectJapaneseWord(std::string_view romanised, int japaneseCategory, int kind,
                                std::string_view formName = {});

// The word kind an English part of speech selects: names beginning "N" 2,
// "V" 3, "ADJ" 0, "ADV" 1, anything else (and codes without a name) 255.
int JapaneseWordKindOfPOS(int posCode);

// An override for tests and tools; null restores the built-in inflection.
using JapaneseInflector = std::string (*)(const std::string& storedTranslation, int conjugationClass, int posCode);
void SetJapaneseInflector(JapaneseInflector inflector);

// The dictionary form of a stored translation: markers stripped, then
// inflected by the word kind of the part of speech. A translation already
// written in Japanese (no braces, no stem marker, not romaji) is its own
// dictionary form.
std::string InflectJapaneseForPOS(const std::string& storedTranslation, int conjugationClass, int posCode);

}  // namespace mv
