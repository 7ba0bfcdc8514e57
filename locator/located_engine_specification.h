#pragma once
// The locator's description of one installed engine, made from its entry in
// the engine list. Unlike the description an engine gives of itself, every
// GetRemoteTranslationEngine creates a new engine by the entry's ProgID.

#include "interfaces/engine.h"
#include "interfaces/engine_dispatch.h"
#include "locator/engine_list.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/atl/server/server_module.h"

namespace mv::locator {

class LocatedEngineSpecification final
    : public atl::DispatchObject<atl::DispatchImpl<ITranslationEngineSpecification>> {
public:
    explicit LocatedEngineSpecification(InstalledEngine engine) : engine_(std::move(engine)) {}

    HRESULT get_FullName(BSTR* name) override;
    HRESULT get_VersionIndependentFullName(BSTR* name) override;
    // The list names no family; the text is empty.
    HRESULT get_FamilyName(BSTR* name) override;
    HRESULT get_MajorVersionName(BSTR* name) override;
    // The list holds no build details; the full name stands for them.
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
    // A new engine object; the failure of its activation otherwise.
    HRESULT GetRemoteTranslationEngine(IDispatch** engine) override;

    const InstalledEngine& Engine() const { return engine_; }

private:
    atl::ServerLock serverLock_;
    InstalledEngine engine_;
};

}  // namespace mv::locator
