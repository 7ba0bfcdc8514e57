#include "commonui/common_ui_app.h"

#include "commonui/common_interface.h"
#include "commonui/initialise_server.h"
#include "examples/applet/applet_hand_over.h"
#include "examples/applet/applet_reporter.h"
#include "examples/applet/version_strings.h"
#include "platform/com/apartment.h"
#include "platform/win32/errors.h"
#include "platform/win32/last_error.h"
#include "platform/win32/messages.h"
#include "platform/win32/module.h"
#include "platform/win32/resources.h"
#include "platform/win32/sync.h"
#include "platform/win32/threads.h"

namespace mv::commonui {

namespace {

constexpr WORD kServerScript = 130;
constexpr UINT kMutexNameString = 129;
constexpr UINT kOleFailedString = 130;

std::string LoadText(UINT id) {
    char text[512];
    const int length = LoadStringA(ThisModule(), id, text, sizeof text);
    return std::string(text, length > 0 ? static_cast<std::size_t>(length) : 0);
}

}  // namespace

CPiloCommonUIApp& CPiloCommonUIApp::Instance() {
    static CPiloCommonUIApp app;
    return app;
}

void CPiloCommonUIApp::UnlockApp() {
    if (locks_.fetch_sub(1) == 1) {
        if (const DWORD thread = mainThread_.load()) PostThreadMessageA(thread, WM_QUIT, 0, 0);
    }
}

const applet::ComServerDescription& CommonUIServerDescription() {
    static const applet::ComServerDescription description = [] {
        applet::ComServerDescription d;
        d.scripts = {kServerScript};
        // The script lives beside this code: in the server library, not the thin program.
        d.resources = ThisModule();
        d.typeLibrary = &interfaces::kCOMMONINTERFACELib;
        d.objects = {{CLSID_CommonInterface, &MakeCommonInterfaceFactory}};
        return d;
    }();
    return description;
}

int RunCommonUI(int argc, char** argv) {
    SetCommandLine(argc, argv);
    const char* commandLine = GetCommandLineA();
    // 1. OLE.
    if (FAILED(CoInitialize(nullptr))) {
        applet::ShowAppletMessage(LoadText(kOleFailedString), kApplicationName, applet::MB_OK);
        return 1;
    }
    int status = 0;
    // 2. One instance per user; the handle stays open for the life of the process.
    const HANDLE mutex = CreateMutexA(nullptr, TRUE, LoadText(kMutexNameString).c_str());
    if (mutex && GetLastError() == ERROR_ALREADY_EXISTS) {
        applet::HandOverToRunningInstance(CLSID_CommonInterface);
        status = 1;
    } else {
        // 3. The server start; a switch ends here.
        CPiloCommonUIApp& app = CPiloCommonUIApp::Instance();
        MSG message;
        PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
        app.SetMainThread(GetCurrentThreadId());
        applet::ComServer server;
        if (InitialiseServer(server, CommonUIServerDescription(), commandLine, applet::ProgramFilePath()) ==
            ServerInitialisation::kServe) {
            // 5. Only COM starts it; any other start ends at once.
            if (applet::StartedByCom(commandLine)) {
                while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
            }
        }
        app.SetMainThread(0);
        // The end: suspend, revoke in map order, leave COM.
        server.Exit();
    }
    CoUninitialize();
    return status;
}

}  // namespace mv::commonui
