#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "mailproxy/app/mail_proxy_module.h"
#include "mailproxy/app/mail_proxy_program_entry.h"
#include "mailproxy/app/mail_proxy_server.h"
#include "interfaces/mailproxy.h"
#include "mailproxy/mail/mail_messages.h"
#include "platform/com/apartment.h"
#include "platform/com/com_ptr.h"
#include "platform/com/running_objects.h"
#include "platform/win32/codepage.h"

namespace mv::mail {

namespace {

// Without a display the warnings go to stderr; the module counts them as
// open while they are written, as it would a box.
void StderrWarning(const std::string& text) {
    MailProxyModule::Instance().WarningOpened();
    std::fprintf(stderr, "警告: %s\n", ToNarrow(ToWide(text, CP_SJIS), CP_UTF8).c_str());
    MailProxyModule::Instance().WarningClosed();
}

// SIGTERM is the desktop's end of the session: the running proxy is set to
// 0 as the tray would do it, and the loop ends. The signal is taken on a
// thread of its own (blocked everywhere else), so that COM may be called.
class SessionEndWatcher {
public:
    SessionEndWatcher() {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &set, nullptr);
        thread_ = std::thread([this, set] {
            int signal = 0;
            sigwait(&set, &signal);
            if (!leaving_.load()) EndSession();
        });
    }
    ~SessionEndWatcher() {
        leaving_.store(true);
        pthread_kill(thread_.native_handle(), SIGTERM);
        thread_.join();
    }

private:
    static void EndSession() {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        {
            ComPtr<IUnknown> active;
            ComPtr<IPiloMailProxy> proxy;
            if (SUCCEEDED(GetActiveObject(CLSID_ComPiloMailProxy, nullptr, active.ReleaseAndGetAddressOf())) &&
                SUCCEEDED(active->QueryInterface(IID_IPiloMailProxy, proxy.ReleaseAndGetVoidAddressOf())))
                proxy->put_Running(0);
        }
        CoUninitialize();
        MailProxyModule::Instance().EndSession();
    }

    std::atomic<bool> leaving_{false};
    std::thread thread_;
};

}  // namespace

int RunProgram(const std::string& arguments) {
    SessionEndWatcher sessionEnd;
    SetWarningBoxHook(StderrWarning);
    MessageLoop loop;
    const int result = RunMailProxyServer(arguments, loop);
    SetWarningBoxHook(nullptr);
    return result;
}

}  // namespace mv::mail
