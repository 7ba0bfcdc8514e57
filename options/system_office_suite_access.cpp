/*
 * Carries out the add-in page's requests to the system by passing them to the addinsetup helpers,
 * to COM and to the add-in's own library, and turns the outcomes into bools, enum values or
 * exceptions. The one state kept between calls is remover_: CreateRemover fills it, CallRemover
 * needs it filled, and ReleaseRemover or the destructor empties it. Registration is independent of
 * that and loads the given library just for the length of one call.
 */
#include "options/system_office_suite_access.h"

#include <stdexcept>

#include "addinsetup/office_detection.h"
#include "addinsetup/removal_object.h"
#include "addinsetup/running_check.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"
#include "platform/win32/codepage.h"
#include "platform/win32/errors.h"
#include "platform/win32/last_error.h"
#include "platform/win32/module.h"
#include "platform/win32/registry.h"

namespace mv::options {

namespace {

using ServerEntry = HRESULT (*)();

// The removal component's one method.
constexpr DISPID kRemoveAddinMethod = 0x60030000;

// Loads the library into this process, runs one of its argument-less entry points and unloads it
// again. On false the last error holds the reason: the loader's own code, ERROR_PROC_NOT_FOUND
// when the entry is missing, or the HRESULT the entry returned.
bool CallServerEntry(const std::string& path, const char* entryName) {
    const HMODULE module = LoadLibraryA(path.c_str());
    if (!module) return false;  // the last error says why
    const auto entry = reinterpret_cast<ServerEntry>(GetProcAddress(module, entryName));
    DWORD error = ERROR_PROC_NOT_FOUND;
    bool succeeded = false;
    if (entry) {
        const HRESULT result = entry();
        succeeded = SUCCEEDED(result);
        error = static_cast<DWORD>(result);
    }
    FreeLibrary(module);
    // Set after FreeLibrary, which could otherwise overwrite the code the caller is to read.
    if (!succeeded) SetLastError(error);
    return succeeded;
}

}  // namespace

SystemOfficeSuiteAccess::~SystemOfficeSuiteAccess() { ReleaseRemover(); }

bool SystemOfficeSuiteAccess::FindServerFile(const std::string& progID, std::string& path) {
    return addinsetup::FindProgIDServer(progID, path);
}

bool SystemOfficeSuiteAccess::InstallKeyOpens(const std::string& installKey, const std::string& wordProgID) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, installKey.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
        // Opening the key is the whole test, so the handle is closed at once and no value is read.
        RegCloseKey(key);
        return true;
    }
    // The office records its installation on its class, as discovery found it.
    return addinsetup::HostInstallRootExists(wordProgID);
}

OfficeSuiteAccess::Windows SystemOfficeSuiteAccess::WindowTitles(std::vector<std::string>& titles) {
    std::string systemText;
    switch (addinsetup::SystemRunningSources().WindowTitles(titles, systemText)) {
    case addinsetup::RunningSources::Windows::kListed: return Windows::kListed;
    case addinsetup::RunningSources::Windows::kNoDisplay: return Windows::kNoDisplay;
    // Failure leaves the switch to reach the shared exit below, which sets a last error; a missing
    // display is an answer of its own and sets none here.
    case addinsetup::RunningSources::Windows::kFailed: break;
    }
    SetLastError(ERROR_CANTREAD);
    return Windows::kFailed;
}

bool SystemOfficeSuiteAccess::ProcessImages(std::vector<std::string>& images) {
    return addinsetup::SystemRunningSources().ProcessImages(images);
}

bool SystemOfficeSuiteAccess::RegisterServer(const std::string& path) { return CallServerEntry(path, "DllRegisterServer"); }

bool SystemOfficeSuiteAccess::UnregisterServer(const std::string& path) {
    return CallServerEntry(path, "DllUnregisterServer");
}

bool SystemOfficeSuiteAccess::CreateRemover(const std::string& progID) {
    // The old object goes first, so after a failed creation CallRemover throws instead of calling
    // the component of an earlier ProgID.
    ReleaseRemover();
    CLSID clsid{};
    const std::u16string wide = ToWide(progID, CP_UTF8);
    if (FAILED(CLSIDFromProgID(reinterpret_cast<LPCOLESTR>(wide.c_str()), &clsid))) return false;
    return SUCCEEDED(CoCreateInstance(clsid, nullptr, CLSCTX_SERVER, IID_IDispatch,
                                      remover_.ReleaseAndGetVoidAddressOf())) &&
           remover_;
}

void SystemOfficeSuiteAccess::CallRemover(long waitTime, const std::string& addinProgID) {
    if (!remover_) throw std::runtime_error("no removal component");
    EXCEPINFO exception{};
    const HRESULT result = addinsetup::InvokeRemoval(*remover_.Get(), kRemoveAddinMethod, static_cast<LONG>(waitTime),
                                                     ToWide(addinProgID, CP_ACP), exception);
    // Cleared before the result is tested, so that strings the component put into the record are
    // freed on the throwing path too.
    ClearExcepInfo(&exception);
    if (FAILED(result)) throw std::runtime_error("the removal component failed");
}

void SystemOfficeSuiteAccess::ReleaseRemover() { remover_.Reset(); }

std::unique_ptr<OfficeSuiteAccess> MakeSystemOfficeSuiteAccess() { return std::make_unique<SystemOfficeSuiteAccess>(); }

}  // namespace mv::options
