#pragma once
// ComPiloMailProxy: the process's one server object. Running switches the
// POP3 proxy on and off and registers the object in the running object
// table while the proxy runs (which keeps the process alive); the tray and
// other programs ask it whether mails are being translated or wait to be
// fetched. Its references are the module's locks.

#include <memory>
#include <mutex>

#include "interfaces/mailproxy.h"
#include "interfaces/mailproxy_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/com/error_info.h"

namespace mv::mail {

class Pop3ServerThread;

class ComPiloMailProxy final : public atl::DispatchObject<atl::DispatchImpl<IPiloMailProxy>, ISupportErrorInfo> {
public:
    ComPiloMailProxy();
    ~ComPiloMailProxy() override;

    HRESULT QueryInterface(REFIID riid, void** out) override;
    // References lock and unlock the module; the class object owns the object.
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT GetVersion(BSTR* title, BSTR* path, BSTR* version) override;
    HRESULT get_Running(LONG* running) override;
    HRESULT put_Running(LONG running) override;
    HRESULT IsTranslating(LONG* translating) override;
    HRESULT HaveTranslateMail(LONG* waiting) override;
    HRESULT GarbageCollection() override;
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

    void Destroy() { delete this; }

private:
    void StopServer();  // under switching_

    // Starting and stopping are one at a time; lock_ only guards the
    // pointer, so that questions never wait for a thread to stop.
    std::mutex switching_;
    std::mutex lock_;
    std::unique_ptr<Pop3ServerThread> server_;  // changed under both, read under lock_
    DWORD registration_ = 0;                    // under switching_
};

// The class object: every CreateInstance hands out the one server object,
// made with the class object and destroyed with it.
ComPtr<IClassFactory> MakeMailProxyClassFactory();

}  // namespace mv::mail
