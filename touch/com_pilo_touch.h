#pragma once
// The touch window's applet object: IPiloTouch on one dual table with the
// applet interfaces it derives from, carried out by the application object.
// It holds one application lock for its lifetime. IPiloVersion is in the
// table but not answered by QueryInterface.

#include "interfaces/touch.h"
#include "interfaces/touch_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/atl/server/server_module.h"
#include "platform/com/error_info.h"

namespace mv::touch {

class CPiloTouch final : public ComObject<atl::DispatchImpl<IPiloTouch>, ISupportErrorInfo> {
public:
    CPiloTouch();
    ~CPiloTouch() override;

    HRESULT QueryInterface(REFIID riid, void** out) override;

    HRESULT GetVersion(BSTR* bstrTitle, BSTR* bstrPath, BSTR* bstrVersion) override;
    HRESULT Show() override { return S_OK; }
    HRESULT PanelCommand(LONG lCommand, BSTR bstrCommand) override { return Command(lCommand, bstrCommand); }
    HRESULT Command(LONG lCommand, BSTR bstrCommand) override;
    HRESULT GetHwnd(LONG* hwnd) override;
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

private:
    atl::ServerLock serverLock_;
};

ComPtr<IClassFactory> MakePiloTouchFactory();

}  // namespace mv::touch
