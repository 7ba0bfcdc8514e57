#include "mailproxy/app/com_pilo_mail_proxy.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "mailproxy/app/mail_proxy_module.h"
#include "mailproxy/server/pop3_server_thread.h"
#include "platform/com/bstr.h"
#include "platform/com/running_objects.h"
#include "platform/win32/codepage.h"
#include "platform/win32/module.h"
#include "platform/win32/version_info.h"

namespace mv::mail {

namespace {

using namespace std::chrono_literals;

// How long a start waits for the listener before it reports success anyway
// (a warning box may hold the server thread before it binds).
constexpr auto kListenWait = 3s;

std::string ModulePath() {
    std::vector<char> path(4096);
    const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    return length < path.size() ? std::string(path.data(), length) : std::string();
}

bool QueryText(const std::vector<unsigned char>& block, const char* path, std::string& text) {
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block.data(), path, &value, &length) || !value) return false;
    text.assign(static_cast<const char*>(value), strnlen(static_cast<const char*>(value), length));
    return true;
}

// FileDescription and FileVersion of the first language of the module's
// version block; "--" for what cannot be read.
void GetFileVersionStrings(const std::string& path, std::string& title, std::string& version) {
    title = "--";
    version = "--";
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    if (size == 0) return;
    std::vector<unsigned char> block(size);
    if (!GetFileVersionInfoA(path.c_str(), handle, size, block.data())) return;
    void* translation = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &translation, &length) || length < 4) return;
    unsigned short pair[2];
    std::memcpy(pair, translation, sizeof pair);
    char name[64];
    std::snprintf(name, sizeof name, "\\StringFileInfo\\%04x%04x\\FileDescription", pair[0], pair[1]);
    QueryText(block, name, title);
    std::snprintf(name, sizeof name, "\\StringFileInfo\\%04x%04x\\FileVersion", pair[0], pair[1]);
    QueryText(block, name, version);
}

BSTR ToBstr(const std::string& text) { return Bstr(ToWide(text, CP_ACP)).Detach(); }

}  // namespace

ComPiloMailProxy::ComPiloMailProxy() = default;

ComPiloMailProxy::~ComPiloMailProxy() {
    std::lock_guard switching(switching_);
    StopServer();
}

HRESULT ComPiloMailProxy::QueryInterface(REFIID riid, void** out) {
    return QueryInterfaceTable<atl::DispatchImpl<IPiloMailProxy>, Via<IPiloVersion, atl::DispatchImpl<IPiloMailProxy>>,
                               Via<IDispatch, atl::DispatchImpl<IPiloMailProxy>>, ISupportErrorInfo>(this, riid, out);
}

ULONG ComPiloMailProxy::AddRef() { return static_cast<ULONG>(MailProxyModule::Instance().Lock()); }

ULONG ComPiloMailProxy::Release() { return static_cast<ULONG>(MailProxyModule::Instance().Unlock()); }

HRESULT ComPiloMailProxy::GetVersion(BSTR* title, BSTR* path, BSTR* version) {
    if (!title || !path || !version) return E_POINTER;
    const std::string module = ModulePath();
    std::string description, number;
    GetFileVersionStrings(module, description, number);
    *title = ToBstr(description);
    *path = ToBstr(module);
    *version = ToBstr(number);
    return S_OK;
}

HRESULT ComPiloMailProxy::get_Running(LONG* running) {
    if (!running) return E_POINTER;
    std::lock_guard lock(lock_);
    // The listener as it is: a thread that could not bind is not running.
    *running = server_ && server_->Listening() ? 1 : 0;
    return S_OK;
}

HRESULT ComPiloMailProxy::put_Running(LONG running) {
    try {
        std::lock_guard switching(switching_);
        if (running == 0) {
            // A warning box is waiting for the user: the proxy keeps running.
            if (!MailProxyModule::Instance().WarningOpen()) StopServer();
            return S_OK;
        }
        if (registration_ == 0) {
            DWORD cookie = 0;
            if (SUCCEEDED(RegisterActiveObject(static_cast<IPiloMailProxy*>(this), CLSID_ComPiloMailProxy,
                                               ACTIVEOBJECT_STRONG, &cookie)))
                registration_ = cookie;
        }
        std::unique_ptr<Pop3ServerThread> failed;
        {
            std::lock_guard lock(lock_);
            if (server_ && (server_->Listening() || !server_->StopRequested())) return S_OK;
            failed = std::move(server_);  // a thread that failed to listen earlier is replaced
        }
        if (failed) failed->Stop();
        failed.reset();
        auto fresh = std::make_unique<Pop3ServerThread>();
        Pop3ServerThread* server = fresh.get();
        {
            std::lock_guard lock(lock_);
            server_ = std::move(fresh);
        }
        // Only this call, under switching_, replaces the thread: it stays alive.
        const auto until = std::chrono::steady_clock::now() + kListenWait;
        // A warning box holds the thread before it binds: the start goes on
        // once the user has read it.
        while (!server->Listening() && !server->StopRequested() && !MailProxyModule::Instance().WarningOpen() &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(5ms);
        if (server->Listening() || !server->StopRequested()) return S_OK;
        // The port is taken or not ours to bind: nothing runs.
        StopServer();
        return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

void ComPiloMailProxy::StopServer() {
    if (registration_ != 0) {
        RevokeActiveObject(registration_, nullptr);
        registration_ = 0;
    }
    // The thread is stopped outside lock_: the tray's poll and the other
    // questions answer "not running" meanwhile instead of waiting for it.
    std::unique_ptr<Pop3ServerThread> server;
    {
        std::lock_guard lock(lock_);
        server = std::move(server_);
    }
    if (server) {
        server->Stop();
        std::this_thread::yield();
    }
}

HRESULT ComPiloMailProxy::IsTranslating(LONG* translating) {
    if (!translating) return E_POINTER;
    std::lock_guard lock(lock_);
    *translating = server_ && server_->IsTranslating() ? 1 : 0;
    return S_OK;
}

HRESULT ComPiloMailProxy::HaveTranslateMail(LONG* waiting) {
    if (!waiting) return E_POINTER;
    std::lock_guard lock(lock_);
    *waiting = server_ && server_->HaveTranslateMail() ? 1 : 0;
    return S_OK;
}

HRESULT ComPiloMailProxy::GarbageCollection() {
    std::lock_guard lock(lock_);
    if (server_) server_->GarbageCollection(false);
    return S_OK;
}

HRESULT ComPiloMailProxy::InterfaceSupportsErrorInfo(REFIID riid) {
    return riid == IID_IPiloMailProxy ? S_OK : S_FALSE;
}

namespace {

class SingletonClassFactory final : public ComObject<IClassFactory> {
public:
    SingletonClassFactory() : proxy_(new ComPiloMailProxy()) {}
    ~SingletonClassFactory() override { proxy_->Destroy(); }

    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        return proxy_->QueryInterface(riid, object);
    }
    HRESULT LockServer(BOOL lock) override {
        if (lock) {
            MailProxyModule::Instance().Lock();
        } else {
            MailProxyModule::Instance().Unlock();
        }
        return S_OK;
    }

private:
    ComPiloMailProxy* proxy_;
};

}  // namespace

ComPtr<IClassFactory> MakeMailProxyClassFactory() { return ComPtr<IClassFactory>(new SingletonClassFactory()); }

}  // namespace mv::mail
