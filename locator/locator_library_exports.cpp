// The exports of a line's locator server library: the class object that
// activation asks for, and the registration that mvregsvr (or a setup
// program) calls with the library's own path for %Module%.

#include <string>

#include "interfaces/locator.h"
#include "locator/translation_engine_locator.h"
#include "platform/atl/registrar/registrar.h"
#include "platform/atl/server/class_factory.h"
#include "platform/win32/module.h"

#define MV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr WORD kClassScriptId = 101;

// Holds the library's lock count: live locators and descriptions.
mv::atl::ServerModule& LocatorModule() {
    static mv::atl::ServerModule module;
    return module;
}

std::string LibraryPath() {
    char path[4096];
    const DWORD length = GetModuleFileNameA(mv::ThisModule(), path, sizeof path);
    return length > 0 && length < sizeof path ? std::string(path, length) : std::string();
}

HRESULT ApplyClassScript(bool registering) {
    const std::string path = LibraryPath();
    if (path.empty()) return E_UNEXPECTED;
    mv::atl::Registrar registrar;
    registrar.AddReplacement("Module", path);
    return registering ? registrar.RegisterResource(mv::ThisModule(), kClassScriptId)
                       : registrar.UnregisterResource(mv::ThisModule(), kClassScriptId);
}

}  // namespace

MV_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (clsid != CLSID_Locator) return CLASS_E_CLASSNOTAVAILABLE;
    LocatorModule();
    return mv::atl::ClassFactory<mv::locator::TranslationEngineLocator>::Create()->QueryInterface(riid, object);
}

MV_EXPORT HRESULT DllCanUnloadNow() { return LocatorModule().LockCount() == 0 ? S_OK : S_FALSE; }

MV_EXPORT HRESULT DllRegisterServer() { return ApplyClassScript(true); }

MV_EXPORT HRESULT DllUnregisterServer() { return ApplyClassScript(false); }
