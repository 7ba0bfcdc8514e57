/*
 * Brings the touch process up and down around its window. Start claims the named mutex, starts the
 * COM server and then compares the recorded program version with the current one, and its result
 * tells the caller to go on, to end quietly or to fail. A second start leaves before the COM
 * server and the registry are touched. End takes the server down first and gives the mutex up
 * last, so the name stays taken while the server is still leaving.
 */
#include "touch/touch_process.h"

#include <cstdio>

#include "examples/applet/applet_hand_over.h"
#include "examples/applet/applet_reporter.h"
#include "examples/applet/registry_helpers.h"
#include "examples/applet/version_strings.h"
#include "interfaces/touch_dispatch.h"
#include "platform/com/apartment.h"
#include "platform/win32/errors.h"
#include "platform/win32/last_error.h"
#include "platform/win32/registry.h"
#include "platform/win32/sync.h"
#include "touch/com_pilo_touch.h"
#include "touch/main_frame.h"

namespace mv::touch {
namespace {

constexpr WORD kServerScript = 101;
constexpr char kVersionSection[] = "Settings";
constexpr char kVersionValue[] = "ProgramVersion";

bool MajorVersion(const std::string& text, unsigned& major) {
    unsigned rest[3];
    return std::sscanf(text.c_str(), "%u , %u , %u , %u", &major, &rest[0], &rest[1], &rest[2]) == 4 ||
           std::sscanf(text.c_str(), "%u.%u.%u.%u", &major, &rest[0], &rest[1], &rest[2]) == 4;
}

}  // namespace

const applet::ComServerDescription& TouchServerDescription() {
    static const applet::ComServerDescription description = [] {
        applet::ComServerDescription d;
        d.scripts = {kServerScript};
        d.typeLibrary = &interfaces::kPiloTouchLib;
        d.objects = {{CLSID_PiloTouch, &MakePiloTouchFactory}};
        return d;
    }();
    return description;
}

bool ResetTouchSettingsAfterUpgrade(const std::string& programPath) {
    std::string version, description;
    applet::ReadVersionStrings(programPath, version, description);
    unsigned current = 0;
    // An unreadable program version leaves both the settings and the old record as they are.
    if (!MajorVersion(version, current)) return false;
    const std::string versionKey = std::string(kTouchProfileKey) + "\\" + kVersionSection;
    std::string recordedText;
    unsigned recorded = 0;
    bool reset = false;
    // Only a readable record of another major version resets the settings.
    if (applet::ReadRegistryString(HKEY_CURRENT_USER, versionKey, kVersionValue, recordedText) &&
        MajorVersion(recordedText, recorded) && recorded != current) {
        // The version key lies below this key, so the record must be written after the deletion,
        // not before.
        applet::DeleteRegistryKeyTree(HKEY_CURRENT_USER, kTouchProfileKey);
        reset = true;
    }
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, versionKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr) == ERROR_SUCCESS) {
        // The size of a REG_SZ value includes its terminating NUL, hence the + 1.
        RegSetValueExA(key, kVersionValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(version.c_str()),
                       static_cast<DWORD>(version.size() + 1));
        RegCloseKey(key);
    }
    return reset;
}

TouchStart TouchProcess::Start(const char* commandLine, const std::string& programPath) {
    // 1. One instance per user: a second start shows the first and fails.
    mutex_ = CreateMutexA(nullptr, TRUE, kTouchMutex);
    // GetLastError has to be read before another call can overwrite it. CreateMutexA returns a
    // handle even when the name exists, and End closes that one too. Without a handle the start
    // goes on unchecked.
    if (mutex_ && GetLastError() == ERROR_ALREADY_EXISTS) {
        secondStart_ = true;
        applet::HandOverToRunningInstance(CLSID_PiloTouch);
        return TouchStart::kEnd;
    }
    // 2. COM server start; a registration switch ends the start.
    switch (comServer_.Start(TouchServerDescription(), commandLine, programPath)) {
        case applet::ComServerStartResult::kSwitchDone: return TouchStart::kEnd;
        case applet::ComServerStartResult::kFailed: return TouchStart::kFail;
        case applet::ComServerStartResult::kServing: break;
    }
    oleJoined_ = true;
    // 6. Settings of an earlier major version go.
    ResetTouchSettingsAfterUpgrade(programPath);
    startedByCom_ = applet::StartedByCom(commandLine);
    return TouchStart::kContinue;
}

// The destructor calls this again after an explicit End; the nulled handle keeps the mutex from
// being closed twice.
void TouchProcess::End() {
    comServer_.Exit();
    oleJoined_ = false;
    if (mutex_) {
        CloseHandle(mutex_);
        mutex_ = nullptr;
    }
}

}  // namespace mv::touch
