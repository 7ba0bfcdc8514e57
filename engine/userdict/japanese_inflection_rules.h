#pragma once
// Which inflection rule fits a Japanese translation entered by a user, the
// candidate forms to offer when its conjugation is ambiguous, and the
// romanised form and conjugation class of the chosen candidate. Words are
// Shift-JIS.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace mv {

struct JapaneseInflectionForm {
    // Replaced by `appended` to make the candidate (only in rules of several
    // forms).
    const char* cut;
    const char* appended;
    // The part of the word that is not stem.
    const char* stemCut;
    // Written after the braced stem ("-", "r-", "k-", ...).
    const char* shownEnding;
    // 1-63, a conjugation class.
    std::int16_t inflectionClass;
};

struct JapaneseInflectionRule {
    int kind;
    // Romanised; empty matches every word.
    const char* ending;
    // The ending must begin where a kana's romanisation begins.
    bool boundary;
    const JapaneseInflectionForm* forms;
    int formCount;
};

extern const JapaneseInflectionRule kJapaneseInflectionRules[];
extern const int kJapaneseInflectionRuleCount;

inline constexpr int kNoJapaneseInflectionRule = 301;

// What the user must choose: nothing, the base form (kind 0) or the past
// form (kind 3).
enum JapaneseInflectionQuestion { kNoQuestion = 0, kChooseBaseForm = 1, kChoosePastForm = 2 };

// Candidate texts in form order; unused ones empty.
using JapaneseInflectionCandidates = std::array<std::string, 4>;

// 0 with question and candidates set, or kNoJapaneseInflectionRule with
// both untouched.
int FindJapaneseConjugationRule(int& question, JapaneseInflectionCandidates& forms,
                                const JapaneseInflectionForm*& formList, int& formCount, int kind,
                                std::string_view word);
int GetJapaneseInflectionForms(int& question, JapaneseInflectionCandidates& forms, int kind, std::string_view word);
bool HasJapaneseInflectionRule(int& question, int kind, std::string_view word);
bool HasJapaneseInflectionRule(int kind, std::string_view word);
// True when no choice is asked and chosen is empty, or chosen is one of the
// candidates; false when no rule fits.
bool IsValidInflectionChoice(int kind, std::string_view word, std::string_view chosen);
// romanised = "{" stem "}" shown ending of the chosen form (the first form
// when no choice is asked or chosen matches none).
int MatchJapaneseInflectionForm(std::string& romanised, int& inflectionClass, int kind, std::string_view word,
                                std::string_view chosen);

}  // namespace mv
