/*
 * Implements the central part of the engine's COM object: its stored preferences and error
 * interface, its version and language strings, and the running of translations. The overloads of
 * the older interfaces convert their IUnknown arguments or results and then share state and
 * helpers with the newer ones. A synchronous translation wraps the text in memory objects, starts
 * a background run on them and waits for an event given to the progress object. Default
 * preferences are made lazily, before an operation that needs them. Work that creates objects
 * mostly runs in a lambda passed to an entry point wrapper, where helpers report failure by
 * throwing an HRESULT.
 */
#include "engine/server/translation_engine.h"

#include <string>

#include "engine/server/background_translation_maker.h"
#include "engine/server/com_entry_point.h"
#include "engine/server/default_preferences.h"
#include "engine/server/dictionary_browsing_provider.h"
#include "engine/server/engine_identity.h"
#include "engine/server/engine_translation_services.h"
#include "engine/server/engine_version.h"
#include "engine/server/high_level_pos_name.h"
#include "engine/server/memory_translation_sink.h"
#include "engine/server/memory_translation_source.h"
#include "engine/server/supported_features.h"
#include "engine/server/translation_engine_progress.h"
#include "engine/server/translation_engine_specification.h"
#include "engine/server/translation_preferences.h"
#include "platform/com/bstr.h"
#include "platform/win32/codepage.h"
#include "platform/win32/sync.h"

namespace mv {

namespace {

using atl::DispatchImpl;

// Converts through the system's ANSI code page, so characters outside ASCII depend on the
// machine's setting. The caller owns the string that is returned.
HRESULT AnsiText(const std::string& text, BSTR* out) {
    if (!out) return E_POINTER;
    const std::u16string wide = ToWide(text, CP_ACP);
    *out = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    // SysAllocStringLen returns null only when it fails; empty text still gives a valid empty BSTR
    // and S_OK.
    return *out ? S_OK : E_OUTOFMEMORY;
}

// The object's IDispatch, or null when it is null or has none.
ComPtr<IDispatch> DispatchOf(IUnknown* object) {
    ComPtr<IDispatch> dispatch;
    // The result needs no check: a failing QueryInterface must set its out pointer to null, which
    // is the answer wanted here.
    if (object) object->QueryInterface(IID_IDispatch, dispatch.ReleaseAndGetVoidAddressOf());
    return dispatch;
}

// Leaves two references to one object: made is the IDispatch that goes to the caller, the returned
// pointer is for calling Start. It throws on failure, so call it inside an entry point lambda.
ComPtr<IBackgroundTranslation2> NewBackgroundTranslation(ComPtr<IDispatch>& made) {
    ThrowIfFailed(MakeBackgroundTranslation(made.ReleaseAndGetAddressOf()));
    ComPtr<IBackgroundTranslation2> background = made.As<IBackgroundTranslation2>();
    if (!background) throw E_NOINTERFACE;
    return background;
}

}  // namespace

// The preferences source is taken in the initializer list, before the translation services are
// installed. No preferences object is made yet; that waits for the first call that needs one.
TranslationEngine::TranslationEngine() : defaults_(AcquireDefaultPreferencesSource()) { InstallEngineTranslationServices(); }

HRESULT TranslationEngine::QueryInterface(REFIID riid, void** out) {
    using Default = DispatchImpl<ITranslationEngine3>;
    // IDispatch is a base of each DispatchImpl here, so a direct cast would be ambiguous. Via
    // names the path through ITranslationEngine3, the same one AsDispatch takes, so both give the
    // same pointer.
    return QueryInterfaceTable<Default, Via<IDispatch, Default>, DispatchImpl<ITranslationEngine2>,
                               DispatchImpl<ITranslationEngine>, DispatchImpl<IAlternateWord2>,
                               DispatchImpl<IAlternateWord3>, DispatchImpl<IAlternateWord>,
                               DispatchImpl<IAlternateTranslation>, DispatchImpl<IAlternateTranslation2>,
                               DispatchImpl<IScanForUndefinedWords>, DispatchImpl<IPOSSettingRegistry>,
                               DispatchImpl<IFinePOSInfo>, DispatchImpl<ISentenceEndFinder>,
                               DispatchImpl<ISentenceEndFinder2>, DispatchImpl<ISentenceEndFinder3>,
                               DispatchImpl<IFeaturesSupported>, DispatchImpl<ITranslationContextProducer>,
                               DispatchImpl<IMerovanceFileAnalyzer>, DispatchImpl<IDictionaryBrowsingFinder>,
                               ISupportErrorInfo>(this, riid, out);
}

// The copy made under the lock holds its own reference, so the caller can go on using the object
// after another thread has replaced it through put_Preferences.
ComPtr<IDispatch> TranslationEngine::Preferences() {
    std::lock_guard guard(mutex_);
    return preferences_;
}

ComPtr<IDispatch> TranslationEngine::ErrorInterface() {
    std::lock_guard guard(mutex_);
    return errorInterface_;
}

// The defaults are built without holding mutex_, which is not recursive and should not be held
// while other components run. A failure is swallowed: preferences_ stays null and the next call
// tries again.
void TranslationEngine::LoadDefaultPreferencesIfUnset(IUnknown* /*errorInterface*/) {
    if (Preferences()) return;
    ComPtr<IDispatch> defaults;
    if (FAILED(GetDefaultPreferences(defaults.ReleaseAndGetAddressOf())) || !defaults) return;
    // Declared after defaults, so the lock is released first when the function ends, and an object
    // that lost the race is released outside it.
    std::lock_guard guard(mutex_);
    // A call on another thread may have set them meanwhile; the first stays.
    if (!preferences_) preferences_ = defaults;
}

void TranslationEngine::EnsurePreferences() { LoadDefaultPreferencesIfUnset(ErrorInterface().Get()); }

// With false returned here, GetDefaultPreferences goes on to the built-in values whenever the
// outside source fills nothing in.
bool TranslationEngine::ApplyProductDefaultPreferences(IDispatch* /*preferences*/) { return false; }

// ---------------------------------------------------------------- ITranslationEngine3

HRESULT TranslationEngine::get_TranslationEngineSpecification(IDispatch** specification) {
    if (!specification) return E_POINTER;
    *specification = nullptr;
    return MappingEntryPoint([&]() -> HRESULT {
        ComPtr<TranslationEngineSpecification> made = MakeComObject<TranslationEngineSpecification>(AsDispatch());
        // QueryInterface takes the caller's reference; the one held by made is dropped when the
        // lambda ends.
        return made->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(specification));
    });
}

