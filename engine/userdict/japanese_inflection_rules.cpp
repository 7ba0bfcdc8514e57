/*
 * Matches a Shift-JIS word against the inflection rule table and builds from the fitting rule
 * either the candidate forms to offer or the braced stem with its ending. Every public function
 * gets its rule through FindJapaneseConjugationRule, which asks a mutex-guarded cache of the last
 * look-up before the table is scanned. The rule then supplies the cuts and endings, while the stem
 * text comes from the caller's word.
 */
#include "engine/userdict/japanese_inflection_rules.h"

#include <mutex>

#include "engine/dictionary/sjis_compare.h"
#include "engine/generation/text/kana_romaji.h"
#include "engine/generation/text/sjis_text.h"

namespace mv {

namespace {

bool EndsWithSjis(const std::string& text, const char* suffix) {
    return *suffix == '\0' || FindSuffixSJIS(text.c_str(), suffix) != nullptr;
}

// The first rule that fits wins, so the order of the table decides between overlapping endings. A
// word with an invalid Shift-JIS character gets no rule.
const JapaneseInflectionRule* SearchRule(int kind, const std::string& word) {
    if (FindInvalidSjisChar(word) != word.size()) return nullptr;
    const RomajiWithMap romaji = KanaToRomaji(word);
    for (int i = 0; i < kJapaneseInflectionRuleCount; ++i) {
        const JapaneseInflectionRule& rule = kJapaneseInflectionRules[i];
        if (rule.kind != kind) continue;
        if (*rule.ending != '\0') {
            const char* start = FindSuffixSJIS(romaji.romaji.c_str(), rule.ending);
            if (!start) continue;
            const std::size_t at = static_cast<std::size_t>(start - romaji.romaji.c_str());
            // With boundary set, the ending "u" does not fit the romanised "ku", because it would
            // start inside one kana. An ending that covers the whole text starts at 0 and needs no
            // test.
            if (rule.boundary && at != 0 && (at >= romaji.positions.size() || romaji.positions[at] == 0)) continue;
        }
        // The word must end with both cuts of every form, not just the romanised ending:
        // WithoutSuffix subtracts the length of a cut unchecked, and a longer cut would wrap
        // around.
        bool fits = true;
        for (int f = 0; f < rule.formCount && fits; ++f)
            fits = EndsWithSjis(word, rule.forms[f].cut) && EndsWithSjis(word, rule.forms[f].stemCut);
        if (fits) return &rule;
    }
    return nullptr;
}

// The last look-up: words come in runs of the same word while a user edits.
struct RuleCache {
    std::mutex lock;
    bool filled = false;
    int kind = 0;
    std::string word;
    const JapaneseInflectionRule* rule = nullptr;
};

RuleCache& Cache() {
    static RuleCache cache;
    return cache;
}

// A miss is remembered too, as a null rule, which is why filled is a separate flag. The returned
// pointer leads into the constant table, so it stays good after the lock is released and the entry
// is replaced.
const JapaneseInflectionRule* CachedRule(int kind, std::string_view word) {
    RuleCache& cache = Cache();
    std::lock_guard<std::mutex> hold(cache.lock);
    if (cache.filled && cache.kind == kind && cache.word == word) return cache.rule;
    std::string copy(word);
    const JapaneseInflectionRule* rule = SearchRule(kind, copy);
    cache.filled = true;
    cache.kind = kind;
    cache.word = std::move(copy);
    cache.rule = rule;
    return rule;
}

std::string WithoutSuffix(std::string_view word, const char* suffix) {
    return std::string(word.substr(0, word.size() - std::char_traits<char>::length(suffix)));
}

}  // namespace

int FindJapaneseConjugationRule(int& question, JapaneseInflectionCandidates& forms,
                                const JapaneseInflectionForm*& formList, int& formCount, int kind,
                                std::string_view word) {
    const JapaneseInflectionRule* rule = CachedRule(kind, word);
    if (!rule) return kNoJapaneseInflectionRule;
    formList = rule->forms;
    formCount = rule->formCount;
    for (auto& form : forms) form.clear();
    if (rule->formCount == 1) {
        question = kNoQuestion;
        return 0;
    }
    question = kind == 0 ? kChooseBaseForm : kind == 3 ? kChoosePastForm : kNoQuestion;
    // For "abcd", cut "cd" and appended "x" give the candidate "abx". A rule may have at most four
    // forms, the size of the candidate array.
    for (int i = 0; i < rule->formCount; ++i)
        forms[i] = WithoutSuffix(word, rule->forms[i].cut) + rule->forms[i].appended;
    return 0;
}

int GetJapaneseInflectionForms(int& question, JapaneseInflectionCandidates& forms, int kind, std::string_view word) {
    const JapaneseInflectionForm* formList = nullptr;
    int formCount = 0;
    return FindJapaneseConjugationRule(question, forms, formList, formCount, kind, word);
}

bool HasJapaneseInflectionRule(int& question, int kind, std::string_view word) {
    JapaneseInflectionCandidates forms;
    return GetJapaneseInflectionForms(question, forms, kind, word) == 0;
}

bool HasJapaneseInflectionRule(int kind, std::string_view word) {
    int question = kNoQuestion;
    return HasJapaneseInflectionRule(question, kind, word);
}

bool IsValidInflectionChoice(int kind, std::string_view word, std::string_view chosen) {
    int question = kNoQuestion;
    JapaneseInflectionCandidates forms;
    if (GetJapaneseInflectionForms(question, forms, kind, word) != 0) return false;
    // A rule of several forms whose kind is neither 0 nor 3 fills the candidates but asks nothing,
    // so only an empty choice passes here.
    if (question == kNoQuestion) return chosen.empty();
    for (const std::string& form : forms)
        if (!form.empty() && form == chosen) return true;
    return false;
}

int MatchJapaneseInflectionForm(std::string& romanised, int& inflectionClass, int kind, std::string_view word,
                                std::string_view chosen) {
    int question = kNoQuestion;
    JapaneseInflectionCandidates forms;
    const JapaneseInflectionForm* formList = nullptr;
    int formCount = 0;
    int result = FindJapaneseConjugationRule(question, forms, formList, formCount, kind, word);
    if (result != 0) return result;
    // An unmatched choice silently falls back to the first form; callers that must refuse it ask
    // IsValidInflectionChoice first.
    int selected = 0;
    if (question != kNoQuestion) {
        for (int i = 0; i < formCount && !forms[i].empty(); ++i) {
            if (forms[i] == chosen) {
                selected = i;
                break;
            }
        }
    }
    const JapaneseInflectionForm& form = formList[selected];
    // For "abcd" with stemCut "cd" and shownEnding "r-" this gives "{ab}r-".
    romanised = "{" + WithoutSuffix(word, form.stemCut) + "}" + form.shownEnding;
    inflectionClass = form.inflectionClass;
    return 0;
}

}  // namespace mv
