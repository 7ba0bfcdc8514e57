/*
 * Makes and keeps one engine, that of the last language pair set with success, and hands out
 * references to it; exceptions from the engine code end here as HRESULTs.
 */
#include "dictviewer/control/tz_xlate_helper.h"

#include "clientbase/engine/engine_access_errors.h"
#include "clientbase/engine/engine_locator_wrapper.h"
#include "clientbase/engine/translation_engine_object_suite.h"
#include "platform/com/bstr.h"
#include "platform/win32/codepage.h"

namespace mv::dictviewer {

HRESULT TZXlateHelper::SetEnginePair(BSTR bstrPair) {
    const std::string pair = ToNarrow(BstrView(bstrPair), CP_ACP);
    if (engine_ && pair == pair_) return S_OK;
    try {
        client::EngineLocatorWrapper locator;
        const std::vector<std::string> names = locator.EngineNamesForPairA(pair, 1);
        if (names.empty()) return E_INVALIDARG;
        client::TranslationEngineObjectSuite suite(locator.SpecificationForEngineA(names.front()));
        ComPtr<IDispatch> engine = suite.GetEngine();
        if (!engine) return E_FAIL;
        // Engine and pair change only once the new engine exists, so a failed call leaves the
        // earlier pair and its engine in place.
        engine_ = std::move(engine);
        pair_ = pair;
        return S_OK;
    } catch (HRESULT failure) {
        return failure;
    } catch (const client::TranslationEngineLocatorCreationError&) {
        return REGDB_E_CLASSNOTREG;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT TZXlateHelper::GetCurrentEngine(IDispatch** dispEngine) {
    // The caller owns the reference it gets. Before any successful SetEnginePair the call still
    // returns S_OK, with a null engine.
    if (!dispEngine) return E_POINTER;
    *dispEngine = ComPtr<IDispatch>(engine_).Detach();
    return S_OK;
}

}  // namespace mv::dictviewer
