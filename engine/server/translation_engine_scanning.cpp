// The engine's facets that scan a client's text without translating it:
// sentence ends, undefined words, translation contexts and file analysis.
// Each call builds its own source and chain and takes neither the
// dictionary gate nor file locks.

#include <vector>

#include "engine/base/string_conversions.h"
#include "engine/pipeline/client/my_stream_src.h"
#include "engine/pipeline/token_id_generator.h"
#include "engine/pipeline/token_text_store.h"
#include "engine/server/com_entry_point.h"
#include "engine/server/engine_identity.h"
#include "engine/server/merovance_sgml_document.h"
#include "engine/server/prefs_interface_wrapper.h"
#include "engine/server/scanning_facets.h"
#include "engine/server/translation_context.h"
#include "engine/server/translation_engine.h"
#include "engine/translator/eos_detector_sgml.h"
#include "engine/translator/misspelling_guesses.h"
#include "engine/translator/sgml_state_chain.h"
#include "engine/translator/undefined_word_detector.h"
#include "platform/com/bstr.h"
#include "platform/com/safearray.h"
#include "platform/com/variant.h"
#include "platform/win32/sync.h"

namespace mv {

namespace {

// Beyond this many characters read before the position, the timed search
// forgets the oldest kCutCharacters.
constexpr std::size_t kKeptCharacters = 4000;
// Smaller than kKeptCharacters, so a cut cannot reach the read position: with 4001 characters
// read, dropping 2000 leaves 2001 before it.
constexpr std::size_t kCutCharacters = 2000;

// Gives null both for a null object and for one that refuses IDispatch. The result of
// QueryInterface is not looked at, so the empty pointer is the only sign of failure.
ComPtr<IDispatch> DispatchOf(IUnknown* object) {
    ComPtr<IDispatch> dispatch;
    if (object) object->QueryInterface(IID_IDispatch, dispatch.ReleaseAndGetVoidAddressOf());
    return dispatch;
}

// Makes a zero-based VT_UI4 array that belongs to the caller once it is in the VARIANT. The
// VARIANT is written last, so a failure leaves it untouched. An empty vector gives an array
// without elements, not an empty VARIANT.
HRESULT MakeNumberArray(const std::vector<std::uint32_t>& numbers, VARIANT* out) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI4, 0, static_cast<ULONG>(numbers.size()));
    if (!array) return E_OUTOFMEMORY;
    std::uint32_t* items = nullptr;
    const HRESULT result = SafeArrayAccessData(array, reinterpret_cast<void**>(&items));
    if (FAILED(result)) {
        SafeArrayDestroy(array);
        return result;
    }
    for (std::size_t i = 0; i < numbers.size(); ++i) items[i] = numbers[i];
    // Access locks the array. It has to be unlocked before it is handed over, since a locked array
    // cannot be destroyed by its receiver.
    SafeArrayUnaccessData(array);
    // Initialises and does not clear: an out VARIANT may hold garbage on entry, which VariantClear
    // would try to free.
    VariantInit(out);
    V_VT(out) = VT_ARRAY | VT_UI4;
    V_ARRAY(out) = array;
    return S_OK;
}


// The strings of a start context in index order; none when it does not
// offer them. A failing read is thrown.
std::vector<std::u16string> ContextStrings(IDispatch* context) {
    std::vector<std::u16string> strings;
    if (!context) return strings;
    ComPtr<IStringArrayTranslationContext> array;
    if (FAILED(context->QueryInterface(IidOf<IStringArrayTranslationContext>(), array.ReleaseAndGetVoidAddressOf())) ||
        !array) {
        // Not offering the interface is no error: such a context counts like an absent one.
        return strings;
    }
    UINT count = 0;
    ThrowIfFailed(array->GetStringCount(&count));
    for (UINT i = 0; i < count; ++i) {
        Bstr text;
        ThrowIfFailed(array->GetString(i, text.ReleaseAndGetAddressOf()));
        strings.push_back(text.Str());
    }
    return strings;
}

