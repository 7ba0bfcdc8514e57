#pragma once
// The bar module (PiloBrowserBar): the lock count of its live bands, command
// objects and server locks, the table of its four classes, and the entry
// points its shared library exports.

#include <string>

#include "platform/atl/server/server_module.h"
#include "platform/com/unknown.h"

namespace mv::browserbar::module {

class BarModule final : public atl::ServerModule {
public:
    static BarModule& Instance();
};

// One lock on the bar module while the holder lives (a member of every band
// and command object).
class BarModuleLock {
public:
    BarModuleLock() { BarModule::Instance().Lock(); }
    ~BarModuleLock() { BarModule::Instance().Unlock(); }
    BarModuleLock(const BarModuleLock&) = delete;
    BarModuleLock& operator=(const BarModuleLock&) = delete;
};

// The class object of a class of the table, made on first request and kept;
// CLASS_E_CLASSNOTAVAILABLE (and null) for any other CLSID.
HRESULT GetBarClassObject(REFCLSID clsid, REFIID riid, void** object);
// S_OK when no object and no server lock is live, else S_FALSE.
HRESULT CanUnloadBarNow();
// The classes' scripts in table order with the module's path for "%MODULE%",
// the command objects' safety categories and the type library; then, not
// reported, the two bands' explorer-bar categories.
HRESULT RegisterBarServer(const std::u16string& modulePath);
// The reverse; failures are not reported.
HRESULT UnregisterBarServer(const std::u16string& modulePath);

}  // namespace mv::browserbar::module
