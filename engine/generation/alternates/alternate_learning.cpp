/*
 * Tests further occurrences of a word against an AlternateWordSet and writes learning steps and
 * on/off states to dictionaries. Every write goes through SourceDictionaryPair first, because the
 * pair a client holds may come from a stack of dictionaries while the weight belongs to the one
 * that supplied the entry. If no source pair or learning interface is found, the request ends
 * without effect.
 */
#include "engine/generation/alternates/alternate_learning.h"

#include "engine/base/narrow_string_utils.h"
#include "engine/generation/alternates/target_word_analysis.h"
#include "engine/memory/simple_file_lock.h"

namespace mv {

namespace {

constexpr float kLearningStep = 0.0025f;

bool IsUpper(unsigned char c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(unsigned char c) { return c >= 'a' && c <= 'z'; }

// Fails only for a capital against a small letter.
bool FirstLetterCaseAgrees(std::string_view a, std::string_view b) {
    // An empty word counts as 0, which is neither capital nor small, so it agrees with anything;
    // so do digits and bytes outside ASCII.
    const unsigned char x = a.empty() ? 0 : static_cast<unsigned char>(a[0]);
    const unsigned char y = b.empty() ? 0 : static_cast<unsigned char>(b[0]);
    return !((IsUpper(x) && IsLower(y)) || (IsLower(x) && IsUpper(y)));
}

bool SamePair(const EntryPairHandles& a, const EntryPairHandles& b) {
    return a.finePOS.Entry().IsSameEntry(b.finePOS.Entry()) && a.finePOS.Id() == b.finePOS.Id() &&
           a.paraphrase.Entry().IsSameEntry(b.paraphrase.Entry()) && a.paraphrase.Id() == b.paraphrase.Id();
}

}  // namespace

// Each step covers a fixed share of the distance to 1, so steps shrink as the weight grows: 0
// becomes 0.0025 and then 0.00499375. The cap matters for a weight above 1, such as 1.5, which the
// formula alone would take to 1.49875.
float IncrementLearningWeight(float weight) {
    const float next = weight + (1.0f - weight) * kLearningStep;
    return next > 1.0f ? 1.0f : next;
}

bool SameGrossClassAsSentence(const AltWordInfo& info, bool matchAnyTranslation, const AlternateWordSet& set) {
    return matchAnyTranslation || GrossClassOfConjugationCode(info.trgPOS & 0xFF) == set.sentenceGrossClass;
}

// The source word must equal one of the set's forms, ignoring ASCII case, after the same
// white-space collapsing that the set applied to its own word. The set must hold at least one
// source form, since the first is read unconditionally when case matters.
bool CheckWordMatchesSet(std::string sourceWord, std::string_view targetWord, const AltWordInfo& info,
                         bool matchAnyTranslation, bool matchCaseExactly, AlternateWordSet& set) {
    sourceWord = CollapseWhiteSpaceNarrow(sourceWord);
    if (matchCaseExactly && !FirstLetterCaseAgrees(sourceWord, set.sourceForms.front())) return false;
    bool known = false;
    for (const auto& form : set.sourceForms)
        if (AsciiEqualNoCase(sourceWord, form)) known = true;
    if (!known) return false;
    // A target word analysed before, with the same part of speech and dictionary length, is
    // accepted without a second analysis.
    for (const auto& word : set.knownTargetWords)
        if (word.trgPOS == info.trgPOS && word.dictWordLen == info.dictWordLen && word.targetText == targetWord)
            return true;
    const TargetWordAnalysis analysis =
        AnalyseTargetWord(targetWord, info.trgPOS, info.dictWordLen, GrossClassOfConjugationCode(info.trgPOS & 0xFF));
    // Comparing base forms lets a differently inflected occurrence of the sentence's translation
    // match.
    if (!matchAnyTranslation && analysis.baseForm != set.sentenceBaseForm) return false;
    set.knownTargetWords.push_back(
        {std::string(targetWord), analysis.trailingText, analysis.endingIndex, info.trgPOS, info.dictWordLen});
    return true;
}

void AddLearningStep(Dictionary_EX::LearningInterface& learning, const FinePOS_EX& finePOS,
                     const Paraphrase_EX& paraphrase) {
    // Starting at 0 means that a GetWeight which leaves its argument alone leads to a first weight
    // of 0.0025.
    float weight = 0.0f;
    learning.GetWeight(finePOS, paraphrase, weight);
    learning.SetWeight(finePOS, paraphrase, IncrementLearningWeight(weight));
}

void LearnAlternateChoice(const AlternateWordSet& set, std::unique_ptr<EntryPairHandles> pair) {
    if (!pair) return;
    const std::optional<EntryPairHandles> source = SourceDictionaryPair(*pair, set);
    // The source pair is a separate value, so the caller's handles can be released before the
    // learning data are opened.
    pair.reset();
    if (!source) return;
    auto* learning = DictionaryOfPair(*source).GetLearningInterface(true);
    if (!learning) return;
    try {
        AddLearningStep(*learning, source->finePOS, source->paraphrase);
    } catch (const LockAttemptFailed&) {
        // Another process holds the learning data; this step is lost.
    }
}

// Disabling overwrites the weight with -1 and keeps no copy, so enabling resets the weight and
// does not bring back what was learnt. Unlike LearnAlternateChoice, a LockAttemptFailed is not
// caught here and reaches the caller.
void SetPairEnabled(const AlternateWordSet& set, const EntryPairHandles& pair, bool enabled) {
    const std::optional<EntryPairHandles> source = SourceDictionaryPair(pair, set);
    if (!source) return;
    auto* learning = DictionaryOfPair(*source).GetLearningInterface(true);
    if (!learning) return;
    if (enabled) learning->ResetWeight(source->finePOS, source->paraphrase);
    else learning->SetWeight(source->finePOS, source->paraphrase, -1.0f);
}

// The given pair is switched even if no candidate matches it. The first candidate with the same
// entries and ids then supplies the merged pairs, which would otherwise keep their old state.
void SetAlternateEnabled(const AlternateWordSet& set, std::unique_ptr<EntryPairHandles> pair, bool enabled) {
    if (!pair) return;
    SetPairEnabled(set, *pair, enabled);
    for (const auto& candidate : set.candidates) {
        if (!candidate.pair || !SamePair(*candidate.pair, *pair)) continue;
        for (const auto& merged : candidate.merged) SetPairEnabled(set, merged, enabled);
        break;
    }
}

}  // namespace mv
