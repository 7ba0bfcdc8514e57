#pragma once
// The add-in manager's automation class CPiloAddinSetup: the applet family
// and IPiloAddinSetup2 on one dual table, carried out by the process's
// application object. It holds one application lock for its lifetime.

#include "interfaces/addinsetup.h"
#include "interfaces/addinsetup_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/atl/server/server_module.h"
#include "platform/com/error_info.h"

namespace mv::addinsetup {

class CPiloAddinSetup final : public ComObject<atl::DispatchImpl<IPiloAddinSetup2>, ISupportErrorInfo> {
public:
    CPiloAddinSetup();
    ~CPiloAddinSetup() override;

    HRESULT QueryInterface(REFIID riid, void** out) override;
    // Late binding goes through IPiloAddinSetup's description: only the
    // one-argument ShowAddinHelp is reached that way.
    HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    HRESULT Invoke(DISPID member, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argumentError) override;

    HRESULT GetVersion(BSTR* bstrTitle, BSTR* bstrPath, BSTR* bstrVersion) override;
    HRESULT Show() override;
    HRESULT PanelCommand(LONG lCommand, BSTR bstrCommand) override;
    HRESULT Command(LONG lCommand, BSTR bstrCommand) override;
    HRESULT GetHwnd(LONG* hwnd) override;
    HRESULT AddAddinAll(LONG* lpStatus) override;
    HRESULT RemovAddinAll(LONG* lpStatus) override;
    HRESULT GetAddinFolder(BSTR* pFolder) override;
    HRESULT GetLocalFolder(BSTR* pFolder) override;
    HRESULT ShowAddinHelp(BSTR bstrHelpFile) override;
    HRESULT ShowAddinHelp2(LONG hwndParent, BSTR bstrHelpFile) override;
    // S_OK for IPiloAddinSetup only.
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

private:
    atl::ServerLock serverLock_;
};

// The class object that COM start-up registers; it refuses aggregation.
ComPtr<IClassFactory> MakeCPiloAddinSetupFactory();

}  // namespace mv::addinsetup
