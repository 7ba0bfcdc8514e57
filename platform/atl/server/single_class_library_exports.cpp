// The exports of a server library that serves one class: the class object
// that activation asks for, and the registration that mvregsvr (or a setup
// program) calls with the library's own path for %Module%. Each library is
// built from this file (see mv_single_class_server) with its class in
// MV_SERVED_CLASS, its object in MV_SERVED_OBJECT and their header in
// MV_SERVED_HEADER.

#include "platform/atl/registrar/registry_resource.h"
#include "platform/atl/server/class_factory.h"
#include "platform/win32/module.h"
#include MV_SERVED_HEADER

#define MV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr WORD kClassScriptId = 101;

// Holds the library's lock count: its live objects and locks.
mv::atl::ServerModule& LibraryModule() {
    static mv::atl::ServerModule module;
    return module;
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

MV_EXPORT HRESULT DllRegisterServer() { return mv::atl::ApplyLibraryScript(mv::ThisModule(), kClassScriptId, true); }

MV_EXPORT HRESULT DllUnregisterServer() {
    return mv::atl::ApplyLibraryScript(mv::ThisModule(), kClassScriptId, false);
}
