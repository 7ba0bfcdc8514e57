// The exports of the preferences component's in-process library.
#include "interfaces/ejprefs.h"
#include "mailproxy/ejprefs/ej_preferences.h"
#include "platform/atl/server/class_factory.h"

#define MV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Built on first use and shared by both exports, so they see the same lock count.
mv::atl::ServerModule& Module() {
    static mv::atl::ServerModule module;
    return module;
}

}  // namespace

MV_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (clsid != CLSID_EJPreferences) return CLASS_E_CLASSNOTAVAILABLE;
    // Makes sure the module exists before a factory is created.
    Module();
    return mv::atl::ClassFactory<mv::mail::EJPreferences>::Create()->QueryInterface(riid, object);
}

// S_OK permits unloading, so it is given only at a lock count of zero.
MV_EXPORT HRESULT DllCanUnloadNow() { return Module().LockCount() == 0 ? S_OK : S_FALSE; }
