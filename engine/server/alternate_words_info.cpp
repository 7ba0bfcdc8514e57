/*
 * Builds the alternates for a translated word and serves them to COM clients by index.
 * Construction reads the preferences, builds the alternate set and gathers each reported alternate
 * through a callback into a shared, locked collection, which is then copied into the object. Later
 * calls use that copy together with the set to inflect a choice, rewrite a sentence around it,
 * learn it or switch it on or off. Internal helpers report failure by throwing, so methods that
 * use them run their work inside an entry-point wrapper.
 */
#include "engine/server/alternate_words_info.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "engine/analysis/pos_names.h"
#include "engine/generation/alternates/alternate_learning.h"
#include "engine/generation/alternates/chosen_inflection.h"
#include "engine/generation/alternates/object_particle.h"
#include "engine/pipeline/client/dictionary_list.h"
#include "engine/pipeline/client/word_entry_arrays.h"
#include "engine/server/com_entry_point.h"
#include "engine/server/decore_prefs_access.h"
#include "engine/server/dictionary_list_prefs.h"
#include "engine/server/prefs_interface_wrapper.h"
#include "engine/translator/eto_j_translator.h"
#include "platform/com/bstr.h"
#include "platform/win32/codepage.h"

namespace mv {

namespace {

// The alternates of the set being built; empty between builds.
std::mutex collectionLock;
// Shared because the callback is a plain function with no context argument. It may be touched only
// while a CollectionScope is alive.
std::vector<AlternateWord> collectedAlternates;

// Empties the collection however the build ends.
class CollectionScope {
public:
    // guard_ is initialised before the body runs, so the clear is already under the lock. The
    // mutex is not recursive: a build started from within a build on the same thread would
    // deadlock.
    CollectionScope() : guard_(collectionLock) { collectedAlternates.clear(); }
    // The body runs before guard_ is destroyed, so the collection is emptied before another build
    // can get the lock.
    ~CollectionScope() { collectedAlternates.clear(); }
    CollectionScope(const CollectionScope&) = delete;
    CollectionScope& operator=(const CollectionScope&) = delete;

private:
    std::lock_guard<std::mutex> guard_;
};

void CollectAlternateWord(ReportedAlternate&& reported) {
    AlternateWordFields fields;
    fields.sourceText = WideSentenceText(reported.sourceText);
    fields.targetText = WideSentenceText(reported.translation);
    fields.sourcePOS = PackSourcePOS(reported.form);
    fields.targetPOS = static_cast<std::uint32_t>(reported.conjugationClassIndex);
    fields.dictionaryWordLength = 0;
    fields.dictionaryNumber = reported.dictionaryNumber;
    // Only the exact value 1 counts as enabled; other non-zero values do not.
    fields.enabled = reported.enabled == 1;
    // Ownership of the pair passes to the new AlternateWord, whose destructor deletes it.
    collectedAlternates.emplace_back(fields, reported.pair.release());
}

// The length is passed explicitly, so the text needs no terminator and embedded NULs are kept.
// Empty text gives an allocated empty string, not null.
HRESULT NewBstr(std::u16string_view text, BSTR* out) {
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

// Throws an HRESULT rather than returning one, so it must be called where an entry-point wrapper
// can catch it.
EntryPairHandles CopyOfPair(const AlternateWord& alternate) {
    // Every alternate the set reports carries its pair.
    if (!alternate.EntryPair()) throw E_UNEXPECTED;
    return *alternate.EntryPair();
}

}  // namespace

AltWordInfo AlternateWordRequest(std::uint32_t srcPOS, std::uint32_t trgPOS, std::uint32_t dictWordLen) {
    AltWordInfo info;
    // The target part of speech and the word length are cut to 16 bits, so 65537 would become 1;
    // the source part of speech keeps all 32.
    info.trgPOS = static_cast<std::uint16_t>(trgPOS);
    info.dictWordLen = static_cast<std::uint16_t>(dictWordLen);
    info.srcPOS = srcPOS;
    return info;
}

// Packs five values into one number, from the low end: adjective mark in bits 0-1, preposition
// type in 2-3, template value in 4-7, form in 8-10 and kind from 11 up. Kind 1, form 2, template
// 3, preposition 1 and mark 1 go 10, 163, 653, 2613. Nothing is masked, so a value too wide for
// its field would spill into the one above.
std::uint32_t PackSourcePOS(const SourceWordForm& form) {
    std::uint32_t packed = static_cast<std::uint32_t>(form.kind) << 3 | static_cast<std::uint32_t>(form.form);
    packed = packed << 4 | static_cast<std::uint32_t>(form.templateValue);
    packed = packed << 2 | static_cast<std::uint32_t>(form.prepositionType);
    packed = packed << 2 | static_cast<std::uint32_t>(form.adjectiveMark);
    return packed;
}

AlternateWordSetPtr BuildAlternateWords(IDispatch* preferences, IUnknown* errorInterface,
                                        std::u16string_view sourceWord, std::u16string_view targetWord,
                                        const AltWordInfo& request, bool fillSourceText,
                                        std::vector<AlternateWord>& alternates) {
    DecorePrefsAccess access(preferences, errorInterface, false);
    TranslationSettings settings;
    access.GetTranslationSettings(settings);
    const AlternateWordSettings wordSettings{settings.dictionaries, settings.digits};

    // Taken only after the preferences have been read, so that work does not hold up other builds.
    // It must outlive both the build and the copy below.
    CollectionScope collecting;
    AlternateWordSetPtr set(NewAlternateWordSet(NarrowSentenceText(sourceWord), NarrowSentenceText(targetWord),
                                                request, wordSettings, &CollectAlternateWord)
                                .release());
    if (!set) throw std::bad_alloc();
    if (fillSourceText) {
        for (AlternateWord& alternate : collectedAlternates) {
            // An alternate reported without source text is given the word asked about, so clients
            // never see an empty one unless sourceWord is itself empty.
            if (alternate.sourceText.empty()) alternate.sourceText = sourceWord;
        }
    }
    // Copies rather than moves: each alternate gets its own entry pair, and the collected ones are
    // deleted when the scope ends.
    alternates = collectedAlternates;
    return set;
}

// Reads the dictionary names and list from the preferences on each call, so the answer follows the
// current settings, not those in force when the alternates were built.
std::uint32_t ClientDictionaryNumber(const DecorePrefsAccess& preferences, std::uint32_t engineNumber) {
    std::vector<std::string> names;
    std::vector<std::uint32_t> numbers;
    preferences.GetDictionaryNames(names, numbers);
    const DictionaryList list(names, numbers,
                              DictionaryListPrefs::GetDictionaryListFromPreferences(
                                  PrefsInterfaceWrapper(preferences.Preferences())));
    return list.MapDictionaryNumber(engineNumber);
}

// Orders two names by what follows their leading ASCII letters; the letters themselves are not
// compared. "A1" against "B2" gives -1. Characters are compared one at a time, not as numbers, so
// "N10" also sorts before "N2". A null name, or one made only of letters, has no suffix and makes
// the result 0.
int ComparePOSNameSuffixes(const char* first, const char* second) {
    const auto suffix = [](const char* name) -> const char* {
        if (!name) return nullptr;
        for (; *name; ++name) {
            const char c = *name;
            if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return name;
        }
        return nullptr;
    };
    const char* a = suffix(first);
    const char* b = suffix(second);
    if (!a || !b) return 0;
    for (; *a && *b; ++a, ++b) {
        const auto ca = static_cast<signed char>(*a);
        const auto cb = static_cast<signed char>(*b);
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    // One suffix is a prefix of the other, or they are equal; the shorter sorts first, so "V2"
    // comes before "V21".
    if (*a == *b) return 0;
    return *a ? 1 : -1;
}

// May swap the chosen alternate for another with the same stored translation whose part-of-speech
// name has a lower suffix. If "N3" is chosen and "N1" shares its translation, the index of "N1" is
// returned. An index out of range throws from at().
std::size_t PickChosenAlternate(const std::vector<AlternateWord>& alternates, std::size_t chosen) {
    const EntryPairHandles* chosenPair = alternates.at(chosen).EntryPair();
    if (!chosenPair) return chosen;
    const std::string stored = chosenPair->paraphrase.StoredTranslation();
    const char* chosenName = POSName(chosenPair->finePOS.POSCode());
    std::size_t result = chosen;
    for (std::size_t r = 0; r < alternates.size(); ++r) {
        const EntryPairHandles* pair = alternates[r].EntryPair();
        if (!pair || pair->paraphrase.StoredTranslation() != stored) continue;
        // Each candidate is compared with the chosen name, not with the best so far, so when
        // several sort lower the last of them is returned.
        if (ComparePOSNameSuffixes(POSName(pair->finePOS.POSCode()), chosenName) < 0) result = r;
    }
    return result;
}

// Inflects the picked alternate, which may not be the one at the chosen index, to fit the target
// word and request. The dictionary number comes back as the engine's and is translated to the
// client's before it is returned.
ChosenAlternateText InflectChosenAlternate(IDispatch* preferences, const AlternateWordSet& set,
                                           const std::vector<AlternateWord>& alternates, std::size_t chosen,
                                           std::u16string_view targetWord, const AltWordInfo& request) {
    const std::size_t picked = PickChosenAlternate(alternates, chosen);
    ChosenInflection inflection =
        BuildChosenInflection(NarrowSentenceText(targetWord), request, set,
                              std::make_unique<EntryPairHandles>(CopyOfPair(alternates[picked])));
    ChosenAlternateText result;
    // Without inflected text the result's text stays empty; the other fields are filled all the
    // same.
    if (inflection.text) result.text = WideSentenceText(*inflection.text);
    result.info = inflection.info;
    const DecorePrefsAccess access(preferences, nullptr, false);
    result.clientDictID = ClientDictionaryNumber(access, inflection.info.dictID);
    return result;
}

// Turns two preferences into a number of learning steps: 0 when automatic adjustment is off, 1 for
// weak, 3 for strong, and 2 for any other strength, including a missing one.
int LearningStepsOfPreferences(IDispatch* preferences) {
    const PrefsInterfaceWrapper wrapper(preferences);
    const auto read = [&wrapper](const std::u16string& name) -> std::u16string {
        try {
            return wrapper.GetPreferenceOrEmpty(name);
        } catch (...) {
            // A preference that can't be read counts as empty, so a failed read turns learning off
            // in the first case and gives the middle strength in the second.
            return {};
        }
    };
    const std::string adjust = ToNarrow(read(u"AutomaticallyAdjustLearningValuesBasedOnUserActions"), CP_ACP);
    // atoi gives 0 for empty or non-numeric text, so a value such as "true" switches learning off;
    // "1" or "-1" leaves it on.
    if (std::atoi(adjust.c_str()) == 0) return 0;
    std::string strength = ToNarrow(read(u"LearningStrength"), CP_ACP);
    for (char& c : strength) {
        // Folds ASCII letters only, so "Strong" and "STRONG" match without depending on the
        // locale.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (strength == "weak") return 1;
    if (strength == "strong") return 3;
    return 2;
}

void LearnChosenAlternate(IDispatch* preferences, const AlternateWordSet& set, const AlternateWord& alternate) {
    const int steps = LearningStepsOfPreferences(preferences);
    for (int i = 0; i < steps; ++i) {
        // Each step gives away ownership of a pair, so a fresh copy is made every time round.
        LearnAlternateChoice(set, std::make_unique<EntryPairHandles>(CopyOfPair(alternate)));
    }
}

// ---------------------------------------------------------------- the info object

AlternateWordsInfoObject::AlternateWordsInfoObject(IDispatch* preferences, std::u16string_view sourceWord,
                                                   std::uint32_t srcPOS, std::u16string_view targetWord,
                                                   std::uint32_t trgPOS, std::uint32_t dictWordLen)
    : preferences_(preferences) {
    // The call fills alternates_ as well as returning set_. Both are kept, because later calls
    // take the pair from one and hand it to the other. A failed build throws out of the
    // constructor.
    set_ = BuildAlternateWords(preferences, nullptr, sourceWord, targetWord,
                               AlternateWordRequest(srcPOS, trgPOS, dictWordLen), true, alternates_);
}

HRESULT AlternateWordsInfoObject::QueryInterface(REFIID riid, void** out) {
    using Default = atl::DispatchImpl<IAlternateWordsInfo2>;
    // IDispatch is reached by way of the IAlternateWordsInfo2 implementation, which settles which
    // of the two dispatch implementations answers for it.
    return QueryInterfaceTable<Default, Via<IDispatch, Default>, atl::DispatchImpl<IAlternateWordsInfo>>(this, riid,
                                                                                                       out);
}

const AlternateWord* AlternateWordsInfoObject::At(INT idx) const {
    // Going through unsigned makes one comparison reject negative indexes too: -1 becomes
    // 4294967295, far past the end of the list.
    const auto index = static_cast<std::size_t>(static_cast<unsigned int>(idx));
    return index < alternates_.size() ? &alternates_[index] : nullptr;
}

// Valid indexes for the other methods run from 0 to this count minus one, and the list keeps its
// length for the object's lifetime.
HRESULT AlternateWordsInfoObject::get_count(UINT* count) {
    if (!count) return E_POINTER;
    *count = static_cast<UINT>(alternates_.size());
    return S_OK;
}

HRESULT AlternateWordsInfoObject::GetSrcText(INT idx, BSTR* text) {
    if (!text) return E_POINTER;
    const AlternateWord* alternate = At(idx);
    if (!alternate) return E_INVALIDARG;
    // The caller receives a newly allocated string and has to free it.
    return NewBstr(alternate->sourceText, text);
}

HRESULT AlternateWordsInfoObject::GetTrgText(INT idx, BSTR* text) {
    if (!text) return E_POINTER;
    const AlternateWord* alternate = At(idx);
    if (!alternate) return E_INVALIDARG;
    return NewBstr(alternate->targetText, text);
}

HRESULT AlternateWordsInfoObject::GetSrcPOS(INT idx, UINT* pos) {
    if (!pos) return E_POINTER;
    const AlternateWord* alternate = At(idx);
    if (!alternate) return E_INVALIDARG;
    *pos = alternate->sourcePOS;
    return S_OK;
}

// This is the conjugation class index stored when the alternate was collected.
HRESULT AlternateWordsInfoObject::GetTrgPOS(INT idx, UINT* pos) {
    if (!pos) return E_POINTER;
    const AlternateWord* alternate = At(idx);
    if (!alternate) return E_INVALIDARG;
    *pos = alternate->targetPOS;
    return S_OK;
}

HRESULT AlternateWordsInfoObject::GetDictID(INT idx, UINT* dictID) {
    if (!dictID) return E_POINTER;
    const AlternateWord* alternate = At(idx);
    if (!alternate) return E_INVALIDARG;
    // Looking up the client's number reads the preferences, which may throw, unlike the getters
    // that only copy a stored field.
    return MappingEntryPoint([&]() -> HRESULT {
        const DecorePrefsAccess access(preferences_.Get(), nullptr, false);
        *dictID = ClientDictionaryNumber(access, alternate->dictionaryNumber);
        return S_OK;
    });
}

// Alternates gathered by the build callback carry 0 here; a worked-out length comes from the
// inflection calls instead.
HRESULT AlternateWordsInfoObject::GetDictWordLen(INT idx, UINT* dictWordLen) {
    if (!dictWordLen) return E_POINTER;
    const AlternateWord* alternate = At(idx);
    if (!alternate) return E_INVALIDARG;
    *dictWordLen = alternate->dictionaryWordLength;
    return S_OK;
}

HRESULT AlternateWordsInfoObject::GetEnabled(INT idx, LONG* enabled) {
    if (!enabled) return E_POINTER;
    const AlternateWord* alternate = At(idx);
    if (!alternate) return E_INVALIDARG;
    *enabled = alternate->enabled ? 1 : 0;
    return S_OK;
}

HRESULT AlternateWordsInfoObject::SimpleGenerateChosenInflection(BSTR /*srcWord*/, UINT srcPOS, BSTR trgWord,
                                                                 UINT trgPOS, UINT dictWordLen, INT idx,
                                                                 BSTR* resultTrgText, UINT* resultSrcPOS,
                                                                 UINT* resultTrgPOS, UINT* resultDictWordLen,
                                                                 UINT* resultDictID) {
    // All five outputs are required. The text is nulled before the index check, so a caller can
    // free it after any later failure; the four numbers are written only on success.
    if (!resultTrgText || !resultSrcPOS || !resultTrgPOS || !resultDictWordLen || !resultDictID) return E_POINTER;
    *resultTrgText = nullptr;
    if (idx < 0 || !At(idx)) return E_INVALIDARG;
    return MappingEntryPoint([&]() -> HRESULT {
        const ChosenAlternateText chosen =
            InflectChosenAlternate(preferences_.Get(), *set_, alternates_, static_cast<std::size_t>(idx),
                                   BstrView(trgWord), AlternateWordRequest(srcPOS, trgPOS, dictWordLen));
        Bstr text(std::u16string_view(chosen.text));
        // Tested before any number is written, so running out of memory leaves the outputs
        // untouched apart from the null text.
        if (!text.Get()) throw E_OUTOFMEMORY;
        *resultSrcPOS = srcPOS;
        *resultTrgPOS = chosen.info.trgPOS;
        *resultDictWordLen = chosen.info.dictWordLen;
        *resultDictID = chosen.clientDictID;
        *resultTrgText = text.Detach();
        return S_OK;
    });
}

HRESULT AlternateWordsInfoObject::GenerateChosenInflection(BSTR srcWord, UINT srcPOS, BSTR trgWord, UINT trgPOS,
                                                           UINT dictWordLen, INT idx, BSTR* resultTrgText,
                                                           UINT* resultSrcPOS, UINT* resultTrgPOS,
                                                           UINT* resultDictWordLen, UINT* resultDictID) {
    // The source word is passed on, but the simple form does not read it.
    return SimpleGenerateChosenInflection(srcWord, srcPOS, trgWord, trgPOS, dictWordLen, idx, resultTrgText,
                                          resultSrcPOS, resultTrgPOS, resultDictWordLen, resultDictID);
}

// Replaces one word's translation inside a whole sentence and keeps the word arrays in step. The
// sentence and the ten arrays are both input and output: they are unpacked, cleared, edited as
// local values and packed again at the end. The source word is located by srcWordStart, and idx
// selects the alternate.
HRESULT AlternateWordsInfoObject::FancyGenerateChosenInflection(
    BSTR srcSentence, INT srcWordStart, INT srcWordEnd, VARIANT* sharedWordEntryArray_DictID,
    VARIANT* sharedWordEntryArray_DictWordLen, VARIANT* srcWordsArray_Start, VARIANT* srcWordsArray_Length,
    VARIANT* srcWordsArray_PartOfSpeech, VARIANT* srcWordsArray_WhichSharedWordEntry, INT idx,
    BSTR* translationSentence, VARIANT* trgWordsArray_Start, VARIANT* trgWordsArray_Length,
    VARIANT* trgWordsArray_PartOfSpeech, VARIANT* trgWordsArray_WhichSharedWordEntry) {
    VARIANT* const arrays[10] = {sharedWordEntryArray_DictID,      sharedWordEntryArray_DictWordLen,
                                 srcWordsArray_Start,              srcWordsArray_Length,
                                 srcWordsArray_PartOfSpeech,       srcWordsArray_WhichSharedWordEntry,
                                 trgWordsArray_Start,              trgWordsArray_Length,
                                 trgWordsArray_PartOfSpeech,       trgWordsArray_WhichSharedWordEntry};
    if (!translationSentence || std::find(std::begin(arrays), std::end(arrays), nullptr) != std::end(arrays))
        return E_POINTER;
    return CarriedHResultEntryPoint([&]() -> HRESULT {
        // Copied before the caller's string is freed below; a view of it would be left dangling.
        std::u16string translation(BstrView(*translationSentence));
        std::vector<DictSourceInfo> words;
        UnpackDictSourceInfoFromVariants(words, arrays[0], arrays[1], arrays[2], arrays[3], arrays[4], arrays[5],
                                         arrays[6], arrays[7], arrays[8], arrays[9]);

        // From here on a failure leaves the sentence and the arrays empty.
        SysFreeString(*translationSentence);
        *translationSentence = nullptr;
        // The arrays were unpacked into words just above, so clearing them loses nothing that is
        // still needed.
        for (VARIANT* array : arrays) ThrowIfFailed(VariantClear(array));

        const std::u16string_view sentence = BstrView(srcSentence);
        // The end is exclusive and may equal the sentence length. An empty range, with start and
        // end equal, passes.
        if (srcWordStart < 0 || srcWordEnd < srcWordStart || static_cast<std::size_t>(srcWordEnd) > sentence.size())
            return E_INVALIDARG;
        const auto start = static_cast<std::uint32_t>(srcWordStart);
        // Finds the first word with a source range that contains the start position. Ranges are
        // half-open: start 5 with length 3 covers 5, 6 and 7, but not 8. The sum is made in 64
        // bits so that it can't wrap.
        const auto changed = std::find_if(words.begin(), words.end(), [start](const DictSourceInfo& word) {
            return std::any_of(word.SourceRanges().begin(), word.SourceRanges().end(), [start](const TextRange& r) {
                return r.start <= start && static_cast<std::uint64_t>(start) < std::uint64_t{r.start} + r.length;
            });
        });
        // A word with no target range has no place in the translation where the new text could go.
        if (changed == words.end() || changed->TargetRanges().empty()) return E_INVALIDARG;
        if (idx < 0 || !At(idx)) return E_INVALIDARG;
        // Only the first target range is replaced. It is copied because the word's range list is
        // overwritten further down while the old start and length are still needed.
        const TextRange oldRange = changed->TargetRanges().front();
        if (std::uint64_t{oldRange.start} + oldRange.length > translation.size()) return E_INVALIDARG;

        const std::u16string sourceWord(sentence.substr(start, static_cast<std::size_t>(srcWordEnd - srcWordStart)));
        const std::u16string oldTarget = translation.substr(oldRange.start, oldRange.length);
        Bstr sourceBstr{std::u16string_view(sourceWord)};
        Bstr targetBstr{std::u16string_view(oldTarget)};
        Bstr newText;
        UINT newSrcPOS = 0, newTrgPOS = 0, newDictWordLen = 0, newDictID = 0;
        ThrowIfFailed(SimpleGenerateChosenInflection(sourceBstr.Get(), changed->SourcePOS(), targetBstr.Get(),
                                                     changed->TargetPOS(), changed->DictWordLen(), idx,
                                                     newText.ReleaseAndGetAddressOf(), &newSrcPOS, &newTrgPOS,
                                                     &newDictWordLen, &newDictID));
        const std::u16string replacement = newText.Str();

        const std::uint32_t oldSourcePOS = changed->SourcePOS();
        translation.replace(oldRange.start, oldRange.length, replacement);
        // The word is left with this single range, even if it had several before.
        changed->TargetRanges() = {TextRange{oldRange.start, static_cast<std::uint32_t>(replacement.size())}};
        changed->SetSourcePOS(newSrcPOS);
        changed->SetTargetPOS(newTrgPOS);
        changed->SetDictWordLen(newDictWordLen);
        changed->SetDictID(newDictID);
        // Signed, because the new text may be shorter. If 4 units at position 10 become 6, delta
        // is 2 and a range starting at 15 moves to 17; with an empty replacement delta is -4 and
        // it moves to 11.
        const auto delta = static_cast<std::int64_t>(replacement.size()) - static_cast<std::int64_t>(oldRange.length);
        if (delta != 0) {
            for (DictSourceInfo& word : words) {
                for (TextRange& range : word.TargetRanges()) {
                    // Ranges that start at or before the old position stay put, which includes the
                    // changed word's new range.
                    if (range.start > oldRange.start)
                        range.start = static_cast<std::uint32_t>(static_cast<std::int64_t>(range.start) + delta);
                }
            }
        }

        // The particle rules read the word as the client described it.
        std::vector<EntryPairHandles> pairs;
        pairs.reserve(alternates_.size());
        // Copied in the order of alternates_, so idx selects the same alternate in both lists.
        for (const AlternateWord& alternate : alternates_) pairs.push_back(CopyOfPair(alternate));
        // Kept as an index because the vector is handed to the particle adjustment; afterwards the
        // word is found by position and not through the iterator.
        const auto position = static_cast<std::size_t>(changed - words.begin());
        changed->SetSourcePOS(oldSourcePOS);
        // Runs after the ranges have been shifted, so the word positions it is given match the
        // edited translation.
        AdjustObjectParticle(pairs, pairs[static_cast<std::size_t>(idx)], words, position, translation);
        words[position].SetSourcePOS(newSrcPOS);

        Bstr result{std::u16string_view(translation)};
        // The result string is allocated before the arrays are packed, so a shortage of memory
        // here leaves them all empty.
        if (!result.Get()) throw E_OUTOFMEMORY;
        PackDictSourceInfoToVariants(words, arrays[0], arrays[1], arrays[2], arrays[3], arrays[4], arrays[5],
                                     arrays[6], arrays[7], arrays[8], arrays[9]);
        *translationSentence = result.Detach();
        return S_OK;
    });
}

HRESULT AlternateWordsInfoObject::CheckWordMatches(BSTR srcWord, UINT srcPOS, BSTR trgWord, UINT trgPOS,
                                                   UINT dictWordLen, LONG matchAnyTranslation,
                                                   LONG matchCaseExactly, LONG* result) {
    if (!result) return E_POINTER;
    return MappingEntryPoint([&]() -> HRESULT {
        const AltWordInfo request = AlternateWordRequest(srcPOS, trgPOS, dictWordLen);
        *result = 0;
        // Words outside the sentence's gross class count as no match, reported as 0 with S_OK, and
        // skip the text conversion and full comparison.
        if (!SameGrossClassAsSentence(request, matchAnyTranslation != 0, *set_)) return S_OK;
        *result = CheckWordMatchesSet(NarrowSentenceText(BstrView(srcWord)), NarrowSentenceText(BstrView(trgWord)),
                                      request, matchAnyTranslation != 0, matchCaseExactly != 0, *set_)
                      ? 1
                      : 0;
        return S_OK;
    });
}

// The strength of learning is read from the preferences on each call; when automatic adjustment is
// off this succeeds without learning anything.
HRESULT AlternateWordsInfoObject::LearnChoice(INT idx) {
    const AlternateWord* alternate = At(idx);
    if (!alternate) return E_INVALIDARG;
    return MappingEntryPoint([&]() -> HRESULT {
        LearnChosenAlternate(preferences_.Get(), *set_, *alternate);
        return S_OK;
    });
}

HRESULT AlternateWordsInfoObject::EnableAlternate(INT idx, LONG enabled) {
    const AlternateWord* alternate = At(idx);
    if (!alternate) return E_INVALIDARG;
    return MappingEntryPoint([&]() -> HRESULT {
        SetAlternateEnabled(*set_, std::make_unique<EntryPairHandles>(CopyOfPair(*alternate)), enabled != 0);
        // Changed only after the set has accepted the new state. If that call throws, GetEnabled
        // goes on reporting the old value.
        alternates_[static_cast<std::size_t>(idx)].enabled = enabled != 0;
        return S_OK;
    });
}

}  // namespace mv
