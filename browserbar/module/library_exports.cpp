// The exports of the PiloBrowserBar library, the in-process server of the
// bar's bands and command objects, loaded through their InprocServer32 keys.

#include "browserbar/module/bar_module.h"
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
    return mv::browserbar::module::GetBarClassObject(clsid, riid, object);
}

MV_EXPORT HRESULT DllCanUnloadNow() { return mv::browserbar::module::CanUnloadBarNow(); }

MV_EXPORT HRESULT DllRegisterServer() { return mv::browserbar::module::RegisterBarServer(ModulePath()); }

MV_EXPORT HRESULT DllUnregisterServer() { return mv::browserbar::module::UnregisterBarServer(ModulePath()); }