HRESULT TranslationEngine::ShallowClone(IDispatch** /*clone*/) { return E_NOTIMPL; }

HRESULT TranslationEngine::get_Preferences(IDispatch** preferences) {
    if (!preferences) return E_POINTER;
    EnsurePreferences();
    return Preferences().CopyTo(preferences);
}

HRESULT TranslationEngine::put_Preferences(IDispatch* preferences) {
    // Declared outside the locked block so that the old object is released after the unlock. Its
    // last Release may run foreign code, which could call back into this engine and block on
    // mutex_. A null argument clears the setting, and the next operation that needs preferences
    // loads the defaults again.
    ComPtr<IDispatch> previous;
    {
        std::lock_guard guard(mutex_);
        previous = std::move(preferences_);
        preferences_ = preferences;
    }
    return S_OK;
}

HRESULT TranslationEngine::get_ErrorInterface(IDispatch** errorInterface) {
    if (!errorInterface) return E_POINTER;
    return ErrorInterface().CopyTo(errorInterface);
}

HRESULT TranslationEngine::put_ErrorInterface(IDispatch* errorInterface) {
    // Same order as in put_Preferences: swap under the lock, release the old object after it.
    ComPtr<IDispatch> previous;
    {
        std::lock_guard guard(mutex_);
        previous = std::move(errorInterface_);
        errorInterface_ = errorInterface;
    }
    return S_OK;
}

// Fills a new object and does not store it, so the engine's current preferences stay as they are.
// The lazy loader calls this overload and does the storing itself.
HRESULT TranslationEngine::GetDefaultPreferences(IDispatch** preferences) {
    if (!preferences) return E_INVALIDARG;
    *preferences = nullptr;
    return MappingEntryPoint([&]() -> HRESULT {
        ComPtr<TranslationPreferences> made = MakeComObject<TranslationPreferences>();
        ComPtr<IDispatch> dispatch(made->AsDispatch());
        // The sources are tried in order and the first that reports success ends the search: the
        // outside source, then the product hook, then the built-in values with their dictionaries.
        if (!defaults_->FillFromOutside(dispatch.Get()) && !ApplyProductDefaultPreferences(dispatch.Get())) {
            ApplyBuiltInDefaultPreferences(dispatch.Get(), defaults_->BuiltInDictionaries());
        }
        *preferences = dispatch.Detach();
        return S_OK;
    });
}

// Passes a null error interface for the run; the one stored by put_ErrorInterface is not used on
// this path.
HRESULT TranslationEngine::Translate(BSTR sourceText, BSTR* translatedText) {
    return Translate1(sourceText, nullptr, translatedText);
}

