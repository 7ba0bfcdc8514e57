/*
 * Chooses the main loop for the proxy server and sets up the tray around it. Registration
 * switches, or a session without a display, get a plain loop and no tray host; otherwise the Qt
 * application and the icon object are made first and the server runs on Qt's event loop.
 */
#include <QApplication>
#include <QMetaObject>
#include <cstdlib>

#include MV_WEBPROXY_LINE_HEADER
#include "webproxy/app/http_proxy_translation_app.h"
#include "webproxy/app/web_proxy_module.h"
#include "webproxy/app/webproxy_program_entry.h"
#include "webproxy/app/webproxy_server.h"
#if MV_WEBPROXY_MULTILINGUAL
#include "webproxy/app/tray/tenzo_task_bar_icon.h"
#else
#include "webproxy/app/tray/task_bar_icon_window.h"
#endif

namespace mv::webproxy {

namespace {

#if MV_WEBPROXY_MULTILINGUAL
using TrayIcon = TenzoTaskBarIcon;
#else
using TrayIcon = TaskBarIconWindow;
#endif

// The Qt event loop of the main thread, which carries the tray icon.
class QtMainLoop final : public MainLoop {
public:
    void Run() override { QApplication::exec(); }
    // Queued, so that a call from another thread ends the loop on the main thread.
    void Quit() override { QMetaObject::invokeMethod(qApp, [] { QApplication::quit(); }, Qt::QueuedConnection); }
};

// Only presence counts, not content. QT_QPA_PLATFORM is enough by itself because Qt can run on a
// platform plugin that needs no display.
bool HasDisplay() {
    return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("QT_QPA_PLATFORM");
}

}  // namespace

int RunProgram(const std::string& arguments) {
    const ProxySwitch found = ScanProxyCommandLine(arguments);
    if (found == ProxySwitch::kRegServer || found == ProxySwitch::kUnregServer || !HasDisplay()) {
        // Without a display there is no tray: the proxy runs on the plain loop.
        MessageLoop loop;
        return RunWebProxyServer(arguments, loop);
    }
    int argc = 1;
    std::string name = line::kProgramName;
    // Qt keeps referring to argc and argv, so both must outlive the application object.
    char* argv[] = {name.data(), nullptr};
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    TrayIcon window;
    SetTaskBarIconHost(&window);
    QtMainLoop loop;
    const int result = RunWebProxyServer(arguments, loop);
    // Cleared before the window is destroyed, because an application object's destructor still
    // looks the host up.
    SetTaskBarIconHost(nullptr);
    return result;
}

}  // namespace mv::webproxy
