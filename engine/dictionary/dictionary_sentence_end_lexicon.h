#pragma once
// The sentence-end word lists and punctuation idioms of a dictionary, as the
// English sentence-end rules of the text pipeline read them. A list the
// dictionary does not answer is reported as missing (nullopt), so that the
// rules fall back to their defaults.

#include <array>
#include <optional>
#include <vector>

#include "engine/dictionary/dictionary_ex.h"
#include "engine/pipeline/english/sentence_end_lexicon.h"

namespace mv {

class DictionarySentenceEndLexicon final : public SentenceEndLexicon {
public:
    // Holds a use of the dictionary, which keeps its interfaces alive.
    explicit DictionarySentenceEndLexicon(const Dictionary_EX& dictionary);

    std::optional<bool> CannotBeginSent(const std::string& narrow) const override;
    std::optional<bool> CannotEndSent(const std::string& narrow) const override;
    std::optional<bool> CannotBeginAndEndSent(const std::string& narrow) const override;
    std::optional<bool> CanUseUpPeriod(const std::string& narrow) const override;
    std::optional<bool> SingleWordWithPeriods(const std::string& narrow) const override;
    std::optional<bool> LowerCaseWord(const std::string& narrow) const override;
    const PunctuationIdiomList* IdiomsForPunctuation(std::u16string_view text) const override;

private:
    Dictionary_EX dictionary_;
    CannotBeginSentInterface_* cannotBegin_;
    CannotEndSentInterface_* cannotEnd_;
    CannotBeginAndEndSentInterface_* cannotBeginAndEnd_;
    CanUseUpPeriodInterface_* canUseUpPeriod_;
    SingleWordsWithPeriodsInterface_* singleWords_;
    LowerCaseWordsInterface_* lowerCase_;
    // Per punctuation kind, read once: the lists are constant.
    std::array<std::optional<PunctuationIdiomList>, kIdiomKindCount> idioms_;
};

// One lexicon per dictionary, in the same order.
SentenceEndLexiconList MakeSentenceEndLexicons(const std::vector<Dictionary_EX>& dictionaries);

}  // namespace mv
