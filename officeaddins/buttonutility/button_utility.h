#pragma once
// "TenzoAddinBtnUtil.Application": tells the add-ins which component serves
// a panel button in their host (always with option 0) and shows the window
// that sets the buttons up.

#include "interfaces/addinbtnutil.h"
#include "interfaces/addinbtnutil_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/atl/server/server_module.h"
#include "platform/com/com_ptr.h"

namespace mv::officeaddins {

class ButtonUtility final : public atl::DispatchObject<atl::DispatchImpl<IAddinBtnUtil>> {
public:
    HRESULT GetBottunProgID(SHORT command, BSTR host, BSTR* progId) override;
    HRESULT GetBottunOption(SHORT command, BSTR host, SHORT* option) override;
    HRESULT Show() override;
    HRESULT Command(SHORT command, BSTR host) override;
    HRESULT GetHwnd(LONG* hwnd) override;

private:
    atl::ServerLock serverLock_;
};

ComPtr<IClassFactory> MakeButtonUtilityFactory();

}  // namespace mv::officeaddins
