#pragma once
// Small word tests shared by the sentence-end rules, the word look-up and
// the word forms: the common-word list and comparisons that ignore the case
// of ASCII letters only.

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "engine/pipeline/english/sentence_end_lexicon.h"

namespace mv {

// One of the most frequent English words (the, of, didn, ...), in any case.
bool IsCommonWord(std::string_view narrow);
bool IsCommonWordW(std::u16string_view wide);

// Same length and equal after upper-casing ASCII letters.
bool EqualsIgnoreCaseW(std::u16string_view a, std::u16string_view b);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
// As the above over the first n bytes of two NUL-terminated texts; texts
// that end together before n bytes are equal.
bool EqualsIgnoreCaseN(const char* a, const char* b, std::uint16_t n);

// The words of a list that ends with a null pointer.
std::set<std::u16string> WordSetFromList(const char16_t* const* list);

// The common-word list as the sentence-end rules of the pipeline read it.
class CommonWordList final : public CommonEnglishWords {
public:
    bool Contains(std::u16string_view word) const override { return IsCommonWordW(word); }
};

}  // namespace mv
