#include "addinsetup/standins/proxy_configure_standin.h"

#include "examples/applet/com_error_message.h"
#include "interfaces/mailproxy.h"
#include "interfaces/webserver.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"

namespace mv::addinsetup {

namespace {

class ProxyRunningConfigure final : public ProxyConfigure {
public:
    explicit ProxyRunningConfigure(ProxyKind kind) : kind_(kind) {}

    HRESULT PutRunning(int on, std::string& message, long& result) override {
        const HRESULT initialised = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        HRESULT hr = S_OK;
        ComPtr<IUnknown> object;
        const IID* iid = nullptr;
        if (kind_ == ProxyKind::kWeb) {
            ComPtr<IPiloWebProxy> proxy;
            iid = &IID_IPiloWebProxy;
            hr = CoCreateInstance(CLSID_PiloWebProxyApp, nullptr, CLSCTX_LOCAL_SERVER, IID_IPiloWebProxy,
                                  proxy.ReleaseAndGetVoidAddressOf());
            if (SUCCEEDED(hr)) {
                object = proxy;
                hr = proxy->put_Running(on ? 1 : 0);
            }
        } else {
            ComPtr<IPiloMailProxy> proxy;
            iid = &IID_IPiloMailProxy;
            hr = CoCreateInstance(CLSID_ComPiloMailProxy, nullptr, CLSCTX_LOCAL_SERVER, IID_IPiloMailProxy,
                                  proxy.ReleaseAndGetVoidAddressOf());
            if (SUCCEEDED(hr)) {
                object = proxy;
                hr = proxy->put_Running(on ? 1 : 0);
            }
        }
        result = 0;
        message.clear();
        if (FAILED(hr)) {
            mv::applet::FormatComErrorMessage(object.Get(), iid, hr, "", message);
            while (!message.empty() && message.back() == '\n') message.pop_back();
            result = 2;
        }
        object.Reset();
        if (SUCCEEDED(initialised)) CoUninitialize();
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
