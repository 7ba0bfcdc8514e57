// The exports of the dictionary tools' server libraries (the control, and the
// helper stand-in): the class object that activation asks for, and the
// registration that mvregsvr (or a setup program) calls with the library's
// own path for %Module%. Each library is built from this file with its class
// in MV_SERVED_CLASS and its factory in MV_SERVED_OBJECT.

#include <string>

#include "platform/atl/registrar/registrar.h"
#include "platform/atl/server/class_factory.h"
#include "platform/win32/module.h"
#include MV_SERVED_HEADER

#define MV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr WORD kClassScriptId = 101;

mv::atl::ServerModule& LibraryModule() {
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
    if (clsid != MV_SERVED_CLASS) return CLASS_E_CLASSNOTAVAILABLE;
    LibraryModule();
    return mv::atl::ClassFactory<MV_SERVED_OBJECT>::Create()->QueryInterface(riid, object);
}

MV_EXPORT HRESULT DllCanUnloadNow() { return LibraryModule().LockCount() == 0 ? S_OK : S_FALSE; }

MV_EXPORT HRESULT DllRegisterServer() { return ApplyClassScript(true); }

MV_EXPORT HRESULT DllUnregisterServer() { return ApplyClassScript(false); }
