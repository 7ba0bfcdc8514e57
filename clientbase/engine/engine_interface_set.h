#pragma once
// One engine object seen through the newest of its interface versions:
// ITranslationEngine3, else ITranslationEngine2, else ITranslationEngine.
// Failures are thrown as HRESULTs; E_NOINTERFACE when the object serves none.

#include "interfaces/engine.h"
#include "platform/com/com_ptr.h"

namespace mv::client {

class EngineInterfaceSet {
public:
    explicit EngineInterfaceSet(IDispatch* engine);

    // The engine's current preferences object; null when it holds none.
    ComPtr<IDispatch> Preferences() const;
    void SetPreferences(IDispatch* preferences) const;
    // A new preferences object of the engine's defaults (may be null).
    ComPtr<IDispatch> GetDefaultPreferences() const;
    // The engine's description of itself (ITranslationEngine3 only); null
    // for older engines.
    ComPtr<IDispatch> Specification() const;

    // Where the engine reports errors: the engine's own ErrorInterface for
    // ITranslationEngine3, else kept here and handed to StartTranslation.
    void SetErrorInterface(IDispatch* errors);
    // Starts a background translation; the result carries a reference.
    ComPtr<IDispatch> StartTranslation(IDispatch* source, IDispatch* sink, IDispatch* progress,
                                       IDispatch* startContext) const;

private:
    ComPtr<IDispatch> engine_;
    ComPtr<ITranslationEngine3> newest_;
    ComPtr<ITranslationEngine2> second_;
    ComPtr<ITranslationEngine> oldest_;
    ComPtr<IDispatch> errors_;
};

}  // namespace mv::client
