#pragma once
// The process's one application object (PiloWebProxyApp, DodOzuzidevovApp). It switches the
// proxy on and off (Running, counted: every put 1 needs its put 0), tells
// the bound port (ServerPort), is registered in the running object table
// while the proxy runs (which keeps the process alive), and refreshes the
// tray icon on every Running put. Its references are the module's locks.

#include <memory>
#include <mutex>

#include MV_WEBPROXY_LINE_HEADER
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/com/error_info.h"
#include "webproxy/proxy/proxy_listener.h"

namespace mv::webproxy {

// The tray icon as the application object drives it (the Qt tray, or none).
class TaskBarIconHost {
public:
    // Shows (again) the icon; the image follows the EnableDHTML setting.
    virtual void RefreshIcon(bool dhtmlEnabled) = 0;
    virtual void RemoveIcon() = 0;

protected:
    ~TaskBarIconHost() = default;
};
void SetTaskBarIconHost(TaskBarIconHost* host);

// The count of Running puts (1 adds, 0 takes away), process-wide.
int RunCount();

// The process is ending whatever its clients hold: every application object
// stops listening, stops its connections and leaves the running object table.
void StopRunningForExit();

// EnableDHTML of the V4 key, written as 0 when missing; throws
// client::RegistryEntryNotFound when the key cannot be created.
bool ReadEnableDHTML();

#if MV_WEBPROXY_MULTILINGUAL
using HTTPProxyTranslationAppBase =
    atl::DispatchObject<atl::DispatchImpl<IHTTPProxyTranslationApp2>, atl::DispatchImpl<IMVProxyPageCache>,
                        ISupportErrorInfo>;
#else
using HTTPProxyTranslationAppBase =
    atl::DispatchObject<atl::DispatchImpl<IPiloWebProxy>, atl::DispatchImpl<IPiloWebProxy2>,
                        atl::DispatchImpl<ITQWebPageCache>, ISupportErrorInfo>;
#endif

class HTTPProxyTranslationApp final : public HTTPProxyTranslationAppBase {
public:
    HTTPProxyTranslationApp();
    ~HTTPProxyTranslationApp() override;

#if MV_WEBPROXY_MULTILINGUAL
    // Running's interface is the base of ServerPort's.
    HRESULT QueryInterface(REFIID riid, void** out) override;
#endif

    // References lock and unlock the module; the class object owns the object.
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT get_Running(LONG* running) override;
    HRESULT put_Running(LONG running) override;
    HRESULT get_ServerPort(INT* port) override;
    HRESULT put_ServerPort(INT port) override;
    HRESULT GetPage(BSTR name, BSTR* pageText, BSTR* charSet, BSTR* url) override;
    HRESULT SetPage(BSTR pageText, BSTR charSet, BSTR url, BSTR* name) override;
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

    // Destruction also removes the icon.
    void Destroy() { delete this; }

    // Running as if every put 1 had had its put 0.
    void StopRunning();

private:
    void RefreshTrayIcon();
    // Under the Running lock.
    void StopListening();

    std::unique_ptr<ProxyListener> listener_;  // under the Running lock
    std::atomic<bool> hasListener_{false};
    DWORD registration_ = 0;                    // under the Running lock
};

// The class object: every CreateInstance hands out the one application
// object, made with the class object and destroyed with it.
ComPtr<IClassFactory> MakeProxyAppClassFactory();

}  // namespace mv::webproxy
