#pragma once
// The example browser's applet object: the whole applet family on one dual
// table, carried out by the process's application object. It holds no state
// of its own besides one application lock for its lifetime.

#include "interfaces/applet.h"
#include "interfaces/applet_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/atl/server/server_module.h"
#include "platform/com/error_info.h"

namespace mv::examples {

class ComPiloExampleBrowser final : public ComObject<atl::DispatchImpl<IPiloExampleBrowser>, ISupportErrorInfo> {
public:
    ComPiloExampleBrowser();
    ~ComPiloExampleBrowser() override;

    HRESULT QueryInterface(REFIID riid, void** out) override;

    // IPiloVersion
    HRESULT GetVersion(BSTR* bstrTitle, BSTR* bstrPath, BSTR* bstrVersion) override;
    // IAppletInterface
    HRESULT Show() override;
    HRESULT PanelCommand(LONG lCommand, BSTR bstrCommand) override;
    HRESULT Command(LONG lCommand, BSTR bstrCommand) override;
    // IAppletInterface2
    HRESULT GetHwnd(LONG* hwnd) override;
    // IAppletInterface3
    HRESULT Inquire(LONG* bResult) override;
    // IAppletInterface4
    HRESULT ShowEx(IDispatch* dispInterface) override;
    HRESULT PanelCommandEx(LONG lCommand, BSTR bstrCommand, IDispatch* dispInterface) override;
    HRESULT CommandEx(LONG lCommand, BSTR bstrCommand, IDispatch* dispInterface) override;
    HRESULT Quit(LONG* lReturn) override;
    // ISupportErrorInfo
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

private:
    atl::ServerLock serverLock_;
};

// The class object that COM start-up registers.
ComPtr<IClassFactory> MakeComPiloExampleBrowserFactory();

}  // namespace mv::examples
