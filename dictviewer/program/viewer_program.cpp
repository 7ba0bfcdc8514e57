#include "dictviewer/program/viewer_program.h"

#include <QApplication>

#include "clientbase/qt/session_end.h"
#include "dictviewer/main_frame.h"
#include "dictviewer/tzpopup2_app.h"
#include "dictviewer/viewer_process.h"
#include "examples/applet/applet_reporter.h"
#include "examples/applet/qt/com_message_pump.h"
#include "examples/applet/qt/qt_applet_reporter.h"
#include "examples/applet/version_strings.h"
#include "platform/win32/module.h"

namespace mv::dictviewer {

int RunDictViewer(int argc, char** argv) {
    SetCommandLine(argc, argv);
    CTZPopup2App app;
    CTZPopup2App::SetInstance(&app);
    int status = 0;
    {
        // The process's part comes first: a second start and the registration
        // switches end before any window system is needed.
        ViewerProcess process;
        switch (process.Start(GetCommandLineA(), applet::ProgramFilePath())) {
            case ViewerStart::kEnd:
                status = process.SecondStart() ? (process.HandedOver() ? 0 : 1)
                                               : (FAILED(process.ComServer().SwitchResult()) ? 1 : 0);
                break;
            case ViewerStart::kFail:
                applet::ShowAppletMessage(kOleInitFailed, kViewerTitle, applet::MB_ICONERROR);
                status = 1;
                break;
            case ViewerStart::kContinue: {
                QApplication qtApplication(argc, argv);
                QApplication::setApplicationName(QString::fromUtf8(kViewerTitle));
                applet::QtAppletReporter reporter;
                applet::ComMessagePump pump;
                // The end of the session closes the window as a close request
                // would; without a window the program simply ends.
                client::SessionEndWatcher sessionEnd([&app] {
                    if (CMainFrame* frame = app.MainFrame()) return frame->OnQueryEndSession();
                    QApplication::quit();
                    return true;
                });
                if (process.StartedByCom()) {
                    // No window until the first Command; the last release
                    // ends the program until then.
                    app.SetCreateControlWithView(false);
                    app.SetUserControl(false);
                } else {
                    app.SetCreateControlWithView(true);
                    app.EnsureMainWindow();
                    app.ActivateMainWindow();
                }
                status = qtApplication.exec();
                app.DestroyMainWindow();
                break;
            }
        }
        process.End();
    }
    CTZPopup2App::SetInstance(nullptr);
    return status;
}

}  // namespace mv::dictviewer
