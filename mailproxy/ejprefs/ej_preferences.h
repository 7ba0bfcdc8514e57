#pragma once
// The engine preferences the mail proxy's engine translates with: the add-in
// line's engine's default preferences, made on first use and handed out as
// the same object afterwards, so that what a caller sets on it stays.
#include "interfaces/ejprefs_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/atl/server/server_module.h"

namespace mv::mail {

class EJPreferences final : public atl::DispatchObject<atl::DispatchImpl<IEJPreferences>> {
public:
    HRESULT GetPreferences(IDispatch** preferences) override;

private:
    atl::ServerLock lock_;
    ComPtr<IDispatch> preferences_;
};

}  // namespace mv::mail
