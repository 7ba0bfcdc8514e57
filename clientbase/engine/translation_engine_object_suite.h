#pragma once
// The objects of one engine that a client works with: its engine spec, the
// engine object and the preferences object set into it. Engine and
// preferences are made on first demand, from the engine spec.

#include "clientbase/engine/engine_access_errors.h"
#include "clientbase/engine/engine_locator_wrapper.h"
#include "platform/com/com_ptr.h"

namespace mv::client {

class TranslationEngineObjectSuite {
public:
    TranslationEngineObjectSuite() = default;
    explicit TranslationEngineObjectSuite(EngineSpecWrapper specification);
    // Objects the caller supplies, any of them null. Without an engine spec
    // the engine is asked for its own (ITranslationEngine3); an older engine,
    // or a failure, leaves it empty.
    TranslationEngineObjectSuite(IDispatch* engine, IDispatch* preferences, IDispatch* specification);
    virtual ~TranslationEngineObjectSuite() = default;

    // The engine (a reference for the caller), made with its preferences when
    // either is missing: the engine's own preferences, else its defaults, set
    // back into it. TranslationEngineCreationError_CannotBeStarted when the
    // engine spec gives no engine,
    // TranslationPreferencesCreationError_CannotBeStarted when the engine
    // gives no preferences; HRESULTs as thrown. After a failure the suite
    // holds its engine spec only.
    virtual ComPtr<IDispatch> GetEngine();
    // The preferences (a reference for the caller), making the engine first
    // when they are missing.
    ComPtr<IDispatch> GetPreferences();
    // The engine's preferences editor (a reference for the caller), made on
    // first demand by the engine spec's PreferencesEditorProgID and given the
    // suite's preferences through the newest editor interface it serves.
    // TranslationPreferencesCreationError_NotSupported when the engine names
    // no editor, _CannotBeFound when its ProgID is not registered,
    // _CannotBeStarted when it cannot be created; E_NOINTERFACE when it serves
    // no editor interface (it stays in the suite then).
    ComPtr<IUnknown> GetPreferencesEditor();

    const EngineSpecWrapper& Specification() const { return spec; }
    bool HasEngine() const { return static_cast<bool>(engine); }
    bool HasPreferencesEditor() const { return static_cast<bool>(preferencesEditor); }
    // Back to the engine spec alone (the editor is let go too).
    void ReleaseEngine();

protected:
    EngineSpecWrapper spec;
    ComPtr<IDispatch> engine;
    ComPtr<IDispatch> preferences;
    ComPtr<IUnknown> preferencesEditor;
};

// The object of a ProgID (a reference for the caller), as the dictionary
// browser is made: AppletCreationError_CannotBeFound when the ProgID is not
// registered, AppletCreationError_CannotBeStarted when the object cannot be
// created, both naming "Dictionary Browser".
ComPtr<IUnknown> CreateAppletByProgID(const std::string& progId);

}  // namespace mv::client
