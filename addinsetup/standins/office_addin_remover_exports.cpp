// The exports of the removal object's library (libOfficeAddinRemover.so):
// the class object, and the registration that the add-in manager calls with
// the library beside its program.

#include "addinsetup/standins/office_addin_remover.h"
#include "platform/atl/registrar/registry_resource.h"
#include "platform/atl/server/class_factory.h"
#include "platform/win32/module.h"

#define MV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr WORD kClassScriptId = 101;

mv::atl::ServerModule& RemoverModule() {
    static mv::atl::ServerModule module;
    return module;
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

MV_EXPORT HRESULT DllRegisterServer() { return mv::atl::ApplyLibraryScript(mv::ThisModule(), kClassScriptId, true); }

MV_EXPORT HRESULT DllUnregisterServer() {
    return mv::atl::ApplyLibraryScript(mv::ThisModule(), kClassScriptId, false);
}
