// The add-in file of one build of the mail add-in (MV_MAIL_ADDIN_BUILD 2000
// or 2002): what the add-in manager loads to register and remove it. Its
// designer's logic runs in the build's host program, so no class is served
// from here.

#include <cstdlib>
#include <filesystem>

#include "officeaddins/mail/addin_registration.h"
#include "platform/com/guid.h"
#include "platform/win32/module.h"

#if MV_MAIL_ADDIN_BUILD == 2000
#include "interfaces/mailaddin2000.h"
#define MV_MAIL_ADDIN_IDENTITY kMailAddin2000
#else
#include "interfaces/mailaddin2002.h"
#define MV_MAIL_ADDIN_IDENTITY kMailAddin2002
#endif

#define MV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::filesystem::path LibraryPath() {
    char path[4096] = {};
    const DWORD length = GetModuleFileNameA(mv::ThisModule(), path, sizeof(path));
    return std::filesystem::path(std::string(path, length));
}

std::filesystem::path Home() {
    const char* home = std::getenv("HOME");
    return home ? std::filesystem::path(home) : std::filesystem::path();
}

}  // namespace

MV_EXPORT HRESULT DllGetClassObject(REFCLSID, REFIID, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
}

MV_EXPORT HRESULT DllCanUnloadNow() { return S_OK; }

MV_EXPORT HRESULT DllRegisterServer() {
    // The identity registered is the one the designer's interfaces describe.
    if (mv::FormatGuid(CLSID_OutlookAddInDesigner) != mv::officeaddins::mail::MV_MAIL_ADDIN_IDENTITY.m_clsid)
        return E_UNEXPECTED;
    return mv::officeaddins::mail::RegisterMailAddin(mv::officeaddins::mail::MV_MAIL_ADDIN_IDENTITY, LibraryPath(),
                                                     Home());
}

MV_EXPORT HRESULT DllUnregisterServer() {
    return mv::officeaddins::mail::UnregisterMailAddin(mv::officeaddins::mail::MV_MAIL_ADDIN_IDENTITY, Home());
}
