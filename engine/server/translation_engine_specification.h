#pragma once
// What an engine says about itself: names, versions, language pair and the
// companion programs, and the engine itself. Holds its engine and the
// server's lock for its whole life.

#include "engine/server/engine_server_module.h"
#include "interfaces/engine.h"
#include "interfaces/engine_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"

namespace mv {

class TranslationEngineSpecification final
    : public atl::DispatchObject<atl::DispatchImpl<ITranslationEngineSpecification>> {
public:
    explicit TranslationEngineSpecification(IDispatch* engine) : engine_(engine) {}

    HRESULT get_FullName(BSTR* name) override;
    HRESULT get_VersionIndependentFullName(BSTR* name) override;
    HRESULT get_FamilyName(BSTR* name) override;
    HRESULT get_MajorVersionName(BSTR* name) override;
    HRESULT get_DetailedVersionInfo(BSTR* info) override;
    HRESULT get_LanguagePair(BSTR* pair) override;
    HRESULT get_SourceLanguage(BSTR* language) override;
    HRESULT get_TargetLanguage(BSTR* language) override;
    HRESULT get_TranslationEngineProgID(BSTR* progID) override;
    HRESULT get_PreferencesEditorProgID(BSTR* progID) override;
    HRESULT get_DictionaryBrowserProgID(BSTR* progID) override;
    HRESULT get_UserDictionaryEditorProgID(BSTR* progID) override;
    HRESULT get_TMAEditorProgID(BSTR* progID) override;
    HRESULT get_FuzzyMatchEditorProgID(BSTR* progID) override;
    // The engine that made this object, the same one every time.
    HRESULT GetRemoteTranslationEngine(IDispatch** engine) override;

private:
    EngineServerLock serverLock_;
    ComPtr<IDispatch> engine_;
};

}  // namespace mv
