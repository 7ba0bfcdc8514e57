#include "examples/editor/program/example_editor_program.h"

#include <optional>

#include <QApplication>

#include "examples/applet/qt/com_message_pump.h"
#include "examples/applet/qt/qt_applet_reporter.h"
#include "examples/applet/version_strings.h"
#include "examples/editor/editor_settings.h"
#include "examples/editor/program/qt_editor_window_host.h"
#include "platform/atl/server/server_command_line.h"
#include "platform/win32/module.h"

namespace mv::examples {

int RunExampleEditor(int argc, char** argv) {
    SetCommandLine(argc, argv);
    QtEditorWindowHost host;
    CPiloExampleEditorApp app(host);
    host.SetApp(&app);
    CPiloExampleEditorApp::SetInstance(&app);

    int status = 0;
    // The registration switches end before any window system is needed.
    // Otherwise the application object comes first: from the moment the class
    // objects are offered, a client's call (served while the start waits on
    // the speech agent) may make the window.
    std::optional<QApplication> qtApplication;
    if (FindServerSwitch(GetCommandLineA()) == ServerSwitch::kNone) {
        qtApplication.emplace(argc, argv);
        QApplication::setApplicationName(kEditorName);
        // The application decides when to end: a window closed while a
        // client holds the editor leaves it running.
        QApplication::setQuitOnLastWindowClosed(false);
    }
    switch (app.InitInstance(GetCommandLineA(), applet::ProgramFilePath())) {
        case EditorStart::kEnd:
            status = app.SecondStart() || FAILED(app.ComServer().SwitchResult()) ? 1 : 0;
            break;
        case EditorStart::kFail:
            status = 1;
            break;
        case EditorStart::kContinue: {
            applet::QtAppletReporter reporter;
            applet::ComMessagePump pump;
            bool started = true;
            if (app.StartedByCom()) {
                // No window and no user control until the first Show (which
                // may have come during the start).
                if (!host.HasMainWindow()) app.SetUserControl(false);
            } else {
                started = host.CreateMainWindow();
                if (started) {
                    host.BringMainWindowForward();
                    host.Document()->NewExample();
                }
            }
            status = started ? QApplication::exec() : 1;
            host.DestroyMainWindow();
            break;
        }
    }
    app.ExitInstance();
    CPiloExampleEditorApp::SetInstance(nullptr);
    return status;
}

}  // namespace mv::examples