// An absent or unreadable preference counts as 0.
bool NumberPreferenceSet(IDispatch* preferences, const std::u16string& name) {
    try {
        return PrefsInterfaceWrapper(preferences).GetBoolPreference(name);
    } catch (...) {
        return false;
    }
}

}  // namespace

// Throws E_FAIL for a null object and for one without the interface alike. Call it inside one of
// the entry point wrappers, as the methods below do, so that the throw does not cross the COM
// boundary.
ComPtr<ITranslationSource> QueryTranslationSource(IUnknown* object) {
    ComPtr<ITranslationSource> source;
    if (object) object->QueryInterface(IidOf<ITranslationSource>(), source.ReleaseAndGetVoidAddressOf());
    if (!source) throw E_FAIL;
    return source;
}

// Settles settings and markup kind once, so that repeated calls of Find work under the same rules.
// HTML wins when both kinds are set, and the document type's location is read only for SGML.
SentenceEndSearch::SentenceEndSearch(IDispatch* preferences, IUnknown* errorInterface)
    : preferences_(preferences, errorInterface, false), schemeErrors_(errorInterface) {
    preferences_.GetTranslationSettings(settings_);
    html_ = preferences_.IsHTML();
    sgml_ = !html_ && preferences_.IsSGML();
    if (sgml_) schemeLocation_ = preferences_.GetSGMLDocTypeFileURL();
}

// Plain text is the fallback when neither markup flag is set; its finder takes no sink for scheme
// errors.
FoundSentence SentenceEndSearch::Find(Producer& source, std::uint32_t startFrom) {
    if (html_) return FindNextHTMLSentence(source, settings_, startFrom, &schemeErrors_);
    if (sgml_) return FindNextSGMLSentence(source, settings_, schemeLocation_, startFrom, &schemeErrors_);
    return FindNextEnglishSentence(source, startFrom, settings_);
}

// ---------------------------------------------------------------- sentence ends

HRESULT TranslationEngine::FindNextEnd(IDispatch* translationSource, UINT startFrom, UINT* sentenceEnd) {
    // The cast names the IDispatch overload outright, the one that does the work.
    return FindNextEnd(translationSource, startFrom, static_cast<IDispatch*>(nullptr), sentenceEnd);
}

// Both objects are asked for IDispatch, because an IUnknown pointer cannot simply be cast to it. A
// source without IDispatch arrives as null and is answered with E_INVALIDARG. The temporary
// pointers hold their references until the inner call returns.
HRESULT TranslationEngine::FindNextEnd(IUnknown* translationSource, UINT startFrom, IUnknown* errorInterface,
                                       UINT* sentenceEnd) {
    return FindNextEnd(DispatchOf(translationSource).Get(), startFrom, DispatchOf(errorInterface).Get(),
                       sentenceEnd);
}

HRESULT TranslationEngine::FindNextEnd(IDispatch* translationSource, UINT startFrom, IDispatch* errorInterface,
                                       UINT* sentenceEnd) {
    if (!translationSource) return E_INVALIDARG;
    if (!sentenceEnd) return E_POINTER;
    return ReportingEntryPoint(errorInterface, [&]() -> HRESULT {
        LoadDefaultPreferencesIfUnset(errorInterface);
        SentenceEndSearch search(Preferences().Get(), errorInterface);
        TokenIdGenerator generator;
        TokenTextStore store;
        MyStreamSrcWithNativeToNL source(QueryTranslationSource(translationSource).Get(), &generator, &store);
        // The end is counted in client units from the beginning of the text. With startFrom 10 and
        // 10 units skipped, a sentence of 20 units ends at 30; if the skip had to go on to 11, it
        // ends at 31.
        const FoundSentence found = search.Find(source, startFrom);
        // A start between the CR and LF of a pair counts from after the pair.
        const std::uint32_t start = std::max<std::uint32_t>(startFrom, found.skipped.clientUnits);
        *sentenceEnd = start + ClientUnitLength(found.text);
        return S_OK;
    });
}

