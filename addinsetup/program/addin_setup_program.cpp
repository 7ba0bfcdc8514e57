/*
 * Carries the program from its command line to its exit status. The process object first decides
 * the kind of start; only starts that serve, show the window or ask a question go on to create the
 * Qt application. One host object supplies both the window and the operations, and it must know
 * the application object before a window can be made.
 */
#include "addinsetup/program/addin_setup_program.h"

#include <QApplication>

#include "addinsetup/addin_setup_app.h"
#include "addinsetup/addin_setup_doc.h"
#include "addinsetup/addin_setup_process.h"
#include "addinsetup/host_discovery.h"
#include "addinsetup/program/qt_addin_setup_host.h"
#include "examples/applet/applet_reporter.h"
#include "examples/applet/qt/com_message_pump.h"
#include "examples/applet/qt/qt_applet_reporter.h"
#include "examples/applet/version_strings.h"
#include "platform/win32/module.h"

namespace mv::addinsetup {

namespace {

constexpr UINT kQuestionTitle = 129;
constexpr UINT kQuestionText = 130;
constexpr UINT MB_TASKMODAL = 0x2000;

}  // namespace

int AskToClearSettings(AddinSetupOperations& operations) {
    const int answer =
        applet::ShowAppletMessage(LoadAddinString(kQuestionText), LoadAddinString(kQuestionTitle),
                                  applet::MB_OKCANCEL | applet::MB_ICONQUESTION | MB_TASKMODAL);
    // Only OK removes anything. The result of the removal is dropped, so the caller learns the
    // answer but not whether the removal succeeded.
    if (answer == applet::IDOK) operations.RemoveAll(0, 1, 1);
    return answer;
}

int RunAddinSetup(int argc, char** argv) {
    SetCommandLine(argc, argv);
    QtAddinSetupHost host;
    // The host is passed twice because it implements both interfaces. SetApp then closes the
    // circle; without it CreateMainWindow returns false.
    CPiloAddinSetupApp app(host, host);
    host.SetApp(&app);
    CPiloAddinSetupApp::SetInstance(&app);

    int status = 0;
    {
        // A second start and the registration switches end before any window system is needed.
        AddinSetupProcess process;
        const AddinSetupStart start = process.Start(GetCommandLineA(), applet::ProgramFilePath());
        switch (start) {
            case AddinSetupStart::kRegistered:
                status = 0;
                break;
            case AddinSetupStart::kHandedOver:
            case AddinSetupStart::kFail:
                status = 1;
                break;
            case AddinSetupStart::kStartMenu:
            case AddinSetupStart::kServe:
            case AddinSetupStart::kAsk: {
                // The hosts' classes are brought up to date at every start.
                HostDiscovery(HostPlaces::System()).Run();
                QApplication qtApplication(argc, argv);
                // Hiding or closing the last window must not end a COM-started program, so
                // quitting is left to the close handler and EndApplication.
                QApplication::setQuitOnLastWindowClosed(false);
                applet::QtAppletReporter reporter;
                applet::ComMessagePump pump;
                if (start == AddinSetupStart::kServe) {
                    // No window and no user control until the first Show.
                    app.SetUserControl(false);
                    status = qtApplication.exec();
                } else if (start == AddinSetupStart::kStartMenu) {
                    app.ShowMainWindow();
                    status = qtApplication.exec();
                } else {
                    // Asked whether the suite's settings go; the program ends either way.
                    AskToClearSettings(host);
                    status = 1;
                }
                // The host outlives this block, but its widgets must be destroyed while the
                // QApplication still exists.
                host.DestroyMainWindow();
                break;
            }
        }
        // Reached by every kind of start, including a failed one and a hand-over.
        process.End();
    }
    CPiloAddinSetupApp::SetInstance(nullptr);
    return status;
}

}  // namespace mv::addinsetup
