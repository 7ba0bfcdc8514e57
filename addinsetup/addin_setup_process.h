#pragma once
// The add-in manager's process around its window: OLE, the single-instance
// mutex "PiloAddinSetup" with the hand-over of a second start, the
// registration switches, the COM server start, the product information and
// the start mode; and their end. The window's part is the program's.

#include <string>

#include "examples/applet/com_server_start.h"
#include "platform/win32/types.h"

namespace mv::addinsetup {

inline constexpr char kSingleInstanceMutex[] = "PiloAddinSetup";

enum class AddinSetupStart {
    kStartMenu,     // "StartMenu": the settings window opens
    kAsk,           // no switch: ask whether to clear the suite's settings, then end
    kServe,         // started by COM: no window until Show
    kRegistered,    // a registration switch ran: end with success
    kHandedOver,    // another instance runs and was shown: end with failure
    kFail,          // OLE could not be started
};

// The start mode of a command line without registration switches: a switch
// "StartMenu" (any case), "Embedding" or "Automation" after "-" or "/".
// "ScreenShot" is accepted and changes nothing.
bool HasStartMenuSwitch(const char* commandLine);

class AddinSetupProcess {
public:
    AddinSetupProcess() = default;
    ~AddinSetupProcess() { End(); }
    AddinSetupProcess(const AddinSetupProcess&) = delete;
    AddinSetupProcess& operator=(const AddinSetupProcess&) = delete;

    // `resources` holds the registry scripts (null: the program).
    AddinSetupStart Start(const char* commandLine, const std::string& programPath, HMODULE resources = nullptr);

    int ProductType() const { return productType_; }
    // HKLM SOFTWARE\Merovance\TenzoIP ProductName, else string 132.
    const std::string& ProductName() const { return productName_; }
    const applet::ComServer& ComServer() const { return comServer_; }

    // Class objects revoked, COM left, the mutex closed; once.
    void End();

private:
    HANDLE mutex_ = nullptr;
    bool oleJoined_ = false;
    applet::ComServer comServer_;
    int productType_ = 0;
    std::string productName_;
};

}  // namespace mv::addinsetup