// Collects sentence ends from one source until the input is used up or the time is over. The clock
// is read only after an end has been stored, so even a millisec of 0 yields at least one end when
// there is a sentence to find.
HRESULT TranslationEngine::FindNextEndsTimed(IDispatch* translationSource, UINT startFrom, IDispatch* errorInterface,
                                             UINT millisec, VARIANT* sentenceEnds) {
    if (!translationSource) return E_INVALIDARG;
    if (!sentenceEnds) return E_POINTER;
    return ReportingEntryPoint(errorInterface, [&]() -> HRESULT {
        LoadDefaultPreferencesIfUnset(errorInterface);
        SentenceEndSearch search(Preferences().Get(), errorInterface);
        TokenIdGenerator generator;
        TokenTextStore store;
        // One source serves all rounds. It has to be resettable because each round moves the read
        // position back to the end of the sentence it found.
        ResettableStreamSrcWithNativeToNL source(QueryTranslationSource(translationSource).Get(), &generator,
                                                 &store);
        const DWORD t0 = GetTickCount();
        std::uint32_t position = startFrom;
        // The start offset matters to the first search only. After that the source already stands
        // at the right place, skip is 0, and position alone carries the running total.
        std::uint32_t skip = startFrom;
        std::vector<std::uint32_t> ends;
        for (;;) {
            // The cut comes before r is taken, because r has to be in the numbering that the
            // buffer keeps for the rest of the round.
            if (source.ReadPosition() > kKeptCharacters) source.DropFront(kCutCharacters);
            const std::size_t r = source.ReadPosition();
            FoundSentence found = search.Find(source, skip);
            // The first round may skip more than was asked for, when the start falls inside a line
            // end pair; position then moves up to where the search really began.
            if (skip > 0) {
                position = std::max(position, found.skipped.clientUnits);
                skip = 0;
            }
            // An empty sentence ends the loop when the input is over or the finder read nothing,
            // since another round would begin in the same state and never finish.
            if (found.text.empty()) {
                // Characters read but no sentence: step over one.
                if (found.skipped.endOfInput || source.ReadPosition() == r) break;
                // One blank makes the steps below advance by one character and store an end there,
                // so the loop always moves on.
                found.text.assign(1, u' ');
            }
            // The next search starts right after this sentence, whatever the
            // finder read ahead.
            source.SetReadPosition(r + found.skipped.characters + found.text.size());
            // The read position counts characters while position counts client units, so the two
            // are summed separately. Starting from 0, sentences of 12 and 8 units store the ends
            // 12 and 20.
            position += ClientUnitLength(found.text);
            ends.push_back(position);
            if (GetTickCount() > static_cast<DWORD>(t0 + millisec)) break;
        }
        // Finding no end at all is still a success, answered with an array of no elements.
        return MakeNumberArray(ends, sentenceEnds);
    });
}

// ---------------------------------------------------------------- undefined words

HRESULT TranslationEngine::GetNextUndefinedWord(IUnknown* translationSrc, UINT* wordOffset, UINT* wordLen,
                                                IUnknown* errorInterface) {
    if (!translationSrc) return E_INVALIDARG;
    if (!wordOffset || !wordLen) return E_POINTER;
    // This entry point is not given the client's error object; the object is used only for loading
    // and reading the preferences.
    return MappingEntryPoint([&]() -> HRESULT {
        LoadDefaultPreferencesIfUnset(errorInterface);
        const ComPtr<IDispatch> errors = DispatchOf(errorInterface);
        DecorePrefsAccess preferences(Preferences().Get(), errors.Get(), false);
        TranslationSettings settings;
        preferences.GetTranslationSettings(settings);
        TokenIdGenerator generator;
        TokenTextStore store;
        MyStreamSrc source(QueryTranslationSource(translationSrc).Get(), &generator, &store);
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
        // No undefined word is a success with offset 0 and length 0. A client has to test the
        // length, as offset 0 may also be a word at the very start.
        if (!FindFirstUndefinedWord(source, settings, offset, length)) offset = length = 0;
        *wordOffset = offset;
        *wordLen = length;
        return S_OK;
    });
}

