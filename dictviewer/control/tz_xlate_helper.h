#pragma once
// "TZHelper.XlateHelper" as the dictionary viewer needs it: SetEnginePair
// picks the engine of a language pair through the engine locator (the pair's
// first engine, made with its preferences; an engine of the same pair already
// held is kept), GetCurrentEngine hands it out. The helper's other members
// are not served here (E_NOTIMPL).

#include <string>

#include "interfaces/tzhelper.h"
#include "interfaces/tzhelper_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/atl/server/server_module.h"
#include "platform/com/error_info.h"

namespace mv::dictviewer {

class TZXlateHelper final : public atl::DispatchObject<atl::DispatchImpl<ITZXlateHelper>> {
public:
    HRESULT SetEnginePair(BSTR bstrPair) override;
    HRESULT Unused8() override { return E_NOTIMPL; }
    HRESULT Unused9() override { return E_NOTIMPL; }
    HRESULT Unused10() override { return E_NOTIMPL; }
    HRESULT Unused11() override { return E_NOTIMPL; }
    HRESULT Unused12() override { return E_NOTIMPL; }
    HRESULT Unused13() override { return E_NOTIMPL; }
    HRESULT Unused14() override { return E_NOTIMPL; }
    HRESULT Unused15() override { return E_NOTIMPL; }
    HRESULT Unused16() override { return E_NOTIMPL; }
    HRESULT Unused17() override { return E_NOTIMPL; }
    HRESULT Unused18() override { return E_NOTIMPL; }
    HRESULT GetCurrentEngine(IDispatch** dispEngine) override;

private:
    ComPtr<IDispatch> engine_;
    std::string pair_;
    atl::ServerLock serverLock_;
};

}  // namespace mv::dictviewer
