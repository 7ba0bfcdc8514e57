/*
 * Builds the set of alternative translations for one word of a sentence and reports them through a
 * callback. Dictionary readings become candidates, which are merged, filtered by particle,
 * stripped of duplicates and sorted; the sentence's own translation is reported ahead of the rest.
 * Candidates with an empty translation are passed over when reporting. The set keeps its
 * dictionary, because SourceDictionaryPair later needs it to trace a pair back to the dictionary
 * that supplied it.
 */
#include "engine/generation/alternates/alternate_word_set.h"

#include <map>
#include <new>

#include "engine/analysis/alphanumeric_width.h"
#include "engine/analysis/pos_classes.h"
#include "engine/base/narrow_string_utils.h"
#include "engine/base/string_conversions.h"
#include "engine/dictionary/dictionary_exceptions.h"
#include "engine/dictionary/generic_entry_template.h"
#include "engine/dictionary/grammar_categories.h"
#include "engine/dictionary/japanese_categories.h"
#include "engine/dictionary/japanese_conjugation.h"
#include "engine/dictionary/japanese_inflection.h"
#include "engine/generation/alternates/candidate_order.h"
#include "engine/generation/alternates/target_word_analysis.h"
#include "engine/userdict/ud_pos_templates.h"

namespace mv {

namespace {

constexpr int kConjugationCodeOther = 2;
constexpr int kTemplateValueNone = 5;

// The verb subtype of the first user-entry template row whose template has
// that part of speech.
std::int32_t TemplateValueOf(int posCode) {
    // The table is built once, on the first call. emplace leaves an existing key alone, which is
    // what makes the first row win.
    static const std::map<int, std::int32_t> subtypes = [] {
        std::map<int, std::int32_t> found;
        for (int i = 0; i < kUDPOSTemplateRowCount; ++i) {
            int code = 0;
            if (LookUpGenericEntryTemplate(&code, nullptr, nullptr, nullptr, kUDPOSTemplateRows[i].templateName))
                found.emplace(code, kUDPOSTemplateRows[i].key.verbSubtype);
        }
        return found;
    }();
    const auto it = subtypes.find(posCode);
    return it == subtypes.end() ? kTemplateValueNone : it->second;
}

// The tests run in order of precedence, the third character before the second: X1G gives 4, X1A
// gives 3, X5AD gives 2 and X2AD gives 1. Codes shorter than three characters give 0.
std::int32_t VerbForm(const char* code) {
    const std::string_view c(code);
    if (c.size() < 3) return 0;
    if (c[2] == 'I') return 0;
    if (c[2] == 'G') return 4;
    if (c[1] == '1') return 3;
    if (c.size() > 3 && c[3] == 'D' && c[1] != '2') return 2;
    return 1;
}

std::uint16_t GrossPOS16(int posCode) { return static_cast<std::uint16_t>(GrossPOSOfCode(posCode)); }

std::int32_t PriorityClassOf(const FinePOS_EX& finePOS) {
    switch (finePOS.Priority()) {
        case 2: return 1;
        case 5: return 2;
        default: return 0;
    }
}

// The 1-based place of the category's name among the conjugation classes.
std::int32_t ConjugationClassIndexOf(int category) {
    const char* name = JapaneseCategoryName(category);
    // Places count from 1, so 0 is free to mean a category without a name.
    return name ? JapaneseConjugationClassIndex(std::string(":") + name) : 0;
}

// A small first letter marks a grammar code that spells out a particle.
bool IsParticleCode(const char* code) { return code[0] >= 'a' && code[0] <= 'z'; }

// Makes one candidate per usable translation of a reading; the particles, source form and priority
// class are worked out once and shared by them. Hidden readings give none.
void CollectCandidates(AlternateWordSet& set, const FinePOS_EX& finePOS) {
    const int posCode = finePOS.POSCode();
    const bool sameGross = GrossPOS16(posCode) == set.requestGrossPOS;
    if (FinePOSSkipFlag(finePOS)) return;
    const std::string key = finePOS.Entry().KeyText();
    const std::int32_t priorityClass = PriorityClassOf(finePOS);

    GrammarCodeFields codes{};
    finePOS.GrammarCodes(codes);
    std::string sourceText;
    std::uint16_t particleStart = 0;
    // Slot 0 holds the word's own code, so particles are looked for from slot 1.
    for (int i = 1; i < kGrammarCodeCount; ++i) {
        if (codes[i][0] == '\0' || !IsParticleCode(codes[i])) continue;
        // The key is copied in with the first particle only, so sourceText stays empty for a word
        // without particles. Key "look" with codes "up" and "forward_to" gives "look up forward
        // to" and particleStart 5, just past the space.
        if (sourceText.empty()) {
            sourceText = key;
            particleStart = static_cast<std::uint16_t>(key.size() + 1);
        }
        std::string particle(codes[i]);
        for (char& c : particle)
            if (c == '_') c = ' ';
        sourceText += ' ';
        sourceText += particle;
    }
    const SourceWordForm form = SourceWordFormOf(finePOS);

    for (auto it = finePOS.Paraphrases(); !it.AtEnd(); it.Next()) {
        const Paraphrase_EX paraphrase = it.Current();
        // A stored translation made up of nothing but morphology markers has no text to show.
        if (StripJapaneseMorphologyMarkers(paraphrase.StoredTranslation()).empty()) continue;
        const int category = paraphrase.ConjugationClass();
        std::string translation = paraphrase.Translation();
        if (translation.empty()) continue;
        const EntryPairHandles pair(finePOS, paraphrase);
        std::int32_t enabled = 1;
        // Asked with the source pair, the one that enabling switches.
        if (const auto source = SourceDictionaryPair(pair, set)) {
            if (auto* learning = DictionaryOfPair(*source).GetLearningInterface(true))
                if (learning->IsDisabled(source->finePOS, source->paraphrase)) enabled = 0;
        }
        if (!sameGross) continue;
        AlternateCandidate candidate;
        candidate.posCode = posCode;
        // The width change affects only the displayed text; the pair still refers to the
        // dictionary's own translation.
        candidate.translation = ApplyDigitWidth(set, translation);
        candidate.sourceText = sourceText;
        candidate.particleStart = particleStart;
        candidate.conjugationClassIndex = ConjugationClassIndexOf(category);
        candidate.form = form;
        candidate.pair = std::make_unique<EntryPairHandles>(pair);
        candidate.priorityClass = priorityClass;
        candidate.japaneseGrossClass = static_cast<std::uint16_t>(GrossClassOfJapaneseCategory(category));
        candidate.enabled = enabled;
        set.candidates.push_back(std::move(candidate));
    }
}

void Report(const AlternateCandidate& candidate, const AlternateReport& report) {
    ReportedAlternate alternate;
    alternate.dictionaryNumber = DictionaryOfPair(*candidate.pair).DictionaryNumber();
    alternate.isUserDictionary = IsUserDictionaryNumber(alternate.dictionaryNumber);
    alternate.translation = candidate.translation;
    alternate.sourceText = candidate.sourceText;
    alternate.conjugationClassIndex = candidate.conjugationClassIndex;
    alternate.form = candidate.form;
    alternate.priorityClass = candidate.priorityClass;
    alternate.enabled = candidate.enabled;
    // The client gets its own copy of the handles, so the candidate keeps its pair for later
    // enabling and learning.
    alternate.pair = std::make_unique<EntryPairHandles>(*candidate.pair);
    // An empty callback is allowed; the set is then built without reporting.
    if (report) report(std::move(alternate));
}

}  // namespace

// The view points into this candidate's sourceText and lasts only as long as that string is
// unchanged. The check matters because substr throws for a start beyond the end.
std::string_view AlternateCandidate::ParticleText() const {
    if (particleStart > sourceText.size()) return {};
    return std::string_view(sourceText).substr(particleStart);
}

std::string AlternateCandidate::SourceTextOrKey() const {
    return sourceText.empty() ? pair->finePOS.Entry().KeyText() : sourceText;
}

// Dictionary attributes under the names the alternates use for them: a
// skipped reading is a hidden form, a secondary reading or translation is
// one kept for its subject domains, ranks are the stored weights and a
// translation's identity across a stack is its translation key.
bool FinePOSSkipFlag(const FinePOS_EX& finePOS) { return finePOS.IsHiddenForm(); }
bool FinePOSSecondaryFlag(const FinePOS_EX& finePOS) { return finePOS.FinePOSDomainOnly(); }
bool ParaphraseSecondaryFlag(const Paraphrase_EX& paraphrase) { return paraphrase.ParaphraseDomainOnly(); }
std::int16_t FinePOSRankCode(const FinePOS_EX& finePOS) { return finePOS.FinePOSWeight(); }
std::int16_t ParaphraseRankCode(const Paraphrase_EX& paraphrase) { return paraphrase.ParaphraseWeight(); }
std::int32_t ParaphraseIdentityKey(const Paraphrase_EX& paraphrase) { return paraphrase.TranslationKey(); }

Dictionary_EX DictionaryOfPair(const EntryPairHandles& pair) { return pair.finePOS.Entry().GetDictionary(); }

// Sets only the fields that matter for the gross part of speech and leaves the others at their
// defaults. The code fields start zeroed, so an unfilled slot reads as an empty string.
SourceWordForm SourceWordFormOf(const FinePOS_EX& finePOS) {
    const int posCode = finePOS.POSCode();
    GrammarCodeFields codes{};
    finePOS.GrammarCodes(codes);
    SourceWordForm form;
    switch (GrossPOSOfCode(posCode)) {
        case kGrossNoun:
            form.kind = 3;
            form.form = codes[0][0] == 'P' ? 1 : 0;
            break;
        case kGrossVerb:
            form.kind = 4;
            form.form = VerbForm(codes[0]);
            form.templateValue = TemplateValueOf(posCode);
            break;
        case kGrossAdjective:
            form.kind = 1;
            form.adjectiveMark = 1;
            break;
        case kGrossPrepositionalPhrase: form.kind = 7; break;
        case kGrossAdverb: form.kind = 2; break;
        case kGrossPreposition: {
            const std::string_view code(codes[1]);
            form.kind = 6;
            // The code is taken from slot 1 here, unlike nouns and verbs. A '1' at index 3 decides
            // for type 1 even if index 4 holds one too.
            if (code.size() > 3 && code[3] == '1') form.prepositionType = 1;
            else if (code.size() > 4 && code[4] == '1') form.prepositionType = 2;
            break;
        }
        case kGrossConjunction: form.kind = 5; break;
        default: break;
    }
    return form;
}

// The conversion needs wide text, but if nothing changed the input is returned as it was and not
// sent through a second conversion.
std::string ApplyDigitWidth(const AlternateWordSet& set, const std::string& text) {
    if (set.digitWidthMode != kDigitWidthHalf && set.digitWidthMode != kDigitWidthFull) return text;
    std::u16string wide = MultiByteToWideString(text.c_str());
    const bool changed =
        set.digitWidthMode == kDigitWidthHalf ? ToHalfWidthAlphanumerics(wide) : ToFullWidthAlphanumerics(wide);
    return changed ? WideToMultiByteString(wide.c_str()) : text;
}

// Finds the pair in the dictionary that supplied the entry. If that is the same entry the pair is
// returned as it is; otherwise the readings of the source entry are searched for the same
// translation key, and the first match wins. An empty result means there is no pair whose learning
// data could be used.
std::optional<EntryPairHandles> SourceDictionaryPair(const EntryPairHandles& pair, const AlternateWordSet& set) {
    const Entry_EX entry = pair.finePOS.Entry();
    std::optional<Entry_EX> source;
    try {
        source = set.dictionary.FindSourceEntry(entry);
    } catch (const NotSupportedOnDictionary<Dictionary_EX>&) {
        // An entry the stack never delivered while it was tracking.
        return std::nullopt;
    }
    if (source->IsSameEntry(entry)) return pair;
    const std::int32_t identity = ParaphraseIdentityKey(pair.paraphrase);
    for (auto fp = source->FinePOSes(); !fp.AtEnd(); fp.Next())
        for (auto pp = fp.Current().Paraphrases(); !pp.AtEnd(); pp.Next())
            if (ParaphraseIdentityKey(pp.Current()) == identity) return EntryPairHandles(fp.Current(), pp.Current());
    return std::nullopt;
}

std::unique_ptr<AlternateWordSet> NewAlternateWordSet(std::string sourceWord, std::string_view targetWord,
                                                      const AltWordInfo& info, const AlternateWordSettings& settings,
                                                      const AlternateReport& report) {
    Dictionary_EX dictionary = Dictionary_EX::MakeRewritingComposite(settings.dictionaries);
    std::unique_ptr<AlternateWordSet> set(new (std::nothrow) AlternateWordSet(dictionary));
    if (!set) return nullptr;
    // The width mode has to be set before candidates are collected, because ApplyDigitWidth reads
    // it for each translation.
    switch (settings.digitTranslation) {
        case 0: set->digitWidthMode = kDigitWidthFull; break;
        case 1: set->digitWidthMode = kDigitWidthHalf; break;
        default: set->digitWidthMode = kDigitWidthNone; break;
    }
    sourceWord = CollapseWhiteSpaceNarrow(sourceWord);
    // The sentence's own word must be the first source form, as CheckWordMatchesSet compares
    // capitals with that one.
    set->sourceForms.push_back(sourceWord);

    const int code = info.trgPOS & 0xFF;
    set->sentenceGrossClass = GrossClassOfConjugationCode(code);
    // The conjugation code is the low byte of trgPOS. A code of 0 leaves the request without a
    // class, while sentenceGrossClass keeps whatever the lookup gives.
    set->requestGrossClass = code == 0 ? kNoGrossClass : set->sentenceGrossClass;
    const int posCode = GrammarCategoryToPOSCode(static_cast<int>(info.srcPOS));
    set->requestGrossPOS = posCode == 0 ? kNoGrossClass : GrossPOS16(posCode);

    TargetWordAnalysis sentence = AnalyseTargetWord(targetWord, info.trgPOS, info.dictWordLen, set->requestGrossClass);
    set->sentenceBaseForm = sentence.baseForm;
    set->sentenceTrailingText = sentence.trailingText;
    set->sentenceEndingIndex = sentence.endingIndex;
    // Entering the sentence's own target word lets a repeat of it match later without another
    // analysis.
    set->knownTargetWords.push_back(
        {std::string(targetWord), sentence.trailingText, sentence.endingIndex, info.trgPOS, info.dictWordLen});

    if (code != kConjugationCodeOther) {
        // Tracking must be on before the lookup, since CollectCandidates asks for the source of
        // every pair and entries delivered without tracking cannot be traced.
        set->dictionary.SetEntrySourceTracking(true);
        for (auto entry = set->dictionary.Lookup(sourceWord); !entry.AtEnd(); entry.Next())
            for (auto fp = entry.Current().FinePOSes(); !fp.AtEnd(); fp.Next()) CollectCandidates(*set, fp.Current());
    }

    MergeDuplicateCandidates(*set);
    // This is an index into candidates, negative if there is none. It is taken after merging and
    // used before sorting, because reordering the candidates would make it point elsewhere.
    const std::int16_t sentenceCandidate = FindSentenceCandidate(*set, info.srcPOS);
    const ParticleGroups groups = BuildParticleGroups(*set, sentenceCandidate);
    CollectSourceForms(*set, groups);
    FilterByParticles(*set, groups);
    RemoveSameDictionaryDuplicates(*set, groups, sourceWord);
    if (sentenceCandidate >= 0) {
        AlternateCandidate& own = set->candidates[static_cast<std::size_t>(sentenceCandidate)];
        if (!own.translation.empty()) Report(own, report);
        // Emptying the text after the report stops the loop below from reporting it again, while
        // the candidate and its pair stay in the set.
        own.translation.clear();
    }
    SortCandidates(*set, groups);
    for (const auto& candidate : set->candidates)
        if (!candidate.translation.empty()) Report(candidate, report);
    return set;
}

// For callers that hold the set as a raw pointer: it must have been released from its unique_ptr
// first. Null is accepted.
void DeleteAlternateWordSet(AlternateWordSet* set) { delete set; }

}  // namespace mv
