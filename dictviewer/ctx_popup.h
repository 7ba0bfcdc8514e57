#pragma once
// The dictionary viewer's applet object: ITenzoDictViewer (the multilingual
// line's applet interface) carried out by the process's application. Each
// object holds an application lock for its lifetime.

#include "interfaces/dictviewer.h"
#include "interfaces/dictviewer_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/atl/server/server_module.h"
#include "platform/com/error_info.h"

namespace mv::dictviewer {

class CTXPopup final : public ComObject<atl::DispatchImpl<ITenzoDictViewer>, ISupportErrorInfo> {
public:
    CTXPopup();
    ~CTXPopup() override;

    HRESULT QueryInterface(REFIID riid, void** out) override;

    // ITenzoAppletInterface; lCommand is not used.
    HRESULT Command(LONG lCommand, BSTR bstrCommand, BSTR bstrEnginePair) override;
    HRESULT GetHwnd(LONG* hwnd) override;
    HRESULT Quit(LONG* lReturn) override;
    // ISupportErrorInfo
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

private:
    atl::ServerLock serverLock_;
};

ComPtr<IClassFactory> MakeCTXPopupFactory();

}  // namespace mv::dictviewer
