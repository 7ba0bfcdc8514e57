#pragma once
// The editor's automation object: the applet family and IPiloExampleEditor
// on one dual table, carried out by the process's application object on the
// main thread. It holds one application lock for its lifetime.

#include "interfaces/exmeditor.h"
#include "interfaces/exmeditor_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/atl/server/server_module.h"
#include "platform/com/error_info.h"

namespace mv::examples {

class PiloExampleEditorCom final : public ComObject<atl::DispatchImpl<IPiloExampleEditor>, ISupportErrorInfo> {
public:
    PiloExampleEditorCom();
    ~PiloExampleEditorCom() override;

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
    // IPiloExampleEditor
    HRESULT SetModifyObject(LONG bCreate, LONG lSystem, BSTR bstrID, BSTR bstrDB, BSTR bstrMainCategory,
                            BSTR bstrSubCategory, BSTR bstrTitleJ, BSTR bstrTitleE, BSTR bstrTextJ, BSTR bstrTextE,
                            BSTR bstrMemo) override;
    HRESULT SetModifiedID(BSTR bstrOldID, BSTR bstrNewID, BSTR bstrNewMemo) override;
    HRESULT SetDeletedID(BSTR bstrDB, BSTR bstrMainCategory, BSTR bstrSubCategory, BSTR bstrContentID) override;
    HRESULT IsDirty(LONG* bDirty) override;
    HRESULT IsDialog(LONG* bDialog) override;
    // ISupportErrorInfo
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

private:
    atl::ServerLock serverLock_;
};

// The class object that COM start-up registers.
ComPtr<IClassFactory> MakePiloExampleEditorComFactory();

}  // namespace mv::examples