// The word comes in directly, so no source or token store is built; only the dictionaries from the
// current settings are needed. The caller passes no error object, so the engine's own one serves
// for reading the preferences.
HRESULT TranslationEngine::GuessPossibleMisspellings(BSTR srcWord, VARIANT* suggestions) {
    if (!suggestions) return E_POINTER;
    return MappingEntryPoint([&]() -> HRESULT {
        EnsurePreferences();
        DecorePrefsAccess preferences(Preferences().Get(), ErrorInterface().Get(), false);
        TranslationSettings settings;
        preferences.GetTranslationSettings(settings);
        return WideStringsToSafeArray(GuessMisspellings(BstrView(srcWord), settings.dictionaries), suggestions);
    });
}

// ---------------------------------------------------------------- translation contexts

HRESULT TranslationEngine::HasContext(LONG* result) {
    if (!result) return E_POINTER;
    return MappingEntryPoint([&]() -> HRESULT {
        // Preferences are not loaded first, unlike in the other calls, so an engine that has none
        // yet answers 0.
        const ComPtr<IDispatch> preferences = Preferences();
        *result = preferences && (NumberPreferenceSet(preferences.Get(), u"HTML") ||
                                  NumberPreferenceSet(preferences.Get(), u"SGML"))
                      ? 1
                      : 0;
        return S_OK;
    });
}

HRESULT TranslationEngine::BuildContext(IDispatch* initialContext, IDispatch* translationSource,
                                        IDispatch** resultContext) {
    if (!translationSource) return E_INVALIDARG;
    if (!resultContext) return E_POINTER;
    // Held in a local for the whole call, because the entry point, the preferences and the markup
    // sink all work with this pointer.
    const ComPtr<IDispatch> errors = ErrorInterface();
    return ReportingEntryPoint(errors.Get(), [&]() -> HRESULT {
        EnsurePreferences();
        DecorePrefsAccess preferences(Preferences().Get(), errors.Get(), false);
        TranslationSettings settings;
        preferences.GetTranslationSettings(settings);
        TokenIdGenerator generator;
        TokenTextStore store;
        MyStreamSrc source(QueryTranslationSource(translationSource).Get(), &generator, &store);
        // These strings are the state the scan starts from. A read that fails partway throws and
        // ends the call, so no context is built on half a state.
        const std::vector<std::u16string> initial = ContextStrings(initialContext);
        ErrorInterfaceMarkupSink schemeErrors(errors.Get());
        std::vector<std::u16string> strings;
        // HTML is asked first, as in SentenceEndSearch. Plain text has no element state, so it
        // gets a null context and S_OK.
        if (preferences.IsHTML()) {
            strings = ComputeHTMLElementState(source, settings, &schemeErrors, engine_line::kMarkupLineRules, initial);
        } else if (preferences.IsSGML()) {
            strings = ComputeSGMLElementState(source, settings, preferences.GetSGMLDocTypeFileURL(), &schemeErrors,
                                              engine_line::kMarkupLineRules, initial);
        } else {
            *resultContext = nullptr;
            return S_OK;
        }
        // The local pointer gives up its reference at the end of the lambda; the AddRef below
        // makes the one that the caller owns.
        ComPtr<TranslationContext> context = MakeComObject<TranslationContext>(std::move(strings));
        *resultContext = static_cast<TranslationContext::DefaultDispatch*>(context.Get());
        (*resultContext)->AddRef();
        return S_OK;
    });
}

// ---------------------------------------------------------------- file analysis

HRESULT TranslationEngine::AnalyzeFile(BSTR fileName, IDispatch* translationSrc, IDispatch** docTypeObject) {
    if (!docTypeObject) return E_POINTER;
    *docTypeObject = nullptr;
    return MappingEntryPoint([&]() -> HRESULT {
        // The name decides before the source is looked at. Any other file name gets S_OK with a
        // null object, even when the source is missing.
        if (!IsSGMLFileName(BstrView(fileName))) return S_OK;
        // A document without a source could never answer.
        if (!translationSrc) return E_INVALIDARG;
        ComPtr<MerovanceSGMLDocument> document = MakeComObject<MerovanceSGMLDocument>(translationSrc);
        *docTypeObject = static_cast<MerovanceSGMLDocument::DefaultDispatch*>(document.Get());
        (*docTypeObject)->AddRef();
        return S_OK;
    });
}

}  // namespace mv
