#pragma once
// "TZPickwell.Application": tells TenzoQuick's hot key what the user has
// selected in the program in front, read from the display's primary
// selection. One object answers any number of calls.

#include "interfaces/suite_components.h"
#include "interfaces/suite_components_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/atl/server/server_module.h"
#include "platform/com/com_ptr.h"

namespace mv::pickwell {

inline constexpr CLSID CLSID_SelectionWatcher = {
    0x5BAA49E5, 0xD0F0, 0x41A0, {0x87, 0x6E, 0xBE, 0xF2, 0x9A, 0x58, 0xA7, 0xB5}};

// How long an owner of the selection may take to hand over its text.
inline constexpr unsigned kSelectionWaitMs = 2000;

class SelectionWatcher final : public atl::DispatchObject<atl::DispatchImpl<ISelectionWatcher>> {
public:
    // The text, or null when nothing is selected or the display cannot be
    // read (the caller then keeps its own text).
    HRESULT GetSelectedText(BSTR* text) override;

private:
    atl::ServerLock lock_;
};

// The class object that activation asks for, and the server's lock count.
ComPtr<IClassFactory> MakeSelectionWatcherFactory();
LONG PickwellLockCount();
// The program: registration switches, or serving until the last object is
// gone when COM started it.
int RunPickwell(int argc, char** argv);

}  // namespace mv::pickwell
