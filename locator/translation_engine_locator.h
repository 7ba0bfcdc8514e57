#pragma once
// The engine locator of a product line: answers which language pairs and
// engines are installed from the line's engine list (engine_list.h), and
// hands out a description object for each installed version of an engine.
//
// An engine's name is its full name without the version ("… Translation
// Engine" for "… Translation Engine 1.0"); the versions of one name are one
// engine. Lists keep the order of the engine list, without repeats; the
// versions of an engine come newest first. The flags are accepted and not
// used. A name asked for may also be a full name, which means that version.

#include "interfaces/locator.h"
#include "interfaces/locator_dispatch.h"
#include "locator/engine_list.h"
#include "locator/locator_identity.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/atl/server/server_module.h"

namespace mv::locator {

class TranslationEngineLocator final
    : public atl::DispatchObject<atl::DispatchImpl<ITranslationEngineLocator>> {
public:
    // The line's engine list, as the server library was built for.
    TranslationEngineLocator();
    explicit TranslationEngineLocator(const LocatorIdentity& identity);

    HRESULT LanguagePairs(LONG flags, VARIANT* pairs) override;
    HRESULT SourceLanguages(LONG flags, VARIANT* languages) override;
    HRESULT TargetLanguages(LONG flags, VARIANT* languages) override;
    HRESULT EngineNames(LONG flags, VARIANT* names) override;
    HRESULT EngineNamesForLanguagePair(BSTR languagePair, LONG flags, VARIANT* names) override;
    HRESULT LanguagePairsForEngine(BSTR engineName, VARIANT* pairs) override;
    HRESULT EngineSpecificationsForLanguagePair(BSTR languagePair, VARIANT* specifications) override;
    HRESULT EngineSpecifications(BSTR engineName, VARIANT* specifications) override;
    // The named version, or the newest version of the named engine; S_FALSE
    // and no object when nothing installed has that name.
    HRESULT EngineSpecificationByName(BSTR engineName, IDispatch** specification) override;

private:
    std::vector<InstalledEngine> ReadEngines() const;

    atl::ServerLock serverLock_;
    LocatorIdentity identity_;
};

}  // namespace mv::locator
