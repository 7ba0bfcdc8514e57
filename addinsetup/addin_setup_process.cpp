/*
 * Brings the add-in manager's process up and down around its window. Start joins COM first,
 * because the hand-over, the registration and the class objects depend on it, then claims the
 * named mutex, handles a registration switch, starts the COM server and picks the start mode. Each
 * early return leaves what was already acquired in the members, and End, which the destructor also
 * calls, releases it.
 */
#include "addinsetup/addin_setup_process.h"

#include <strings.h>

#include <cctype>

#include "addinsetup/addin_setup_doc.h"
#include "addinsetup/addin_setup_registration.h"
#include "addinsetup/com_pilo_addin_setup.h"
#include "examples/applet/applet_hand_over.h"
#include "examples/applet/applet_reporter.h"
#include "examples/applet/registry_helpers.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/win32/errors.h"
#include "platform/win32/last_error.h"
#include "platform/win32/sync.h"

namespace mv::addinsetup {

namespace {

constexpr UINT kOleInitFailed = 20001;
constexpr UINT kProductNameString = 132;

bool HasSwitch(const char* commandLine, const char* name) {
    if (!commandLine) return false;
    for (const char* p = commandLine; *p; ++p) {
        // A dash or slash counts only at the start of the text or after white space, so the slash
        // in "a/StartMenu" starts no switch.
        if ((*p != '-' && *p != '/') || (p != commandLine && !std::isspace(static_cast<unsigned char>(p[-1])))) continue;
        const char* end = p + 1;
        while (*end && !std::isspace(static_cast<unsigned char>(*end))) ++end;
        // The whole word must match: "/startmenu" is found, "/StartMenuX" is not.
        if (strcasecmp(std::string(p + 1, end).c_str(), name) == 0) return true;
    }
    return false;
}

// The description is static, so the returned reference stays valid after the call; a later call
// overwrites its contents.
const applet::ComServerDescription& ServerDescription(HMODULE resources) {
    static applet::ComServerDescription description;
    description.resources = resources;
    description.objects = {{CLSID_CPiloAddinSetup, &MakeCPiloAddinSetupFactory}};
    return description;
}

}  // namespace

bool HasStartMenuSwitch(const char* commandLine) { return HasSwitch(commandLine, "StartMenu"); }

AddinSetupStart AddinSetupProcess::Start(const char* commandLine, const std::string& programPath, HMODULE resources) {
    if (FAILED(CoInitialize(nullptr))) {
        applet::ShowAppletMessage(LoadAddinString(kOleInitFailed), LoadAddinString(kProductNameString),
                                  applet::MB_ICONERROR);
        return AddinSetupStart::kFail;
    }
    // S_FALSE also passes the FAILED test and needs its own CoUninitialize, so the flag is set for
    // it too.
    oleJoined_ = true;
    // One instance per user: a second start shows the first and ends, whatever its switches.
    mutex_ = CreateMutexA(nullptr, TRUE, kSingleInstanceMutex);
    // CreateMutexA returns a valid handle even when the mutex already exists; only the last error
    // tells the two apart, so no other call may come between.
    if (mutex_ && GetLastError() == ERROR_ALREADY_EXISTS) {
        applet::HandOverToRunningInstance(CLSID_CPiloAddinSetup);
        return AddinSetupStart::kHandedOver;
    }
    switch (FindRegistrationSwitch(commandLine)) {
        case RegistrationSwitch::kRegServer:
            RegisterAddinSetup(programPath, resources);
            return AddinSetupStart::kRegistered;
        case RegistrationSwitch::kUnregServer:
            UnregisterAddinSetup(programPath, resources);
            return AddinSetupStart::kRegistered;
        case RegistrationSwitch::kNone:
            break;
    }
    if (comServer_.Start(ServerDescription(resources), commandLine, programPath) == applet::ComServerStartResult::kFailed) {
        return AddinSetupStart::kFail;
    }
    productType_ = static_cast<int>(applet::ReadProductType());
    if (!applet::ReadProductName(productName_)) productName_ = LoadAddinString(kProductNameString);
    // Tested before the StartMenu switch, so a start by COM serves even when both are given.
    if (applet::StartedByCom(commandLine)) return AddinSetupStart::kServe;
    return HasStartMenuSwitch(commandLine) ? AddinSetupStart::kStartMenu : AddinSetupStart::kAsk;
}

void AddinSetupProcess::End() {
    comServer_.Exit();
    if (mutex_) {
        CloseHandle(mutex_);
        mutex_ = nullptr;
    }
    // Clearing the flag keeps a second End from leaving COM twice.
    if (oleJoined_) {
        oleJoined_ = false;
        CoUninitialize();
    }
}

}  // namespace mv::addinsetup
