#include "addinsetup/standins/proxy_configure_standin.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "addinsetup/office_detection.h"
#include "examples/applet/com_error_message.h"
#include "interfaces/webserver.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/remote/remote.h"

extern char** environ;

namespace mv::addinsetup {

namespace {

// The web proxy's server object, typed; the mail proxy's through the mail
// applet's program (its interface cannot share this process with the
// applet protocol's).
HRESULT SetWebProxyRunning(int on, std::string& message) {
    const HRESULT initialised = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // The proxy runs in its own process, which outlives this call.
    com::SetLocalServersRunApart(true);
    ComPtr<IPiloWebProxy> proxy;
    HRESULT hr = CoCreateInstance(CLSID_PiloWebProxyApp, nullptr, CLSCTX_LOCAL_SERVER, IID_IPiloWebProxy,
                                  proxy.ReleaseAndGetVoidAddressOf());
    if (SUCCEEDED(hr)) hr = proxy->put_Running(on ? 1 : 0);
    if (FAILED(hr)) {
        mv::applet::FormatComErrorMessage(proxy.Get(), &IID_IPiloWebProxy, hr, "", message);
        while (!message.empty() && message.back() == '\n') message.pop_back();
    }
    proxy.Reset();
    if (SUCCEEDED(initialised)) CoUninitialize();
    return hr;
}

// Runs "<applet> -mail-running 0|1" and takes its output as the failure's text.
HRESULT SetMailProxyRunningApart(int on, std::string& message) {
    std::string program;
    if (!FindProgIDServer("PiloTQMailConfigure.Application", program)) {
        message = "PiloTQMailConfigure.Application";
        return E_FAIL;
    }
    int output[2];
    if (pipe(output) != 0) return E_FAIL;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    std::string flag = on ? "1" : "0";
    std::string option = "-mail-running";
    char* argv[] = {program.data(), option.data(), flag.data(), nullptr};
    pid_t child = 0;
    const int started = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(output[1]);
    if (started != 0) {
        close(output[0]);
        return E_FAIL;
    }
    // The proxy the helper starts inherits the pipe: read what the helper
    // wrote once it has ended, never up to the pipe's end.
    int status = 0;
    const bool ended = waitpid(child, &status, 0) == child;
    fcntl(output[0], F_SETFL, O_NONBLOCK);
    char buffer[512];
    for (ssize_t got; (got = read(output[0], buffer, sizeof buffer)) > 0;) message.append(buffer, static_cast<std::size_t>(got));
    close(output[0]);
    if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return E_FAIL;
    message.clear();
    return S_OK;
}

class ProxyRunningConfigure final : public ProxyConfigure {
public:
    explicit ProxyRunningConfigure(ProxyKind kind) : kind_(kind) {}

    HRESULT PutRunning(int on, std::string& message, long& result) override {
        message.clear();
        const HRESULT hr = kind_ == ProxyKind::kWeb ? SetWebProxyRunning(on, message)
                                                    : SetMailProxyRunningApart(on, message);
        result = FAILED(hr) ? 2 : 0;
        if (FAILED(hr) && message.empty()) message = mv::applet::ComErrorText(hr);
        return S_OK;
    }

    HRESULT IsNetscapeSelected(long& result) override {
        result = kind_ == ProxyKind::kMail ? 1 : 0;
        return S_OK;
    }

private:
    ProxyKind kind_;
};

}  // namespace

ProxyConfigureFactory ProxyRunningConfigureFactory() {
    return [](ProxyKind kind) -> std::unique_ptr<ProxyConfigure> {
        return std::make_unique<ProxyRunningConfigure>(kind);
    };
}

}  // namespace mv::addinsetup
