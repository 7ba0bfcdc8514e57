// The exports of the removal object's library (libOfficeAddinRemover.so):
// the class object, and the registration that the add-in manager calls with
// the library beside its program.

#include <string>

#include "addinsetup/standins/office_addin_remover.h"
#include "platform/atl/registrar/registrar.h"
#include "platform/atl/server/class_factory.h"
#include "platform/win32/module.h"

#define MV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr WORD kClassScriptId = 101;

mv::atl::ServerModule& RemoverModule() {
    static mv::atl::ServerModule module;
    return module;
}

HRESULT ApplyClassScript(bool registering) {
    char path[4096];
    const DWORD length = GetModuleFileNameA(mv::ThisModule(), path, sizeof path);
    if (length == 0 || length >= sizeof path) return E_UNEXPECTED;
    mv::atl::Registrar registrar;
    registrar.AddReplacement("Module", std::string(path, length));
    return registering ? registrar.RegisterResource(mv::ThisModule(), kClassScriptId)
                       : registrar.UnregisterResource(mv::ThisModule(), kClassScriptId);
}

}  // namespace

// No DllCanUnloadNow: the office runtime it brings into the process stays.
MV_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (clsid != CLSID_DelOfficeAddinClass) return CLASS_E_CLASSNOTAVAILABLE;
    RemoverModule();
    return mv::atl::ClassFactory<mv::addinsetup::DelOfficeAddinClass>::Create()->QueryInterface(riid, object);
}

MV_EXPORT HRESULT DllRegisterServer() { return ApplyClassScript(true); }

MV_EXPORT HRESULT DllUnregisterServer() { return ApplyClassScript(false); }
