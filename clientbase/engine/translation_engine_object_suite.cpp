#include "clientbase/engine/translation_engine_object_suite.h"

#include "clientbase/engine/engine_interface_set.h"

namespace mv::client {

TranslationEngineObjectSuite::TranslationEngineObjectSuite(EngineSpecWrapper specification)
    : spec(std::move(specification)) {}

TranslationEngineObjectSuite::TranslationEngineObjectSuite(IDispatch* engineObject, IDispatch* preferencesObject,
                                                           IDispatch* specification)
    : spec(specification), engine(engineObject), preferences(preferencesObject) {
    if (!specification && engine) {
        try {
            spec = EngineSpecWrapper(EngineInterfaceSet(engine.Get()).Specification().Get());
        } catch (HRESULT) {
            // An engine that cannot describe itself leaves the engine spec empty.
        }
    }
}

void TranslationEngineObjectSuite::ReleaseEngine() {
    preferences.Reset();
    engine.Reset();
}

ComPtr<IDispatch> TranslationEngineObjectSuite::GetEngine() {
    if (engine && preferences) return engine;
    try {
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
        view.SetPreferences(preferences.Get());
    } catch (...) {
        ReleaseEngine();
        throw;
    }
    return engine;
}

ComPtr<IDispatch> TranslationEngineObjectSuite::GetPreferences() {
    if (!preferences) GetEngine();
    return preferences;
}

}  // namespace mv::client
