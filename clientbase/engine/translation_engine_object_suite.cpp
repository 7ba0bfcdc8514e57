/*
 * Builds and holds one engine with its preferences and its editor, each made when first asked for.
 * The engine spec is the source: it yields the engine, the engine yields preferences that are set
 * back into it, and the spec's ProgID yields the editor, which is handed the same preferences. A
 * failure while making engine or preferences drops both and leaves the spec for another try.
 */
#include "clientbase/engine/translation_engine_object_suite.h"

#include "clientbase/engine/engine_interface_set.h"
#include "interfaces/preferences_editor.h"
#include "platform/com/activation.h"
#include "platform/win32/codepage.h"

namespace mv::client {

namespace {

constexpr DWORD kAnyContext = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER;

// SetPreferencesObject on the newest editor interface the object serves.
template <class Editor, class... Older>
HRESULT HandOver(IUnknown* editor, IDispatch* preferences) {
    // The list runs from newest to oldest, and the first interface served decides: its failure is
    // returned without trying an older one.
    ComPtr<Editor> newest;
    if (SUCCEEDED(editor->QueryInterface(IidOf<Editor>(), newest.ReleaseAndGetVoidAddressOf())) && newest)
        return newest->SetPreferencesObject(preferences);
    if constexpr (sizeof...(Older) > 0) {
        return HandOver<Older...>(editor, preferences);
    } else {
        return E_NOINTERFACE;
    }
}

}  // namespace

TranslationEngineObjectSuite::TranslationEngineObjectSuite(EngineSpecWrapper specification)
    : spec(std::move(specification)) {}

TranslationEngineObjectSuite::TranslationEngineObjectSuite(IDispatch* engineObject, IDispatch* preferencesObject,
                                                           IDispatch* specification)
    : spec(specification), engine(engineObject), preferences(preferencesObject) {
    // Only an HRESULT is absorbed here; an exception of another type leaves the constructor.
    if (!specification && engine) {
        try {
            spec = EngineSpecWrapper(EngineInterfaceSet(engine.Get()).Specification().Get());
        } catch (HRESULT) {
            // An engine that cannot describe itself leaves the engine spec empty.
        }
    }
}

// Dependents go first: the editor, then the preferences, then the engine. The spec stays, so
// GetEngine can start again from it.
void TranslationEngineObjectSuite::ReleaseEngine() {
    preferencesEditor.Reset();
    preferences.Reset();
    engine.Reset();
}

ComPtr<IDispatch> TranslationEngineObjectSuite::GetEngine() {
    if (engine && preferences) return engine;
    try {
        // Without an engine, any preferences or editor still held belong to none, so they are
        // dropped before a new engine is made.
        if (!engine) {
            ReleaseEngine();
            if (spec.IsEmpty()) throw E_NOINTERFACE;
            engine = spec.GetRemoteTranslationEngine();
            if (!engine) throw TranslationEngineCreationError_CannotBeStarted{};
        }
        const EngineInterfaceSet view(engine.Get());
        if (!preferences) {
            preferences = view.Preferences();
            if (!preferences) preferences = view.GetDefaultPreferences();
            if (!preferences) throw TranslationPreferencesCreationError_CannotBeStarted{};
        }
        // Preferences read from the engine are set back as well, so its own and the default ones
        // take the same path.
        view.SetPreferences(preferences.Get());
    } catch (...) {
        ReleaseEngine();
        throw;
    }
    return engine;
}

ComPtr<IDispatch> TranslationEngineObjectSuite::GetPreferences() {
    // GetEngine, as written here, fills the preferences too or throws, so the result is not null.
    if (!preferences) GetEngine();
    return preferences;
}

ComPtr<IUnknown> TranslationEngineObjectSuite::GetPreferencesEditor() {
    if (preferencesEditor) return preferencesEditor;
    const std::string progId = spec.PreferencesEditorProgIDA();
    if (progId.empty()) throw TranslationPreferencesCreationError_NotSupported{};
    CLSID clsid{};
    if (FAILED(CLSIDFromProgID(ToWide(progId, CP_ACP).c_str(), &clsid)))
        throw TranslationPreferencesCreationError_CannotBeFound{};
    if (FAILED(CoCreateInstance(clsid, nullptr, kAnyContext, IidOf<IUnknown>(),
                                preferencesEditor.ReleaseAndGetVoidAddressOf())) ||
        !preferencesEditor) {
        preferencesEditor.Reset();
        throw TranslationPreferencesCreationError_CannotBeStarted{};
    }
    // Hands over the preferences as they stand, without making them: call GetEngine first, or the
    // editor may be given null.
    const HRESULT result =
        HandOver<ITranslationPreferencesEditor4, ITranslationPreferencesEditor3, ITranslationPreferencesEditor2,
                 ITranslationPreferencesEditor>(preferencesEditor.Get(), preferences.Get());
    if (FAILED(result)) throw result;
    return preferencesEditor;
}

ComPtr<IUnknown> CreateAppletByProgID(const std::string& progId) {
    static constexpr char kName[] = "Dictionary Browser";
    CLSID clsid{};
    if (FAILED(CLSIDFromProgID(ToWide(progId, CP_ACP).c_str(), &clsid)))
        throw AppletCreationError_CannotBeFound{{kName}};
    ComPtr<IUnknown> applet;
    if (FAILED(CoCreateInstance(clsid, nullptr, kAnyContext, IidOf<IUnknown>(), applet.ReleaseAndGetVoidAddressOf())) ||
        !applet)
        throw AppletCreationError_CannotBeStarted{{kName}};
    return applet;
}

}  // namespace mv::client
