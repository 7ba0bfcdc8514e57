/*
 * Switches the translating proxy on and off for COM clients and gives them its page cache. Each
 * put of Running changes one process-wide count under one mutex: a nonzero put makes the listener
 * and the running object table entry where they are missing, and the put that brings the count to
 * zero removes both through StopListening. Either way the tray icon is then refreshed through the
 * host given to SetTaskBarIconHost, if there is one. The class factory at the end owns the
 * application object, whose AddRef and Release only move the module's lock count.
 */
#include "webproxy/app/http_proxy_translation_app.h"

#include <mutex>
#include <vector>

#include "clientbase/appbase/shared_pref_files.h"
#include "platform/com/bstr.h"
#include "platform/com/running_objects.h"
#include "platform/win32/registry.h"
#include "webproxy/app/web_proxy_module.h"
#include "webproxy/builtin/page_cache.h"
#include "webproxy/prefs/proxy_pref_files.h"
#if MV_WEBPROXY_MULTILINGUAL
#include "webproxy/tenzo/tenzo_proxy_pref_files.h"
#endif

namespace mv::webproxy {

namespace {

// Allocated once and never freed, so the mutex can still be taken by code that runs while static
// objects are being destroyed.
std::mutex& RunningLock() {
    static std::mutex* lock = new std::mutex();
    return *lock;
}

int runCount = 0;  // under the Running lock

// The live application objects, under the Running lock.
std::vector<HTTPProxyTranslationApp*>& LiveApps() {
    static auto* apps = new std::vector<HTTPProxyTranslationApp*>();
    return *apps;
}

// Atomic because SetTaskBarIconHost and the application object's destructor use it outside the
// Running lock. Null means that there is no tray, so each use tests it first.
std::atomic<TaskBarIconHost*> iconHost{nullptr};

}  // namespace

void SetTaskBarIconHost(TaskBarIconHost* host) { iconHost.store(host); }

int RunCount() {
    std::lock_guard lock(RunningLock());
    return runCount;
}

void StopRunningForExit() {
    std::vector<HTTPProxyTranslationApp*> apps;
    {
        // The list is copied and the lock let go before the calls: StopRunning takes the same
        // non-recursive mutex and would deadlock if it were still held here.
        std::lock_guard lock(RunningLock());
        apps = LiveApps();
    }
    // Only the main thread, after its loop, destroys application objects.
    for (HTTPProxyTranslationApp* app : apps) app->StopRunning();
}

bool ReadEnableDHTML() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kProxyV4Key, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        DWORD type = 0, value = 0, size = sizeof value;
        const LONG result =
            RegQueryValueExA(key, "EnableDHTML", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
        RegCloseKey(key);
        // A value that can be read is taken as it stands and not rewritten: DWORD 1 gives true,
        // DWORD 0 or 2 gives false. A failed query goes on to the write of 0 below.
        if (result == ERROR_SUCCESS) return type == REG_DWORD && size == 4 && value == 1;
    }
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kProxyV4Key, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
        throw client::RegistryEntryNotFound();
    }
    const DWORD off = 0;
    RegSetValueExA(key, "EnableDHTML", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&off), sizeof off);
    RegCloseKey(key);
    return false;
}

#if MV_WEBPROXY_MULTILINGUAL
HRESULT HTTPProxyTranslationApp::QueryInterface(REFIID riid, void** out) {
    using Port = atl::DispatchImpl<IHTTPProxyTranslationApp2>;
    // Two of the bases derive from IDispatch, so a plain conversion to it would be ambiguous; the
    // table names Port as the way to it, and to the base interface that carries Running.
    return QueryInterfaceTable<Port, Via<IHTTPProxyTranslationApp, Port>, atl::DispatchImpl<IMVProxyPageCache>,
                               ISupportErrorInfo, Via<IDispatch, Port>>(this, riid, out);
}
#endif

HTTPProxyTranslationApp::HTTPProxyTranslationApp() {
    std::lock_guard lock(RunningLock());
    LiveApps().push_back(this);
}

HTTPProxyTranslationApp::~HTTPProxyTranslationApp() {
    {
        std::lock_guard lock(RunningLock());
        // Taken off the list before the members are destroyed, so that a later StopRunningForExit
        // does not reach a dead object.
        std::erase(LiveApps(), this);
    }
    if (TaskBarIconHost* host = iconHost.load()) host->RemoveIcon();
}

void HTTPProxyTranslationApp::StopRunning() {
    std::lock_guard lock(RunningLock());
    // Outstanding puts are forgotten: with a count of 3, one call stops the proxy where three puts
    // of 0 would have been needed.
    runCount = 0;
    StopListening();
}

// Harmless to repeat, since a zero cookie and a null listener mark what is already gone. The table
// entry goes first, so new clients cannot find the object there while its listener is stopping.
void HTTPProxyTranslationApp::StopListening() {
    if (registration_ != 0) {
        RevokeActiveObject(registration_, nullptr);
        registration_ = 0;
    }
    if (listener_) {
        listener_->Stop();
        listener_.reset();
        hasListener_ = false;
    }
}

