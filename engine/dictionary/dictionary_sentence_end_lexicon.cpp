/*
 * Answers the sentence-end rules' questions about a word or a punctuation mark out of one
 * dictionary. The constructor fetches the word-list interfaces and copies the idioms, and the
 * queries then work from those members without looking an interface up by name again. Word queries
 * pass through one helper that keeps a missing list apart from a negative answer.
 */
#include "engine/dictionary/dictionary_sentence_end_lexicon.h"

#include <memory>

namespace mv {

namespace {

template <class List>
std::optional<bool> Ask(List* list, const std::string& narrow) {
    // No value means there was no list to ask, while false means the list was asked and lacks the
    // word.
    if (list == nullptr) return std::nullopt;
    return list->Contains(narrow.c_str());
}

}  // namespace

DictionarySentenceEndLexicon::DictionarySentenceEndLexicon(const Dictionary_EX& dictionary)
    : dictionary_(dictionary),
      cannotBegin_(dictionary.GetCannotBeginSentInterface()),
      cannotEnd_(dictionary.GetCannotEndSentInterface()),
      cannotBeginAndEnd_(dictionary.GetCannotBeginAndEndSentInterface()),
      canUseUpPeriod_(dictionary.GetCanUseUpPeriodInterface()),
      singleWords_(dictionary.GetSingleWordsWithPeriodsInterface()),
      lowerCase_(dictionary.GetLowerCaseWordsInterface()) {
    AlmightyIdiomInterface_* idioms = dictionary.GetAlmightyIdiomInterface();
    if (idioms == nullptr) return;
    for (int kind = 0; kind < kIdiomKindCount; ++kind) {
        const std::vector<IdiomRecord>* records = idioms->IdiomsOfKind(kind);
        if (records == nullptr) continue;
        // Created before any record is copied, so a kind with zero records yields an empty list,
        // not null.
        PunctuationIdiomList& list = idioms_[kind].emplace();
        for (const IdiomRecord& record : *records) {
            // An offset outside the text can never match.
            std::size_t offset = record.value < 0 ? record.text.size() : static_cast<std::size_t>(record.value);
            // With a text of 4 bytes, a value of -1 is stored as 4, one past the last byte.
            list.push_back({record.text, offset});
        }
    }
}

std::optional<bool> DictionarySentenceEndLexicon::CannotBeginSent(const std::string& narrow) const {
    return Ask(cannotBegin_, narrow);
}
std::optional<bool> DictionarySentenceEndLexicon::CannotEndSent(const std::string& narrow) const {
    return Ask(cannotEnd_, narrow);
}
std::optional<bool> DictionarySentenceEndLexicon::CannotBeginAndEndSent(const std::string& narrow) const {
    return Ask(cannotBeginAndEnd_, narrow);
}
std::optional<bool> DictionarySentenceEndLexicon::CanUseUpPeriod(const std::string& narrow) const {
    return Ask(canUseUpPeriod_, narrow);
}
std::optional<bool> DictionarySentenceEndLexicon::SingleWordWithPeriods(const std::string& narrow) const {
    return Ask(singleWords_, narrow);
}
std::optional<bool> DictionarySentenceEndLexicon::LowerCaseWord(const std::string& narrow) const {
    return Ask(lowerCase_, narrow);
}

const PunctuationIdiomList* DictionarySentenceEndLexicon::IdiomsForPunctuation(std::u16string_view text) const {
    if (text.empty()) return nullptr;
    int kind = AlmightyIdiomInterface_::PunctuationKind(text[0]);
    // The negative test must come first, since kind indexes the array.
    if (kind < 0 || !idioms_[kind]) return nullptr;
    // Points into this object, so the result must not outlive the lexicon.
    return &*idioms_[kind];
}

SentenceEndLexiconList MakeSentenceEndLexicons(const std::vector<Dictionary_EX>& dictionaries) {
    SentenceEndLexiconList lexicons;
    lexicons.reserve(dictionaries.size());
    for (const Dictionary_EX& dictionary : dictionaries) {
        // Each lexicon takes its own dictionary handle, so the vector passed in may go away
        // afterwards.
        lexicons.push_back(std::make_shared<DictionarySentenceEndLexicon>(dictionary));
    }
    return lexicons;
}

}  // namespace mv
