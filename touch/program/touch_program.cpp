#include "touch/program/touch_program.h"

#include <QApplication>
#include <QMetaObject>
#include <QSessionManager>

#include "examples/applet/qt/com_message_pump.h"
#include "examples/applet/qt/qt_applet_reporter.h"
#include "examples/applet/version_strings.h"
#include "platform/win32/module.h"
#include "platform/win32/session_end.h"
#include "touch/touch_app.h"
#include "touch/touch_process.h"

namespace mv::touch {

int RunPiloTouch(int argc, char** argv) {
    SetCommandLine(argc, argv);
    // Before any thread exists, so that only the watcher takes the end of the session.
    BlockSessionEndSignal();
    CPiloTouchApp app;
    CPiloTouchApp::SetInstance(&app);
    int status = 0;
    {
        // A second start and the registration switches end before any window system is needed.
        TouchProcess process;
        switch (process.Start(GetCommandLineA(), applet::ProgramFilePath())) {
            case TouchStart::kEnd:
                status = process.SecondStart() || FAILED(process.ComServer().SwitchResult()) ? 1 : 0;
                break;
            case TouchStart::kFail:
                status = 1;
                break;
            case TouchStart::kContinue: {
                QApplication qtApplication(argc, argv);
                QApplication::setApplicationName(QString::fromUtf8(kTouchTitle));
                applet::QtAppletReporter reporter;
                applet::ComMessagePump pump;
                // The application ends itself: not while a client holds an object.
                QApplication::setQuitOnLastWindowClosed(false);
                app.SetEndApplication([] { QCoreApplication::quit(); });
                if (process.StartedByCom()) {
                    // No window until the first touch request.
                    app.SetUserControl(false);
                } else {
                    app.PrepareWindow(true);
                }
                // The end of the session: the window's own handling, then the program ends.
                QObject::connect(&qtApplication, &QGuiApplication::commitDataRequest, [&app](QSessionManager&) {
                    if (CMainFrame* frame = app.Frame()) frame->OnQueryEndSession();
                });
                SessionEndWatcher sessionEnd([&app, &qtApplication] {
                    QMetaObject::invokeMethod(
                        &qtApplication,
                        [&app] {
                            if (CMainFrame* frame = app.Frame()) frame->OnQueryEndSession();
                            // After the close the frame has posted.
                            QMetaObject::invokeMethod(qApp, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
                        },
                        Qt::QueuedConnection);
                });
                status = qtApplication.exec();
                app.DestroyWindow();
                break;
            }
        }
        process.End();
    }
    CPiloTouchApp::SetInstance(nullptr);
    return status;
}

}  // namespace mv::touch
