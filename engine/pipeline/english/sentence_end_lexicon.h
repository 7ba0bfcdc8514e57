#pragma once
// The word lists and idioms that the English sentence-end rules read from
// the dictionaries. Each list query answers nullopt when the dictionary has
// no such list, so that a rule can fall back to its own default.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/pipeline/english/punctuation_idiom.h"

namespace mv {

class SentenceEndLexicon {
public:
    virtual ~SentenceEndLexicon() = default;

    // Narrow texts are in code page 932.
    virtual std::optional<bool> CannotBeginSent(const std::string& narrow) const = 0;
    virtual std::optional<bool> CannotEndSent(const std::string& narrow) const = 0;
    virtual std::optional<bool> CannotBeginAndEndSent(const std::string& narrow) const = 0;
    virtual std::optional<bool> CanUseUpPeriod(const std::string& narrow) const = 0;
    virtual std::optional<bool> SingleWordWithPeriods(const std::string& narrow) const = 0;
    virtual std::optional<bool> LowerCaseWord(const std::string& narrow) const = 0;
    // The idioms of the mark the text begins with; null when there are none.
    virtual const PunctuationIdiomList* IdiomsForPunctuation(std::u16string_view text) const = 0;
    // Whether the word is one of the common English words, for a dictionary
    // that carries that list; nullopt leaves the answer to the chain's list.
    virtual std::optional<bool> CommonWord(const std::string& /*narrow*/) const { return std::nullopt; }
};

using SentenceEndLexiconList = std::vector<std::shared_ptr<const SentenceEndLexicon>>;

// The lexicons of several dictionaries seen as one: each query is answered
// by the first member that has the list.
class CompositeSentenceEndLexicon : public SentenceEndLexicon {
public:
    explicit CompositeSentenceEndLexicon(SentenceEndLexiconList members) : members_(std::move(members)) {}

    std::optional<bool> CannotBeginSent(const std::string& narrow) const override;
    std::optional<bool> CannotEndSent(const std::string& narrow) const override;
    std::optional<bool> CannotBeginAndEndSent(const std::string& narrow) const override;
    std::optional<bool> CanUseUpPeriod(const std::string& narrow) const override;
    std::optional<bool> SingleWordWithPeriods(const std::string& narrow) const override;
    std::optional<bool> LowerCaseWord(const std::string& narrow) const override;
    const PunctuationIdiomList* IdiomsForPunctuation(std::u16string_view text) const override;
    std::optional<bool> CommonWord(const std::string& narrow) const override;

private:
    template <class Query>
    std::optional<bool> First(Query query) const;

    SentenceEndLexiconList members_;
};

// The list of common English words of the analysis, compared without case.
class CommonEnglishWords {
public:
    virtual bool Contains(std::u16string_view word) const = 0;

protected:
    ~CommonEnglishWords() = default;
};

}  // namespace mv
