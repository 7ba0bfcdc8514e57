// XlateHelper: identity, lifetime, error reporting and the engine pair.

#include "helper/xlate_helper.h"

#include "helper/helper_engine_access.h"
#include "helper/xlate_filter_adapter.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/win32/codepage.h"
#include "platform/win32/sync.h"

namespace mv::helper {

using atl::DispatchImpl;

namespace {

// In order, the messages say that starting the translation engine failed, that no translation
// engine is set, and that getting the engine pair failed.
constexpr char16_t kEngineStartFailed[] = u"翻訳エンジンの起動に失敗しました。";
constexpr char16_t kNoEngine[] = u"翻訳エンジンが設定されていません。";
constexpr char16_t kPairFailed[] = u"翻訳エンジンペアの取得に失敗しました。";

std::string Narrow(BSTR text) { return ToNarrow(BstrView(text), CP_ACP); }

}  // namespace

// SetEnginePair, IsEngineAvailable and GetEngineName all resolve pairs against this copy instead
// of reading the stored configurations on each call.
XlateHelper::XlateHelper() : configurations_(ReadStoredEngineConfigurations()) {}

XlateHelper::~XlateHelper() {
    // Stopping comes first, while the engine, the adapter and the event still exist. The event is
    // closed last, after the objects have been released.
    StopTranslate();
    engine_.Reset();
    preferences_.Reset();
    background_.Reset();
    adapterReference_.Reset();
    adapter_ = nullptr;
    if (lookupEvent_) CloseHandle(lookupEvent_);
}

HRESULT XlateHelper::QueryInterface(REFIID riid, void** out) {
    using Default = DispatchImpl<IXlateHelper4>;
    // The older helper interfaces and IDispatch are all answered through the IXlateHelper4
    // implementation, so clients of any version reach the same methods.
    return QueryInterfaceTable<Default, Via<IDispatch, Default>, Via<IXlateHelper3, Default>,
                               Via<IXlateHelper2, Default>, Via<IXlateHelper, Default>,
                               DispatchImpl<IDictionaryBrowsingLookupResultCallback>, ISupportErrorInfo>(this, riid,
                                                                                                         out);
}

HRESULT XlateHelper::InterfaceSupportsErrorInfo(REFIID riid) {
    // Only the four helper interfaces promise error info. The look-up callback, though
    // QueryInterface serves it, gets S_FALSE.
    return (riid == IID_IXlateHelper || riid == IID_IXlateHelper2 || riid == IID_IXlateHelper3 ||
            riid == IID_IXlateHelper4)
               ? S_OK
               : S_FALSE;
}

HRESULT XlateHelper::ReportError(std::u16string_view message, HRESULT failure) {
    // A success code must not be reported as an error: S_OK becomes DISP_E_EXCEPTION, while
    // E_NOINTERFACE stays as it is.
    const HRESULT result = FAILED(failure) ? failure : DISP_E_EXCEPTION;
    return mv::ReportError(result, GUID_NULL, kXlateHelperProgId, message);
}

void XlateHelper::ReleaseEngine() {
    engine_.Reset();
    preferences_.Reset();
}

std::u16string XlateHelper::CurrentPair() {
    Bstr pair;
    const HRESULT result = GetCurrentEnginePair(pair.ReleaseAndGetAddressOf());
    // Turns the result into an exception for callers that work with thrown HRESULTs. A success
    // code other than S_OK has no failure to throw, so E_FAIL takes its place.
    if (result != S_OK) throw FAILED(result) ? result : E_FAIL;
    return pair.Str();
}

void XlateHelper::ApplyPreferences() {
    // Preferences are optional: without an engine, a preference object or an answer from it, the
    // engine keeps the preferences it has and no error is reported.
    if (!engine_ || !preferences_) return;
    ComPtr<IDispatch> translationPreferences;
    if (FAILED(preferences_->GetTranslationPreferences(translationPreferences.ReleaseAndGetAddressOf())) ||
        !translationPreferences)
        return;
    engine_->put_Preferences(translationPreferences.Get());
}

// Works in two stages. An engine already held for the wanted pair is kept and only gets its
// preferences again; otherwise the engine and preference object are released and new ones are
// created from the stored configurations.
HRESULT XlateHelper::SetEnginePair(BSTR bstrPair) {
    try {
        const std::u16string wanted(BstrView(bstrPair));
        if (engine_) {
            Bstr held;
            const HRESULT result = GetCurrentEnginePair(held.ReleaseAndGetAddressOf());
            // A failure here leaves error info the caller must not see.
            if (FAILED(result)) SetErrorInfo(0, nullptr);
            // An engine that cannot name its pair is treated like one for another pair. The
            // preference object goes with it, since it belongs to the old pair.
            if (result != S_OK || held.View() != wanted) ReleaseEngine();
        }
        if (engine_) {
            ApplyPreferences();
            return S_OK;
        }

        EngineSpecification specification;
        // A locator that cannot be created leaves the specification empty and so ends in S_FALSE
        // below, not in an error. Other exceptions reach the outer handlers.
        try {
            specification = ResolveEngineSpecification(configurations_, Narrow(bstrPair));
        } catch (const TranslationEngineLocatorCreationError&) {
        }
        // S_FALSE means that no engine is configured for the pair. An engine held for a different
        // pair has already been released by then.
        if (specification.IsEmpty()) return S_FALSE;

        // Pairs other than these two have no preference object, and their engine runs with its own
        // preferences.
        const char16_t* preferencesProgId = wanted == u"English to Japanese"   ? u"PiloEJTransPref.EJPreferences"
                                            : wanted == u"Japanese to English" ? u"PiloJETransPref.JEPreferences"
                                                                               : nullptr;
        ComPtr<IDispatch> engine;
        try {
            engine = specification.GetRemoteTranslationEngine();
        } catch (HRESULT failure) {
            return ReportError(kEngineStartFailed, failure);
        }
        if (engine) engine_ = engine.As<ITranslationEngine3>();
        engine.Reset();

        if (preferencesProgId) {
            CLSID clsid{};
            // A preference object that is not registered or cannot be created is no failure, as
            // ApplyPreferences then returns without doing anything.
            if (SUCCEEDED(CLSIDFromProgID(preferencesProgId, &clsid)))
                CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IPiloTransPreferences,
                                 preferences_.ReleaseAndGetVoidAddressOf());
        }
        ApplyPreferences();
        return S_OK;
    } catch (HRESULT failure) {
        return ReportError(kEngineStartFailed, failure);
    } catch (...) {
        return ReportError(kEngineStartFailed, E_FAIL);
    }
}

