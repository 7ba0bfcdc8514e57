#pragma once
// Turns one sentence's tokens into the words the look-up and the parser work
// on: punctuation and layout become lexicon pseudo-words, attached periods
// join abbreviations, times such as 10am are split, quote-final punctuation
// gets its alternatives, and capital sequences, hyphen compounds and colons
// without spaces are recorded for the look-up.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/analysis/word_record.h"
#include "engine/dictionary/dictionary_ex.h"
#include "engine/pipeline/token.h"

namespace mv {

class TokenIdGenerator;
class TokenTextStore;

// Type of a word standing for a run of periods.
inline constexpr std::uint32_t kDotDotWordType = 32;

class TokenPreparer {
public:
    explicit TokenPreparer(TokenIdGenerator* generator) : generator_(generator) {}

    // The dictionary's grammatical-form and lower-case word lists are
    // asked for here; either may be missing.
    void SetDictionary(const Dictionary_EX& dictionary);
    void SetTextStore(const TokenTextStore* store) { store_ = store; }
    // Serials of periods and hyphens the sentence-end stage kept.
    void SetSentenceEndTokens(const std::set<std::uint32_t>* serials) { sentenceEnds_ = serials; }

    // The outputs start empty. The tokens normally end with EndOfSentence.
    void Run(std::vector<WordRecord>& words, std::vector<WordGroup>& groups, std::vector<PseudoWordReading>& readings,
             const std::vector<Token>& sentence);

    // The passes, in the order Run takes them.
    void BuildWords();
    void AppendFinalLineBreak();
    void MarkEmphasisAsQuotes();
    void SubstitutePseudoWords();
    void RemoveTrailingTabs();
    // The line end of a heading (short, or in title case) becomes zxjTITLE.
    void MarkTitleLineEnd();
    void SplitTimeSuffixes();
    void NormaliseSeparateTimeSuffixes();
    void MergeAttachedPeriods();
    void MarkSentenceFinalPunctuation();
    void CapitaliseFirstPersonI();
    void MarkCapitalisedWordsInBrackets();
    void MarkAllCapitalWords();
    void CollectCapitalSequences();
    void CollectCompanyNames();
    void MarkHyphenCompounds();
    void AddNoSpaceColonReadings();
    // look it up, pick the kids up: a phrasal verb's particle after a pronoun or a short noun
    // phrase object (a determiner and one or two words) is moved next to its verb, where the
    // look-up finds the phrasal verb.
    void JoinSplitPhrasalVerbs();

private:
    bool IsPhrasalVerb(const std::string& key) const;
    std::u16string_view TextOf(Token token) const;
    std::size_t NarrowLength(Token token) const;
    bool IsBlank(Token token) const;
    bool IsSentenceEnd(Token token) const;
    bool IsGrammaticalFormWord(const std::string& text) const;
    bool IsLowerCaseWord(const std::string& text) const;
    std::optional<std::size_t> NextTextToken(std::size_t i) const;
    std::optional<std::size_t> NextNonBlankWord(std::size_t i) const;
    bool IsSequenceJoiner(const WordRecord& word) const;
    void FlushCapitalSequence(std::size_t& count, std::size_t last);

    TokenIdGenerator* generator_;
    const TokenTextStore* store_ = nullptr;
    const std::set<std::uint32_t>* sentenceEnds_ = nullptr;
    std::optional<Dictionary_EX> dictionary_;
    GrammaticalFormWordsInterface_* grammaticalFormWords_ = nullptr;
    LowerCaseWordsInterface_* lowerCaseWords_ = nullptr;

    // The sentence being prepared.
    const std::vector<Token>* tokens_ = nullptr;
    std::vector<WordRecord>* words_ = nullptr;
    std::vector<WordGroup>* groups_ = nullptr;
    std::vector<PseudoWordReading>* readings_ = nullptr;
};

// Scanning back past EOF, EndOfSentence and SkippedSent: a Newline, "?",
// "!" or ".", or a closing quote or bracket right after one of those three.
bool SentenceEndsWithTerminator(const std::vector<Token>& tokens);

// The narrow form of a token text: code page 932, with what the code page
// lacks kept as escapes (engine/base/escaped_cp932_text.h).
std::string NarrowWordText(std::u16string_view text);

// Inc., Ltd., Corp. ...: the word that closes a company's name after a comma.
bool IsCompanySuffix(std::string_view text);

}  // namespace mv
