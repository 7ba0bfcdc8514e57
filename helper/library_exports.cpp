// The exports of the TenzoHelper library, the in-process server that its
// hosts load through the class's InprocServer32 key.

#include "helper/helper_module.h"
#include "platform/win32/codepage.h"
#include "platform/win32/module.h"

#define MV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::u16string ModulePath() {
    char path[4096] = {};
    const DWORD length = GetModuleFileNameA(mv::ThisModule(), path, sizeof(path));
    return mv::ToWide(std::string_view(path, length), CP_ACP);
}

}  // namespace

MV_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
    return mv::helper::GetHelperClassObject(clsid, riid, object);
}

MV_EXPORT HRESULT DllCanUnloadNow() { return mv::helper::CanUnloadHelperNow(); }

MV_EXPORT HRESULT DllRegisterServer() { return mv::helper::RegisterHelperServer(ModulePath()); }

MV_EXPORT HRESULT DllUnregisterServer() { return mv::helper::UnregisterHelperServer(ModulePath()); }
