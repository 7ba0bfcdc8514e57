// The exports of the PiloJETransPref library, the in-process server of the
// Japanese-to-English pair preference object.

#include "helper/transpref/pair_preferences.h"
#include "platform/win32/codepage.h"
#include "platform/win32/module.h"

#define MV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::u16string ModulePath() {
    // GetModuleFileNameA returns the length without the terminator, so the view covers the path
    // alone. A failed call returns 0, which gives an empty path.
    char path[4096] = {};
    const DWORD length = GetModuleFileNameA(mv::ThisModule(), path, sizeof(path));
    return mv::ToWide(std::string_view(path, length), CP_ACP);
}

}  // namespace

MV_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
    return mv::transpref::GetPairPreferencesClassObject(clsid, riid, object);
}

// S_FALSE tells COM that the library is still in use, so CoFreeUnusedLibraries does not unload it.
MV_EXPORT HRESULT DllCanUnloadNow() { return S_FALSE; }

MV_EXPORT HRESULT DllRegisterServer() { return mv::transpref::RegisterPairPreferencesServer(ModulePath()); }

MV_EXPORT HRESULT DllUnregisterServer() { return mv::transpref::UnregisterPairPreferencesServer(ModulePath()); }