// The text is not treated as one sentence: the same run as Translate.
HRESULT TranslationEngine::TranslateOneSentence(BSTR sourceText, BSTR* translatedText) {
    return Translate1(sourceText, nullptr, translatedText);
}

HRESULT TranslationEngine::StartTranslation(IDispatch* translationSource, IDispatch* translationSink,
                                            IDispatch* translationProgress, IDispatch* startContext,
                                            IDispatch** backgroundTranslation) {
    if (!backgroundTranslation) return E_POINTER;
    return MappingEntryPoint([&]() -> HRESULT {
        EnsurePreferences();
        *backgroundTranslation = nullptr;
        ComPtr<IDispatch> made;
        ComPtr<IBackgroundTranslation2> background = NewBackgroundTranslation(made);
        // The temporaries from Preferences() and ErrorInterface() live until the whole statement
        // ends, so the raw pointers stay valid throughout Start. If it throws, the out pointer
        // keeps the null set above.
        ThrowIfFailed(background->Start(Preferences().Get(), translationSource, translationSink, translationProgress,
                                        ErrorInterface().Get(), startContext));
        *backgroundTranslation = made.Detach();
        return S_OK;
    });
}

// ---------------------------------------------------------------- ITranslationEngine2

HRESULT TranslationEngine::get_ShortVersionString(BSTR* version) { return AnsiText(EngineVersionString(), version); }

HRESULT TranslationEngine::get_LongVersionString(BSTR* version) {
    // Gives the form "name [version]". The explicit std::string makes the first + a string
    // concatenation.
    return AnsiText(std::string(engine_line::kVersionIndependentFullName) + " [" + EngineVersionString() + "]",
                    version);
}

HRESULT TranslationEngine::get_SourceLanguageName(BSTR* name) { return AnsiText(engine_line::kSourceLanguage, name); }

HRESULT TranslationEngine::get_TargetLanguageName(BSTR* name) { return AnsiText(engine_line::kTargetLanguage, name); }

HRESULT TranslationEngine::GetDefaultPreferences(IUnknown** preferences) {
    if (!preferences) return E_INVALIDARG;
    *preferences = nullptr;
    // Being an IDispatch pointer, this selects the other overload instead of calling this one
    // again. Its reference then passes to the caller unchanged, without a further AddRef.
    IDispatch* made = nullptr;
    // A failure is the caller's to see, never S_OK without an object.
    const HRESULT result = GetDefaultPreferences(&made);
    if (FAILED(result)) return result;
    *preferences = made;
    return result;
}

// Blocks the calling thread until the background run signals its end, then returns the sink's
// text. On failure the out string stays null.
HRESULT TranslationEngine::Translate1(BSTR sourceText, IUnknown* errorInterface, BSTR* translatedText) {
    if (!translatedText) return E_POINTER;
    *translatedText = nullptr;
    return CarriedHResultEntryPoint([&]() -> HRESULT {
        LoadDefaultPreferencesIfUnset(errorInterface);
        ComPtr<MemoryTranslationSource> source = MakeComObject<MemoryTranslationSource>(BstrView(sourceText));
        ComPtr<MemoryTranslationSink> sink = MakeComObject<MemoryTranslationSink>();
        // An unnamed auto-reset event that starts unsignalled: the one wait that succeeds also
        // resets it.
        UniqueHandle done(CreateEventA(nullptr, FALSE, FALSE, nullptr));
        if (!done) return E_FAIL;
        ResetEvent(done.get());
        // The progress object gets the bare handle while done keeps ownership. Locals are
        // destroyed in reverse order, so the references held here to the background and progress
        // objects go before the handle is closed.
        ComPtr<TranslationEngineProgress> progress = MakeComObject<TranslationEngineProgress>(done.get());

        ComPtr<IDispatch> background;
        // The cast picks the overload that takes IUnknown pointers, since this call's error
        // interface is one. background holds a reference to the run throughout the wait below.
        const HRESULT started =
            static_cast<ITranslationEngine2*>(this)->StartTranslation(
                static_cast<ITranslationSource*>(source.Get()), static_cast<ITranslationSink*>(sink.Get()),
                static_cast<ISimpleTranslationProgress*>(progress.Get()), errorInterface,
                background.ReleaseAndGetAddressOf());
        // Must return before the wait, which has no timeout and would hang if no run came to
        // signal the event.
        if (FAILED(started)) return started;

        // Alertable, so that queued calls run while the run goes on.
        const HANDLE handle = done.get();
        // A queued call that runs during the wait ends it with WAIT_IO_COMPLETION, which matches
        // neither test, so the loop waits again.
        for (;;) {
            const DWORD waited = WaitForMultipleObjectsEx(1, &handle, FALSE, INFINITE, TRUE);
            if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED_0) break;
            if (waited == WAIT_FAILED) return E_FAIL;
        }
        std::u16string_view text = sink->Text();
        // Cuts at the first null character: for 'a', 'b', null, 'c' find gives 2 and "ab" remains.
        // Without a null, find gives npos and the whole text is kept.
        text = text.substr(0, text.find(u'\0'));
        *translatedText = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        if (!*translatedText) throw E_OUTOFMEMORY;
        return S_OK;
    });
}

