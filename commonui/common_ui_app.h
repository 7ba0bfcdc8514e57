#pragma once
// The common interface utility's application: no window, a thread message
// loop, and the application lock that every CommonInterface holds. The user
// never takes control, so the last unlock ends the loop.

#include <atomic>

#include "examples/applet/com_server_start.h"
#include "platform/win32/types.h"

namespace mv::commonui {

inline constexpr char kApplicationName[] = "PiloCommonUI";

class CPiloCommonUIApp {
public:
    static CPiloCommonUIApp& Instance();

    void LockApp() { locks_.fetch_add(1); }
    // The last unlock posts the quit message to the thread running the loop.
    void UnlockApp();
    long Locks() const { return locks_.load(); }

    // The thread whose loop the last unlock ends; 0 while none runs.
    void SetMainThread(DWORD thread) { mainThread_.store(thread); }

private:
    CPiloCommonUIApp() = default;

    std::atomic<long> locks_{0};
    std::atomic<DWORD> mainThread_{0};
};

// The server start's description: script 130 and the one class.
const applet::ComServerDescription& CommonUIServerDescription();

// The program: start-up, message loop, end. The exit status is 1 when the
// start failed (OLE, or handed over to a running instance), else 0.
int RunCommonUI(int argc, char** argv);

}  // namespace mv::commonui
