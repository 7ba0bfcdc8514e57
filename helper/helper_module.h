#pragma once
// The helper module (TenzoHelper): its lock count of live objects and server
// locks, and the entry points its shared library exports: the class object
// of XlateHelper, whether the module may unload, and registration.

#include "platform/atl/server/server_module.h"
#include "platform/com/unknown.h"

namespace mv::helper {

class HelperModule final : public atl::ServerModule {
public:
    static HelperModule& Instance();
};

// One lock on the helper module while the holder lives.
class HelperModuleLock {
public:
    HelperModuleLock() { HelperModule::Instance().Lock(); }
    ~HelperModuleLock() { HelperModule::Instance().Unlock(); }
    HelperModuleLock(const HelperModuleLock&) = delete;
    HelperModuleLock& operator=(const HelperModuleLock&) = delete;
};

// The class object of XlateHelper; CLASS_E_CLASSNOTAVAILABLE for any other class.
HRESULT GetHelperClassObject(REFCLSID clsid, REFIID riid, void** object);
// S_OK when no object and no server lock is live, else S_FALSE.
HRESULT CanUnloadHelperNow();
// Applies the registry script with the module's path for "%MODULE%" and
// registers the type library (and removes both).
HRESULT RegisterHelperServer(const std::u16string& modulePath);
HRESULT UnregisterHelperServer(const std::u16string& modulePath);

}  // namespace mv::helper