// Here the error interface comes with the call and the stored one is not used. An object without
// IDispatch reaches Start as null, and the start context is null too.
HRESULT TranslationEngine::StartTranslation(IUnknown* translationSource, IUnknown* translationSink,
                                            IUnknown* translationProgress, IUnknown* errorInterface,
                                            IDispatch** backgroundTranslation) {
    if (!backgroundTranslation) return E_POINTER;
    return MappingEntryPoint([&]() -> HRESULT {
        LoadDefaultPreferencesIfUnset(errorInterface);
        *backgroundTranslation = nullptr;
        ComPtr<IDispatch> made;
        ComPtr<IBackgroundTranslation2> background = NewBackgroundTranslation(made);
        ThrowIfFailed(background->Start(Preferences().Get(), DispatchOf(translationSource).Get(),
                                        DispatchOf(translationSink).Get(), DispatchOf(translationProgress).Get(),
                                        DispatchOf(errorInterface).Get(), nullptr));
        *backgroundTranslation = made.Detach();
        return S_OK;
    });
}

// ---------------------------------------------------------------- ITranslationEngine

HRESULT TranslationEngine::GetPreferences(IUnknown** preferences) {
    if (!preferences) return E_POINTER;
    IDispatch* current = nullptr;
    // May create the default preferences as a side effect. The reference it takes passes to the
    // caller through the IUnknown pointer.
    const HRESULT result = get_Preferences(&current);
    *preferences = current;
    return result;
}

HRESULT TranslationEngine::SetPreferences(IUnknown* preferences) {
    // An object without IDispatch becomes null here, which has the same effect as clearing the
    // preferences.
    return put_Preferences(DispatchOf(preferences).Get());
}

// ---------------------------------------------------------------- facets of later layers

HRESULT TranslationEngine::GetHighLevelPOSName(UINT fineSrcPosID, BSTR* name) {
    if (!name) return E_POINTER;
    *name = nullptr;
    return MappingEntryPoint([&]() -> HRESULT {
        // An ID without a name is an invalid argument, kept apart from a failed allocation; the
        // out string is null in both cases.
        const std::optional<std::u16string_view> text = HighLevelPOSName(fineSrcPosID);
        if (!text) return E_INVALIDARG;
        *name = SysAllocStringLen(text->data(), static_cast<UINT>(text->size()));
        return *name ? S_OK : E_OUTOFMEMORY;
    });
}

// ---------------------------------------------------------------- features, browsing, error info

HRESULT TranslationEngine::FeatureSupported(BSTR featureName, LONG* supported) {
    if (!supported) return E_POINTER;
    return MappingEntryPoint([&]() -> HRESULT {
        // The feature name is compared in the ANSI code page. The answer is a plain 1 or 0, not
        // VARIANT_TRUE, which is -1.
        const std::string name = ToNarrow(BstrView(featureName), CP_ACP);
        *supported = IsFeatureSupported(name.c_str()) ? 1 : 0;
        return S_OK;
    });
}

HRESULT TranslationEngine::GetDictionaryBrowsingInterface(IDispatch* translationPreferneces, IDispatch** result) {
    if (!result) return E_INVALIDARG;
    *result = nullptr;
    if (!translationPreferneces) return E_INVALIDARG;
    return MappingEntryPoint([&]() -> HRESULT {
        // Browsing depends on services registered elsewhere; with none current, the call reports
        // E_NOTIMPL and result stays null.
        DictionaryBrowsingServices* services = CurrentDictionaryBrowsingServices();
        if (!services) return E_NOTIMPL;
        return services->CreateDictionaryBrowsingManager(translationPreferneces, result);
    });
}

HRESULT TranslationEngine::InterfaceSupportsErrorInfo(REFIID riid) {
    // S_FALSE is also a success code, so callers must compare with S_OK and not rely on SUCCEEDED.
    return riid == IID_ITranslationEngine ? S_OK : S_FALSE;
}

}  // namespace mv