HRESULT XlateHelper::IsEngineAvailable(BSTR bstrPair, LONG* bAvailable) {
    if (!bAvailable) return E_POINTER;
    *bAvailable = 0;
    // Only the configuration is resolved and no engine is started, so 1 says that the pair is
    // configured, not that its engine will start. Any exception counts as 0.
    try {
        *bAvailable = ResolveEngineSpecification(configurations_, Narrow(bstrPair)).IsEmpty() ? 0 : 1;
    } catch (...) {
        *bAvailable = 0;
    }
    return S_OK;
}

HRESULT XlateHelper::GetEngineName(BSTR bstrPair, BSTR* bstrName) {
    if (!bstrName) return E_POINTER;
    std::u16string name;
    try {
        const EngineSpecification specification = ResolveEngineSpecification(configurations_, Narrow(bstrPair));
        // An unknown pair and a failed look-up both give an empty name with S_OK, so callers have
        // to test the text.
        if (!specification.IsEmpty()) name = specification.FullName();
    } catch (...) {
        name.clear();
    }
    *bstrName = Bstr(std::u16string_view(name)).Detach();
    return S_OK;
}

HRESULT XlateHelper::GetCurrentEngine(IDispatch** dispEngine) {
    if (!dispEngine) return E_POINTER;
    *dispEngine = nullptr;
    // Without an engine the caller gets S_OK and a null pointer.
    if (engine_) engine_.As<IDispatch>().CopyTo(dispEngine);
    return S_OK;
}

HRESULT XlateHelper::SetCurrentEngine(IDispatch* dispEngine) {
    ComPtr<ITranslationEngine3> answer;
    if (dispEngine) dispEngine->QueryInterface(IID_ITranslationEngine3, answer.ReleaseAndGetVoidAddressOf());
    // Null, or an object without ITranslationEngine3, leaves the helper with no engine and still
    // returns S_OK.
    if (answer != engine_) engine_ = answer;
    return S_OK;
}

HRESULT XlateHelper::GetCurrentEnginePair(BSTR* bstrEnginePair) {
    if (!bstrEnginePair) return E_POINTER;
    *bstrEnginePair = nullptr;
    if (!engine_) return ReportError(kNoEngine);
    try {
        ComPtr<IDispatch> object;
        // The pair is asked of the engine itself and not remembered from SetEnginePair, so it also
        // holds for an engine handed in through SetCurrentEngine.
        HRESULT result = engine_->get_TranslationEngineSpecification(object.ReleaseAndGetAddressOf());
        if (FAILED(result)) return ReportError(kPairFailed, result);
        auto specification = object.As<ITranslationEngineSpecification>();
        if (!specification) return ReportError(kPairFailed, E_NOINTERFACE);
        Bstr pair;
        result = specification->get_LanguagePair(pair.ReleaseAndGetAddressOf());
        // A null BSTR is a valid empty string in COM. It is replaced by an allocated empty one
        // below, and the caller owns the string in either case.
        if (FAILED(result)) return ReportError(kPairFailed, result);
        *bstrEnginePair = pair.Get() ? pair.Detach() : SysAllocString(u"");
        return S_OK;
    } catch (...) {
        return ReportError(kPairFailed, E_FAIL);
    }
}

// Both inputs are ignored, and the answer is an empty pair whatever the browser shows.
HRESULT XlateHelper::GetIEEnginePair(IDispatch* /*dispIEInfo*/, LONG /*lIEInfo*/, BSTR* bstrEnginePair) {
    if (!bstrEnginePair) return E_POINTER;
    *bstrEnginePair = SysAllocString(u"");
    return S_OK;
}

}  // namespace mv::helper