ULONG HTTPProxyTranslationApp::AddRef() { return static_cast<ULONG>(CExeModule::Instance().Lock()); }

ULONG HTTPProxyTranslationApp::Release() { return static_cast<ULONG>(CExeModule::Instance().Unlock()); }

// Reads the atomic twin of listener_ and takes no lock, so a client need not wait for a
// put_Running in progress. The two must therefore be changed together.
HRESULT HTTPProxyTranslationApp::get_Running(LONG* running) {
    if (!running) return E_POINTER;
    *running = hasListener_.load() ? 1 : 0;
    return S_OK;
}

HRESULT HTTPProxyTranslationApp::put_Running(LONG running) {
    try {
        std::lock_guard lock(RunningLock());
        if (running != 0) {
            // Any nonzero value adds exactly one. After puts of 1, 1 and 0 the count is 1 and the
            // listener stays; another 0 brings it to zero and stops it.
            ++runCount;
            if (registration_ == 0) {
                DWORD cookie = 0;
                // The cast picks one of the object's several IUnknown bases. A failed registration
                // is no error: the proxy still listens, the cookie stays 0 and the next nonzero
                // put tries again.
                if (SUCCEEDED(RegisterActiveObject(static_cast<line::RunningInterface*>(this), line::AppClassId(),
                                                   ACTIVEOBJECT_STRONG, &cookie)))
                    registration_ = cookie;
            }
            if (!listener_) {
                listener_ = std::make_unique<ProxyListener>();
                hasListener_ = true;
            }
        } else if (--runCount == 0) {
            StopListening();
        }
        // Runs with the Running lock held, so a host must not wait here for a thread that needs
        // that lock; the tray classes queue their work to their own thread instead.
        RefreshTrayIcon();
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT HTTPProxyTranslationApp::get_ServerPort(INT* port) {
    if (!port) return E_POINTER;
    *port = ServerPortSlot().load();
    return S_OK;
}

HRESULT HTTPProxyTranslationApp::put_ServerPort(INT port) {
    // Stored only; every start binds from the first port again.
    ServerPortSlot().store(port);
    return S_OK;
}

HRESULT HTTPProxyTranslationApp::GetPage(BSTR name, BSTR* pageText, BSTR* charSet, BSTR* url) {
    if (!pageText || !charSet || !url) return E_POINTER;
    try {
        std::u16string page, set, address;
        if (!PageCache::ThePageCache().Lookup(BstrView(name), page, set, address)) return E_INVALIDARG;
        // All three copies exist before the first out parameter is written, so an exception while
        // copying leaves the caller's pointers untouched.
        Bstr pageCopy(page), setCopy(set), addressCopy(address);
        *pageText = pageCopy.Detach();
        *charSet = setCopy.Detach();
        *url = addressCopy.Detach();
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

HRESULT HTTPProxyTranslationApp::SetPage(BSTR pageText, BSTR charSet, BSTR url, BSTR* name) {
    if (!name) return E_POINTER;
    *name = nullptr;
    try {
        const std::u16string stored = PageCache::ThePageCache().Store(
            std::u16string(BstrView(pageText)), std::u16string(BstrView(charSet)), std::u16string(BstrView(url)));
        // Without a GUID there is no name to give out and nothing was kept.
        if (stored.empty()) return E_FAIL;
        *name = Bstr(stored).Detach();
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

HRESULT HTTPProxyTranslationApp::InterfaceSupportsErrorInfo(REFIID riid) {
    return riid == IidOf<line::RunningInterface>() ? S_OK : S_FALSE;
}

void HTTPProxyTranslationApp::RefreshTrayIcon() {
    TaskBarIconHost* host = iconHost.load();
#if MV_WEBPROXY_MULTILINGUAL
    // The icon follows "ProxyPrefs_TaskBarIcon" at every Running put.
    if (host) host->RemoveIcon();
    bool shown = true;
    HTTPProxyMainPrefFile().ReadBool(kTaskBarIconValue, shown);
    if (host && shown) host->RefreshIcon(false);
#else
    // Read even without a host, so a missing EnableDHTML is written whether or not there is a
    // tray.
    const bool dhtml = ReadEnableDHTML();
    if (host) host->RefreshIcon(dhtml);
#endif
}

namespace {

class SingletonClassFactory final : public ComObject<IClassFactory> {
public:
    SingletonClassFactory() : app_(new HTTPProxyTranslationApp()) {}
    // Release never deletes the object, so its owner has to do so explicitly.
    ~SingletonClassFactory() override { app_->Destroy(); }

    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        return app_->QueryInterface(riid, object);
    }
    HRESULT LockServer(BOOL lock) override {
        if (lock) {
            CExeModule::Instance().Lock();
        } else {
            CExeModule::Instance().Unlock();
        }
        return S_OK;
    }

private:
    HTTPProxyTranslationApp* app_;
};

}  // namespace

ComPtr<IClassFactory> MakeProxyAppClassFactory() { return ComPtr<IClassFactory>(new SingletonClassFactory()); }

}  // namespace mv::webproxy
