/*
 * Runs the program from the command line to the exit status. The window host and the application
 * object are made first and outlive the rest; the process part then decides whether this start
 * ends, fails or goes on. Qt, the reporter and the message pump exist only while it goes on, and
 * are gone again before the process part is ended.
 */
#include "examples/browser/program/example_browser_program.h"

#include <QApplication>

#include "examples/applet/qt/com_message_pump.h"
#include "examples/applet/qt/qt_applet_reporter.h"
#include "examples/applet/version_strings.h"
#include "examples/browser/browser_process.h"
#include "examples/browser/browser_settings.h"
#include "examples/browser/example_browser_app.h"
#include "examples/browser/program/qt_browser_window_host.h"
#include "platform/win32/module.h"

namespace mv::examples {

int RunExampleBrowser(int argc, char** argv) {
    SetCommandLine(argc, argv);
    QtBrowserWindowHost host;
    CPiloExampleBrowserApp app(host);
    // The two refer to each other: the application takes the host in its constructor, so the host
    // can get its pointer only afterwards.
    host.SetApp(&app);
    CPiloExampleBrowserApp::SetInstance(&app);

    int status = 0;
    {
        // The process's part comes first: a second start and the registration
        // switches end before any window system is needed.
        BrowserProcess process;
        switch (process.Start(GetCommandLineA(), applet::ProgramFilePath())) {
            case BrowserStart::kEnd:
                // A handed-over start fails; a registration switch reports its result.
                status = process.SecondStart() || FAILED(process.ComServer().SwitchResult()) ? 1 : 0;
                break;
            case BrowserStart::kFail:
                status = 1;
                break;
            case BrowserStart::kContinue: {
                QApplication qtApplication(argc, argv);
                QApplication::setApplicationName(kApplicationName);
                applet::QtAppletReporter reporter;
                applet::ComMessagePump pump;
                app.SetSpeechAgent(process.SpeechAgent());
                bool started = true;
                if (process.StartedByCom()) {
                    // No window and no user control until the first Show.
                    app.SetUserControl(false);
                } else {
                    started = host.CreateMainWindow();
                    if (started) {
                        host.SendCommand(ID_INITIALIZE);
                        host.BringMainWindowForward();
                    }
                }
                status = started ? qtApplication.exec() : 1;
                // The host outlives qtApplication, so the frame has to be destroyed here; a widget
                // must not outlive the Qt application.
                host.DestroyMainWindow();
                app.SetSpeechAgent(nullptr);
                break;
            }
        }
        // Reached from each of the three cases, after the block above has destroyed its Qt
        // objects.
        process.End();
    }
    CPiloExampleBrowserApp::SetInstance(nullptr);
    return status;
}

}  // namespace mv::examples
