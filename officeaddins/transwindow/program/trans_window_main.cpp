// The stand-in translation windows "PiloTQStopper.Application" and
// "PiloTWStopper.Application": one Qt program that COM starts and that ends
// when its last client lets go.

#include <QApplication>

#include "examples/applet/com_server_start.h"
#include "examples/applet/qt/com_message_pump.h"
#include "examples/applet/version_strings.h"
#include "officeaddins/transwindow/stopper_window.h"
#include "platform/com/remote/remote.h"
#include "platform/win32/messages.h"
#include "platform/win32/module.h"
#include "platform/win32/threads.h"

namespace {

constexpr WORD kServerScript = 101;

}  // namespace

int main(int argc, char** argv) {
    using namespace mv;
    SetCommandLine(argc, argv);
    static applet::ServingLoopModule module;
    applet::ComServerDescription description;
    description.scripts = {kServerScript};
    description.objects = {{CLSID_PiloTQStopper, [] { return officeaddins::MakeStopperFactory(0); }},
                           {CLSID_PiloTWStopper, [] { return officeaddins::MakeStopperFactory(1); }}};
    const char* commandLine = GetCommandLineA();
    MSG message;
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
    module.mainThread = GetCurrentThreadId();
    applet::ComServer server;
    int status = 0;
    switch (server.Start(description, commandLine, applet::ProgramFilePath())) {
        case applet::ComServerStartResult::kFailed: status = 1; break;
        case applet::ComServerStartResult::kSwitchDone: status = SUCCEEDED(server.SwitchResult()) ? 0 : 1; break;
        case applet::ComServerStartResult::kServing:
            // Started by hand there is nothing to show: a window lives only for its client.
            if (applet::StartedByCom(commandLine)) {
                // The engines run in their own processes, as the add-ins' other clients have them.
                com::SetLocalServersRunApart(true);
                QApplication application(argc, argv);
                QApplication::setQuitOnLastWindowClosed(false);
                applet::ComMessagePump pump;
                status = application.exec();
            }
            break;
    }
    module.mainThread = 0;
    server.Exit();
    return status;
}
