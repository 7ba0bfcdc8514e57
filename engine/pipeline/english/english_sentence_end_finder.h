#pragma once
// The English sentence-end rules: full stops after abbreviations, initials,
// titles, times and numbers; question and exclamation marks; closing quotes
// and brackets; bullets and dashes; blank, short, label and numbered lines;
// separator lines; and idioms in which punctuation does not end a sentence.
// Word lists and idioms come from the dictionaries' lexicons.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/pipeline/english/code_line.h"
#include "engine/pipeline/english/english_sentence_ender.h"
#include "engine/pipeline/english/sentence_end_lexicon.h"

namespace mv {

class EnglishSentenceEndFinder : public EnglishSentenceEnder {
public:
    // The lexicon is rebuilt from the list after this many sentences, so
    // that changed dictionaries are seen during a long run.
    static constexpr unsigned kSentencesPerRebuild = 100;

    EnglishSentenceEndFinder();

    void SetDictionaries(const SentenceEndLexiconList& dictionaries) override;
    void SetLineBreakRules(bool on) override { lineBreakRules_ = on; }
    // The common words asked when no dictionary carries that list. Not
    // owned; without either no word counts as common.
    void SetCommonWords(const CommonEnglishWords* words) { commonWords_ = words; }

protected:
    void FindSentenceEnd() override;
    void EmitSentence(std::size_t end) override;
    void NoteSentenceEnd(std::size_t& end) override;
    bool IsSentenceEndAt(std::size_t i, std::size_t& end) override;
    virtual void RebuildDictionaries();

private:
    bool RulesSay(std::size_t i, std::size_t& end);
    bool NewlineRule(std::size_t i, std::size_t& end);
    bool DashRule(std::size_t i, std::size_t& end);
    bool StopMarkRule(std::size_t i, std::size_t& end);
    bool CloserRule(std::size_t i, std::size_t& end);
    bool PeriodRule(std::size_t i, std::size_t& end);
    bool ShortLine(std::size_t i);
    bool LabelLine(std::size_t i, std::size_t& end);
    bool LineStartedFresh();
    // Whether the line that the line break at i ends closes with an address in
    // angle brackets: <https://example.org/>, <someone@example.org>.
    bool LineEndsInAddress(std::size_t i);
    // Whether the line from `first` (up to its line break) is a line of code:
    // indented code, a code fence (```) or a line inside a fenced block.
    bool CodeLineFrom(std::size_t first);
    // Whether the line the line break at i ends is one.
    bool CodeLineBefore(std::size_t i);
    // The text of the line from `first` up to its line break.
    std::u16string LineFrom(std::size_t first);
    // Where the line that ends at the line break before `first` begins; false
    // when it is no longer in the window.
    bool PreviousLineStart(std::size_t first, std::size_t& start) const;
    // The paragraph that the blank line whose second line break is at i ends.
    void NoteParagraphBefore(std::size_t i);
    bool ContinuesAfter(std::size_t end);

    // Word-list queries, with the defaults of a missing list.
    bool MayBeginSentence(std::u16string_view text) const;
    bool CannotEndSentence(std::u16string_view text) const;
    bool CannotBeginAndEndSentence(std::u16string_view text) const;
    bool CanUseUpPeriod(std::u16string_view text) const;
    bool IsSingleWordWithPeriods(std::u16string_view text) const;
    bool IsLowerCaseWord(std::u16string_view text) const;

    // Tests on window positions.
    std::u16string_view Text(std::size_t x);
    bool HasText(std::size_t x);
    bool StartsLower(std::size_t x);
    bool StartsUpper(std::size_t x);
    bool StartsWithDigit(std::size_t x);
    bool DoubleSpaceAfter(std::size_t x);
    bool CommonWordAt(std::size_t x);
    bool InitialsBefore(std::size_t i);
    bool PunctuationLike(std::size_t x);
    bool IsOpener(std::size_t x) const;
    bool WordPlusPeriodUsable(std::size_t x);
    bool MayBeginAt(std::size_t x);
    bool CannotEndAt(std::size_t x);
    bool FollowerAllowsEnd(std::size_t i);
    bool IdiomAt(std::size_t i);

    SentenceEndLexiconList dictionaries_;
    std::unique_ptr<SentenceEndLexicon> lexicon_;
    const CommonEnglishWords* commonWords_ = nullptr;
    bool lineBreakRules_ = true;
    unsigned sentencesSinceBuild_ = 0;
    // A line is looked at more than once; whether it was code is kept by the
    // serial of its first token while that token is in the window, so that a
    // fence opens and closes only once.
    std::map<std::uint32_t, bool> codeLines_;
    // The mark of the open code fence, 0 outside one.
    char16_t fenceMark_ = 0;
    // The last paragraph before a blank line, for the indented block after it.
    IndentedBlockContext paragraph_;
    // Whether the last line looked at was code (lines are looked at in order).
    bool lastLineWasCode_ = false;
};

// Whether a sentence's tokens end in final punctuation: after trailing
// ends and blanks, a line break, "." "?" "!", or a closing quote or bracket
// right after one of those three.
bool EndsWithFinalPunctuation(const std::vector<Token>& tokens);

}  // namespace mv
