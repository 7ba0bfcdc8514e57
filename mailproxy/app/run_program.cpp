#include <QApplication>
#include <QMetaObject>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "interfaces/mailproxy.h"
#include "mailproxy/app/mail_proxy_module.h"
#include "mailproxy/app/mail_proxy_program_entry.h"
#include "mailproxy/app/mail_proxy_server.h"
#include "mailproxy/app/tray/end_session_window.h"
#include "mailproxy/app/tray/warning_box.h"
#include "mailproxy/mail/mail_messages.h"
#include "platform/com/apartment.h"
#include "platform/com/com_ptr.h"
#include "platform/com/running_objects.h"
#include "platform/win32/codepage.h"
#include "platform/win32/session_end.h"

namespace mv::mail {

namespace {

// Without a display the warnings go to stderr; the module counts them as
// open while they are written, as it would a box.
void StderrWarning(const std::string& text) {
    MailProxyModule::Instance().WarningOpened();
    std::fprintf(stderr, "警告: %s\n", ToNarrow(ToWide(text, CP_SJIS), CP_UTF8).c_str());
    MailProxyModule::Instance().WarningClosed();
}

void StopRunningProxy() {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    {
        ComPtr<IUnknown> active;
        ComPtr<IPiloMailProxy> proxy;
        if (SUCCEEDED(GetActiveObject(CLSID_ComPiloMailProxy, nullptr, active.ReleaseAndGetAddressOf())) &&
            SUCCEEDED(active->QueryInterface(IID_IPiloMailProxy, proxy.ReleaseAndGetVoidAddressOf())))
            proxy->put_Running(0);
    }
    CoUninitialize();
}

// The Qt event loop of the main thread, which carries the tray icon.
class QtMainLoop final : public MainLoop {
public:
    void Run() override { QApplication::exec(); }
    void Quit() override { QMetaObject::invokeMethod(qApp, [] { QApplication::quit(); }, Qt::QueuedConnection); }
};

bool HasDisplay() {
    return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("QT_QPA_PLATFORM");
}

int RunWithoutDisplay(const std::string& arguments) {
    SessionEndWatcher sessionEnd([] {
        StopRunningProxy();
        MailProxyModule::Instance().EndSession();
    });
    SetWarningBoxHook(StderrWarning);
    MessageLoop loop;
    const int result = RunMailProxyServer(arguments, loop);
    SetWarningBoxHook(nullptr);
    return result;
}

}  // namespace

int RunProgram(const std::string& arguments) {
    // Blocked before Qt makes any thread, so that only the watcher takes it.
    BlockSessionEndSignal();
    const MailProxySwitch found = ScanMailProxyCommandLine(arguments);
    if (found == MailProxySwitch::kRegServer || found == MailProxySwitch::kUnregServer || !HasDisplay())
        return RunWithoutDisplay(arguments);
    int argc = 1;
    char name[] = "PiloMailProxy";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    CEndSessionWindow window;
    // The end of the session reaches the tray on the main thread.
    SessionEndWatcher sessionEnd([&window] {
        QMetaObject::invokeMethod(
            &window,
            [&window] {
                window.OnEndSession();
                MailProxyModule::Instance().EndSession();
            },
            Qt::QueuedConnection);
    });
    ResumeWarningBoxes();
    SetWarningBoxHook(ShowWarningBox);
    QtMainLoop loop;
    const int result = RunMailProxyServer(arguments, loop);
    AbandonWarningBoxes();
    SetWarningBoxHook(nullptr);
    return result;
}

}  // namespace mv::mail
