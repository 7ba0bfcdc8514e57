// The engine's facets for alternate words, alternate sentence translations
// and part-of-speech settings.
#include <string>
#include <vector>

#include "engine/generation/alternates/alternate_learning.h"
#include "engine/generation/alternates/alternate_word_arrays.h"
#include "engine/server/alternate_words_info.h"
#include "engine/server/com_entry_point.h"
#include "engine/server/decore_prefs_access.h"
#include "engine/server/pos_setting_registry.h"
#include "engine/server/translation_engine.h"
#include "engine/server/translation_run.h"
#include "platform/com/bstr.h"

namespace mv {

namespace {

// The alternates of a word for one call of the oldest interface.
struct OneCallAlternates {
    std::vector<AlternateWord> alternates;
    // Inflecting, learning and enabling need the set, so their callers keep the whole struct;
    // packing the arrays needs the alternates alone.
    AlternateWordSetPtr set;
};

// Builds the list afresh for each call and keeps nothing in the engine. An index from an earlier
// call therefore points to the same alternate only while the word arguments and the preferences
// are unchanged.
OneCallAlternates BuildForOneCall(IDispatch* preferences, IUnknown* errorInterface, BSTR srcWord, UINT srcPOS,
                                  BSTR trgWord, UINT trgPOS, UINT dictWordLen) {
    OneCallAlternates built;
    built.set = BuildAlternateWords(preferences, errorInterface, BstrView(srcWord), BstrView(trgWord),
                                    AlternateWordRequest(srcPOS, trgPOS, dictWordLen), false, built.alternates);
    return built;
}

}  // namespace

// ---------------------------------------------------------------- alternate words

HRESULT TranslationEngine::GenerateAlternateWords(BSTR srcWord, UINT srcPOS, BSTR trgWord, UINT trgPOS,
                                                  UINT dictWordLen, VARIANT* alternatesTexts,
                                                  VARIANT* alternatesSrcPOSes, VARIANT* alternatesTrgPOSes,
                                                  VARIANT* alternatesDictWordLens, VARIANT* alternatesDictIDs,
                                                  VARIANT* alternatesEnabledFlags) {
    // All six outputs are checked before any work, so a missing one fails the call with the others
    // untouched.
    if (!alternatesTexts || !alternatesSrcPOSes || !alternatesTrgPOSes || !alternatesDictWordLens ||
        !alternatesDictIDs || !alternatesEnabledFlags)
        return E_POINTER;
    return MappingEntryPoint([&]() -> HRESULT {
        EnsurePreferences();
        // One snapshot serves both the building of the alternates and the mapping of dictionary
        // numbers. Reading the preferences twice could mix two objects if another thread replaced
        // them in between.
        const ComPtr<IDispatch> preferences = Preferences();
        const ComPtr<IDispatch> errors = ErrorInterface();
        // Taking the member of a temporary moves the vector out. The set is destroyed at the end
        // of this statement, so the code below must use nothing that depends on it.
        std::vector<AlternateWord> alternates =
            BuildForOneCall(preferences.Get(), errors.Get(), srcWord, srcPOS, trgWord, trgPOS, dictWordLen)
                .alternates;
        const DecorePrefsAccess access(preferences.Get(), errors.Get(), false);
        // Records keep the order of the alternates, which is the order chosenIdx counts in for
        // GenerateChosenInflection and EnableAlternate. Sorting or filtering here would make those
        // indexes point to other words.
        std::vector<AlternateWordRecord> records;
        for (const AlternateWord& alternate : alternates) {
            AlternateWordRecord record;
            record.sourceText = alternate.sourceText;
            record.targetText = alternate.targetText;
            record.srcPOS = alternate.sourcePOS;
            record.trgPOS = alternate.targetPOS;
            record.dictWordLen = alternate.dictionaryWordLength;
            // The alternate's own dictionary number is turned into the client's number, which
            // depends on the preferences behind access.
            record.dictID = ClientDictionaryNumber(access, alternate.dictionaryNumber);
            record.enabled = alternate.enabled ? 1 : 0;
            records.push_back(std::move(record));
        }
        // The outputs are written after every record is complete, so an exception in the loop
        // leaves the caller's variants as they were.
        PackAlternateWordArrays(records, alternatesTexts, alternatesSrcPOSes, alternatesTrgPOSes,
                                alternatesDictWordLens, alternatesDictIDs, alternatesEnabledFlags);
        return S_OK;
    });
}

HRESULT TranslationEngine::GenerateChosenInflection(BSTR srcWord, UINT srcPOS, BSTR trgWord, UINT trgPOS,
                                                    UINT dictWordLen, INT chosenIdx, LONG learnThis,
                                                    BSTR* alternateText, UINT* alternateSrcPOS,
                                                    UINT* alternateTrgPOS, UINT* alternatesDictWordLen,
                                                    UINT* alternateDictID) {
    // The outputs are required even when the caller wants only the text. The text is nulled at
    // once, while the numbers are written on success alone.
    if (!alternateText || !alternateSrcPOS || !alternateTrgPOS || !alternatesDictWordLen || !alternateDictID)
        return E_POINTER;
    *alternateText = nullptr;
    // The set of the call goes with the call, also on failure.
    return CarriedHResultEntryPoint([&]() -> HRESULT {
        EnsurePreferences();
        const ComPtr<IDispatch> preferences = Preferences();
        const OneCallAlternates built =
            BuildForOneCall(preferences.Get(), ErrorInterface().Get(), srcWord, srcPOS, trgWord, trgPOS, dictWordLen);
        // With three alternates, 0 to 2 pass and 3 fails. An empty list rejects every index, since
        // even 0 is not below its size. The sign is tested before the cast, which would turn -1
        // into a huge unsigned value.
        if (chosenIdx < 0 || static_cast<std::size_t>(chosenIdx) >= built.alternates.size()) return E_INVALIDARG;
        const auto chosen = static_cast<std::size_t>(chosenIdx);
        const ChosenAlternateText result =
            InflectChosenAlternate(preferences.Get(), *built.set, built.alternates, chosen, BstrView(trgWord),
                                   AlternateWordRequest(srcPOS, trgPOS, dictWordLen));
        // Learning follows inflection, so an exception there means nothing is learned. The entry
        // learned is the one PickChosenAlternate returns for the index, not the index used
        // directly.
        if (learnThis != 0) {
            LearnChosenAlternate(preferences.Get(), *built.set,
                                 built.alternates[PickChosenAlternate(built.alternates, chosen)]);
        }
        // The text is allocated before the outputs are written, so running out of memory leaves
        // the numbers untouched and the text null. Detach then gives the string to the caller.
        Bstr text{std::u16string_view(result.text)};
        if (!text.Get()) throw E_OUTOFMEMORY;
        *alternateSrcPOS = result.info.srcPOS;
        *alternateTrgPOS = result.info.trgPOS;
        *alternatesDictWordLen = result.info.dictWordLen;
        *alternateDictID = result.clientDictID;
        *alternateText = text.Detach();
        return S_OK;
    });
}

HRESULT TranslationEngine::EnableAlternate(BSTR srcWord, UINT srcPOS, BSTR trgWord, UINT trgPOS, UINT dictWordLen,
                                           INT chosenIdx, UINT enablex) {
    return CarriedHResultEntryPoint([&]() -> HRESULT {
        EnsurePreferences();
        // The list is built again from the word arguments, because the index has no meaning
        // without it.
        const OneCallAlternates built = BuildForOneCall(Preferences().Get(), ErrorInterface().Get(), srcWord, srcPOS,
                                                        trgWord, trgPOS, dictWordLen);
        if (chosenIdx < 0 || static_cast<std::size_t>(chosenIdx) >= built.alternates.size()) return E_INVALIDARG;
        const AlternateWord& alternate = built.alternates[static_cast<std::size_t>(chosenIdx)];
        // The call gets an EntryPairHandles of its own, built from that of the alternate, so the
        // list in built keeps its own. The set must still be alive here, which is why built is
        // held whole.
        SetAlternateEnabled(*built.set, std::make_unique<EntryPairHandles>(*alternate.EntryPair()), enablex != 0);
        return S_OK;
    });
}

// Returns an object for the word in place of six arrays. It is made from the current preferences;
// the stored error interface is not passed to it.
HRESULT TranslationEngine::GenerateAlternateWords(BSTR srcWord, UINT srcPOS, BSTR trgWord, UINT trgPOS,
                                                  UINT dictWordLen, IDispatch** alternateWordsInfo) {
    if (!alternateWordsInfo) return E_POINTER;
    *alternateWordsInfo = nullptr;
    return MappingEntryPoint([&]() -> HRESULT {
        EnsurePreferences();
        // info drops its reference when the lambda ends, so the AddRef below is what keeps the
        // object alive for the caller.
        ComPtr<AlternateWordsInfoObject> info = MakeComObject<AlternateWordsInfoObject>(
            Preferences().Get(), BstrView(srcWord), srcPOS, BstrView(trgWord), trgPOS, dictWordLen);
        *alternateWordsInfo = info->AsDispatch();
        (*alternateWordsInfo)->AddRef();
        return S_OK;
    });
}

HRESULT TranslationEngine::GenerateAlternateWords(BSTR origSrcSentence, UINT srcWordStart, UINT srcWordEnd,
                                                  UINT srcPOS, BSTR trgWord, UINT trgPOS, UINT dictWordLen,
                                                  IDispatch** alternateWordsInfo) {
    if (!alternateWordsInfo) return E_POINTER;
    *alternateWordsInfo = nullptr;
    std::u16string_view sentence = BstrView(origSrcSentence);
    // An end beyond the sentence counts as the sentence's end. In "the red car" with start 4 and
    // end 7, this leaves "the red", and the substr from 4 below gives "red".
    if (srcWordEnd < sentence.size()) sentence = sentence.substr(0, srcWordEnd);
    // Tested against the clipped length, so this also rejects an empty sentence and a start at or
    // after the end, such as 7 and 7. It keeps the substr below from throwing out_of_range, which
    // no entry point wrapper would catch here.
    if (srcWordStart >= sentence.size()) return E_INVALIDARG;
    // The overload called next needs a BSTR of just the word. This local owns it until that call
    // has returned.
    const Bstr word(sentence.substr(srcWordStart));
    return GenerateAlternateWords(word.Get(), srcPOS, trgWord, trgPOS, dictWordLen, alternateWordsInfo);
}

// ---------------------------------------------------------------- alternate sentence translations

HRESULT TranslationEngine::GenerateAlternates(IUnknown* translationSrc, IUnknown* translationSink,
                                              UINT maxAlternates, UINT selStart, UINT selEnd,
                                              IUnknown* errorInterface) {
    ComPtr<IDispatch> source;
    ComPtr<IDispatch> sink;
    ComPtr<IDispatch> errors;
    // An object that is null or has no IDispatch leaves its pointer null. For the source or the
    // sink the overload called below then returns E_INVALIDARG; a missing error interface is let
    // through.
    if (translationSrc) translationSrc->QueryInterface(IID_IDispatch, source.ReleaseAndGetVoidAddressOf());
    if (translationSink) translationSink->QueryInterface(IID_IDispatch, sink.ReleaseAndGetVoidAddressOf());
    if (errorInterface) errorInterface->QueryInterface(IID_IDispatch, errors.ReleaseAndGetVoidAddressOf());
    return GenerateAlternates(source.Get(), sink.Get(), nullptr, maxAlternates, selStart, selEnd, errors.Get());
}

// The chain decides how many alternates it writes: the maximum is not read.
HRESULT TranslationEngine::GenerateAlternates(IDispatch* translationSrc, IDispatch* translationSink,
                                              IDispatch* translationContext, UINT /*maxAlternates*/, UINT selStart,
                                              UINT selEnd, IDispatch* errorInterface) {
    // Nothing is taken for a request without a source or a sink.
    if (!translationSrc || !translationSink) return E_INVALIDARG;
    // This wrapper is given the error interface of the call, unlike those around the other methods
    // here. The stored error interface plays no part in this run.
    return ReportingEntryPoint(errorInterface, [&]() -> HRESULT {
        LoadDefaultPreferencesIfUnset(errorInterface);
        // The temporary from Preferences() holds its reference until the statement ends, so the
        // preferences outlast the run even if another thread replaces them meanwhile.
        RunAlternateTranslation(Preferences().Get(), translationSrc, translationSink, translationContext,
                                errorInterface, selStart, selEnd);
        return S_OK;
    });
}

// ---------------------------------------------------------------- part-of-speech settings

HRESULT TranslationEngine::GetSettablePOSNames(VARIANT* posNames) {
    if (!posNames) return E_POINTER;
    return MappingEntryPoint([&]() -> HRESULT {
        // The names do not depend on the preferences, so none are loaded for this call.
        MakeSettablePOSNameArray(posNames);
        return S_OK;
    });
}

HRESULT TranslationEngine::AdjustPOSes(BSTR sentenceText, VARIANT* posSettingsArray_Start,
                                       VARIANT* posSettingsArray_Length, VARIANT* posSettingsArray_POS) {
    if (!posSettingsArray_Start || !posSettingsArray_Length || !posSettingsArray_POS) return E_POINTER;
    return MappingEntryPoint([&]() -> HRESULT {
        EnsurePreferences();
        // The settings that steer the adjustment are read through this accessor, so the
        // preferences must have been loaded first. With the line above left out, a new engine
        // would pass null here.
        const DecorePrefsAccess access(Preferences().Get(), ErrorInterface().Get(), false);
        TranslationSettings settings;
        access.GetTranslationSettings(settings);
        // Works on a copy of the sentence. The three arrays are passed on together, and the check
        // at the top has made sure that none of them is missing.
        AdjustPOSSettingArrays(std::u16string(BstrView(sentenceText)), settings, posSettingsArray_Start,
                               posSettingsArray_Length, posSettingsArray_POS);
        return S_OK;
    });
}

}  // namespace mv
