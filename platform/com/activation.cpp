/*
 * Turns a CLSID or a ProgID into a class object, and for CoCreateInstance into an object made by
 * its factory. FindClassObject does the search: the registration table first, then the classes
 * built into this layer, then a library or program named in the registry. A registered class ends
 * the search whatever its answer, while a failed registry source lets the next be tried. Two
 * tables, each behind its own mutex, hold the registered class objects and the loaded libraries.
 * ServedClassObject looks in the registration table alone. Creating objects and registering class
 * objects need a thread inside an apartment.
 */
#include "platform/com/activation.h"

#include <dlfcn.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/apartment.h"
#include "platform/com/bstr.h"
#include "platform/com/categories.h"
#include "platform/com/memory.h"
#include "platform/com/registry_access.h"
#include "platform/com/remote/remote.h"
#include "platform/win32/messages.h"
#include "platform/win32/threads.h"

namespace {

// ---- class objects registered by this process ---------------------------

struct Registration {
    DWORD cookie;
    CLSID clsid;
    mv::ComPtr<IUnknown> object;
    DWORD context;
    DWORD flags;
    bool suspended;
    bool used;
    DWORD apartmentThread;  // the single-threaded apartment that registered it, or 0
};

// The registering thread when it is a single-threaded apartment, with a queue
// that other processes' calls can be posted to.
DWORD RegisteringApartment() {
    if (mv::CurrentApartment() != mv::ApartmentKind::SingleThreaded) return 0;
    MSG message;
    // The answer is not needed: peeking makes sure the thread has a message queue before its id is
    // stored. PM_NOREMOVE leaves a call already waiting there in place.
    PeekMessageW(&message, mv::win32::kThreadMessagesOnly, WM_MV_THREAD_CALL, WM_MV_THREAD_CALL, PM_NOREMOVE);
    return GetCurrentThreadId();
}

class RegistrationTable {
public:
    // The entry goes into the table before the class is offered, so that a request arriving at
    // once through the endpoint finds it in ServedClassObject.
    HRESULT Add(REFCLSID clsid, IUnknown* object, DWORD context, DWORD flags, DWORD* cookie) {
        DWORD assigned = 0;
        {
            std::lock_guard lock(mutex_);
            assigned = nextCookie_++;
            entries_.push_back(Registration{assigned, clsid, mv::ComPtr<IUnknown>(object), context, flags,
                                            (flags & REGCLS_SUSPENDED) != 0, false, RegisteringApartment()});
        }
        *cookie = assigned;
        // Other processes reach a local server's class at its endpoint.
        if (context & CLSCTX_LOCAL_SERVER) mv::com::OfferClassObject(assigned, clsid);
        return S_OK;
    }

    HRESULT Remove(DWORD cookie) {
        mv::ComPtr<IUnknown> released;  // released outside the lock
        {
            std::lock_guard lock(mutex_);
            auto it = entries_.begin();
            while (it != entries_.end() && it->cookie != cookie) ++it;
            if (it == entries_.end()) return CO_E_OBJNOTREG;
            // Moved out rather than erased with the entry: a final release can run the object's
            // own code, and if that came back to this table under the lock it would deadlock.
            released = std::move(it->object);
            entries_.erase(it);
        }
        mv::com::WithdrawClassObject(cookie);
        return S_OK;
    }

    // Overwrites the flag of the entries present now, so resuming also frees those registered with
    // REGCLS_SUSPENDED. An entry added later starts from its own flags.
    void SetSuspended(bool suspended) {
        {
            std::lock_guard lock(mutex_);
            for (auto& entry : entries_) entry.suspended = suspended;
        }
        mv::com::SetClassObjectsOffered(!suspended);
    }

    // The first usable class object for the contexts asked for; tells which
    // context it was registered for.
    mv::ComPtr<IUnknown> Find(REFCLSID clsid, DWORD context, DWORD* registeredContext, DWORD* apartment = nullptr) {
        std::lock_guard lock(mutex_);
        for (auto& entry : entries_) {
            // One shared context bit is enough. An entry registered for 0x5 (in-process and local
            // server) matches a request for 0x4, and the caller is told 0x4, the bits in common.
            if (entry.clsid != clsid || !(entry.context & context) || entry.suspended) continue;
            // REGCLS_SINGLEUSE is 0 and cannot be tested as a bit; an entry is single-use when
            // neither multiple-use bit is set. Flags of 4 (REGCLS_SUSPENDED alone) therefore give
            // single use.
            const DWORD use = entry.flags & (REGCLS_MULTIPLEUSE | REGCLS_MULTI_SEPARATE);
            if (use == REGCLS_SINGLEUSE && entry.used) continue;
            entry.used = true;
            *registeredContext = entry.context & context;
            if (apartment) *apartment = entry.apartmentThread;
            return entry.object;
        }
        return nullptr;
    }

    // Emptied before the process's globals go, so the objects are released
    // while their libraries are still there.
    ~RegistrationTable() {
        std::vector<Registration> entries;
        {
            std::lock_guard lock(mutex_);
            entries.swap(entries_);
        }
    }

private:
    std::mutex mutex_;
    std::vector<Registration> entries_;
    DWORD nextCookie_ = 1;
};

RegistrationTable& Registrations() {
    static RegistrationTable table;
    return table;
}

std::atomic<ULONG> serverProcessReferences{0};

// ---- server libraries ---------------------------------------------------

using GetClassObjectEntry = HRESULT (*)(REFCLSID, REFIID, void**);
using CanUnloadNowEntry = HRESULT (*)();

struct LoadedLibrary {
    void* handle;
    GetClassObjectEntry getClassObject;
    CanUnloadNowEntry canUnloadNow;
};

class LibraryTable {
public:
    // The library's class-object entry, loading it on first use.
    HRESULT Entry(const std::string& path, HRESULT loadFailure, GetClassObjectEntry* entry) {
        std::lock_guard lock(mutex_);
        auto it = libraries_.find(path);
        if (it == libraries_.end()) {
            // Done under the lock so that two threads asking for one path do not both load it.
            // RTLD_NOW makes unresolved symbols fail here, as loadFailure, and not at a later
            // call; RTLD_LOCAL keeps the same-named exports of different servers apart.
            void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!handle) return loadFailure;
            auto getClassObject = reinterpret_cast<GetClassObjectEntry>(dlsym(handle, "DllGetClassObject"));
            if (!getClassObject) {
                dlclose(handle);
                return CO_E_ERRORINDLL;
            }
            auto canUnloadNow = reinterpret_cast<CanUnloadNowEntry>(dlsym(handle, "DllCanUnloadNow"));
            it = libraries_.emplace(path, LoadedLibrary{handle, getClassObject, canUnloadNow}).first;
        }
        *entry = it->second.getClassObject;
        return S_OK;
    }

    void FreeUnused() {
        std::lock_guard lock(mutex_);
        for (auto it = libraries_.begin(); it != libraries_.end();) {
            // A library that does not export DllCanUnloadNow has a null entry here and stays
            // loaded.
            if (it->second.canUnloadNow && it->second.canUnloadNow() == S_OK) {
                dlclose(it->second.handle);
                it = libraries_.erase(it);
            } else {
                ++it;
            }
        }
    }

private:
    std::mutex mutex_;
    std::map<std::string, LoadedLibrary> libraries_;
};

LibraryTable& Libraries() {
    // Never destroyed: libraries stay mapped while objects from them may live.
    static auto* table = new LibraryTable;
    return *table;
}

std::u16string ClassKey(REFCLSID clsid) { return u"CLSID\\" + mv::FormatGuidW(clsid); }

std::string Narrow(const std::u16string& text) { return mv::Bstr(text).Utf8(); }

bool EndsWithExeIgnoringCase(const std::string& name) {
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return tail == ".exe";
}

// The program path out of a LocalServer32 command line.
std::string ProgramPath(const std::string& commandLine) {
    std::string line = commandLine;
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.erase(0, 1);
    if (!line.empty() && line.front() == '"') {
        const auto close = line.find('"', 1);
        // For "/a b/S.exe" -x the closing quote is at index 11, so 10 characters from index 1 are
        // taken: /a b/S.exe. Without a closing quote the rest of the line is the path.
        return line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    }
    // In /a b/S.exe -x the space at index 2 is followed by b and stays in the path; the one at
    // index 10 is followed by - and ends it.
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        if (line[i] == ' ' && (line[i + 1] == '-' || line[i + 1] == '/')) {
            line.resize(i);
            break;
        }
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

// /opt/app/Server.EXE -x becomes /opt/app/libServer.so; a program name without the ending is used
// whole.
std::string LibraryBesideProgram(const std::string& commandLine) {
    const std::filesystem::path program(ProgramPath(commandLine));
    std::string name = program.filename().string();
    if (EndsWithExeIgnoringCase(name)) name.resize(name.size() - 4);
    return (program.parent_path() / ("lib" + name + ".so")).string();
}

HRESULT FromLibrary(const std::string& path, HRESULT loadFailure, REFCLSID clsid, REFIID riid, void** object) {
    GetClassObjectEntry entry = nullptr;
    const HRESULT hr = Libraries().Entry(path, loadFailure, &entry);
    if (FAILED(hr)) return hr;
    return entry(clsid, riid, object);
}

// The class object for riid and whether it serves as a local server.
HRESULT FindClassObject(REFCLSID clsid, DWORD context, REFIID riid, void** object, bool* local) {
    DWORD registeredContext = 0;
    if (auto registered = Registrations().Find(clsid, context, &registeredContext)) {
        *local = !(registeredContext & (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER));
        return registered->QueryInterface(riid, object);
    }
    if (context & CLSCTX_INPROC_SERVER) {
        *local = false;
        // Only CLASS_E_CLASSNOTAVAILABLE means that the class is not built in. Another failure is
        // final, so a registry entry cannot stand in for a built-in class that refused the
        // request.
        const HRESULT hr = mv::com::BuiltInClassObject(clsid, riid, object);
        if (hr != CLASS_E_CLASSNOTAVAILABLE) return hr;
    }
    // Holds the latest failure: when the in-process library and then the local server both fail,
    // the caller gets the second code. It stays REGDB_E_CLASSNOTREG if the registry names no
    // source.
    HRESULT failure = REGDB_E_CLASSNOTREG;
    const std::u16string classKey = ClassKey(clsid);
    if (context & CLSCTX_INPROC_SERVER) {
        if (auto path = mv::com::ReadRegistryString(HKEY_CLASSES_ROOT, classKey + u"\\InprocServer32");
            path && !path->empty()) {
            *local = false;
            const HRESULT hr = FromLibrary(Narrow(*path), HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND), clsid, riid, object);
            if (SUCCEEDED(hr)) return hr;
            failure = hr;
        }
    }
    if (context & CLSCTX_LOCAL_SERVER) {
        if (auto program = mv::com::ReadRegistryString(HKEY_CLASSES_ROOT, classKey + u"\\LocalServer32");
            program && !program->empty()) {
            *local = true;
            // A server built only as a program runs apart even when servers
            // would otherwise run inside the caller.
            const std::string library = LibraryBesideProgram(Narrow(*program));
            // With an error code exists() does not throw; a path that cannot be examined counts as
            // absent, which sends the class to its own process.
            std::error_code missing;
            const HRESULT hr =
                mv::com::LocalServersRunApart() || !std::filesystem::exists(library, missing)
                    ? mv::com::GetRemoteClassObject(clsid, ProgramPath(Narrow(*program)), riid, object)
                    : FromLibrary(library, CO_E_SERVER_EXEC_FAILURE, clsid, riid, object);
            if (SUCCEEDED(hr)) return hr;
            failure = hr;
        }
    }
    return failure;
}

// *clsid is written only on success. A CLSID value decides at once, even one that does not parse;
// CurVer is read only when there is none.
HRESULT ClsidOfProgId(const std::u16string& progId, CLSID* clsid, int depth) {
    // depth starts at 0, so at most five ProgIDs are looked up, which ends a ring such as A naming
    // B and B naming A.
    if (progId.empty() || depth > 4) return CO_E_CLASSSTRING;
    if (auto text = mv::com::ReadRegistryString(HKEY_CLASSES_ROOT, progId + u"\\CLSID")) {
        const auto parsed = mv::ParseGuid(std::u16string_view(*text));
        if (!parsed) return CO_E_CLASSSTRING;
        *clsid = *parsed;
        return S_OK;
    }
    if (auto current = mv::com::ReadRegistryString(HKEY_CLASSES_ROOT, progId + u"\\CurVer")) {
        if (*current != progId) return ClsidOfProgId(*current, clsid, depth + 1);
    }
    return CO_E_CLASSSTRING;
}

}  // namespace

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, COSERVERINFO* server, REFIID riid, LPVOID* object) {
    if (!object) return E_INVALIDARG;
    *object = nullptr;
    if (server && server->pwszName) return E_NOTIMPL;
    if (const HRESULT hr = mv::CheckApartment(); FAILED(hr)) return hr;
    bool local = false;
    return FindClassObject(clsid, context, riid, object, &local);
}

HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID riid, LPVOID* object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (const HRESULT hr = mv::CheckApartment(); FAILED(hr)) return hr;
    bool local = false;
    mv::ComPtr<IClassFactory> factory;
    // Whether the class is local is known only after this search, so the aggregation check has to
    // follow it, when a server program may already be running.
    HRESULT hr = FindClassObject(clsid, context, IID_IClassFactory, factory.ReleaseAndGetVoidAddressOf(), &local);
    if (FAILED(hr)) return hr;
    // Aggregation never crosses into a server process.
    if (outer && local) return CLASS_E_NOAGGREGATION;
    hr = factory->CreateInstance(outer, riid, object);
    if (FAILED(hr)) *object = nullptr;
    return hr;
}

HRESULT CoRegisterClassObject(REFCLSID clsid, LPUNKNOWN classObject, DWORD context, DWORD flags, LPDWORD cookie) {
    if (!classObject || !cookie) return E_INVALIDARG;
    *cookie = 0;
    if (const HRESULT hr = mv::CheckApartment(); FAILED(hr)) return hr;
    return Registrations().Add(clsid, classObject, context, flags, cookie);
}

HRESULT CoRevokeClassObject(DWORD cookie) { return Registrations().Remove(cookie); }

HRESULT CoSuspendClassObjects() {
    Registrations().SetSuspended(true);
    return S_OK;
}

HRESULT CoResumeClassObjects() {
    Registrations().SetSuspended(false);
    return S_OK;
}

ULONG CoAddRefServerProcess() { return serverProcessReferences.fetch_add(1) + 1; }

ULONG CoReleaseServerProcess() {
    // A compare-and-swap loop, so that the count stops at 0 instead of wrapping. A failed exchange
    // reloads current and the test against 0 is made again. From 2 the result is 1; from 1 it is 0
    // and the class objects are suspended; from 0 nothing changes.
    ULONG current = serverProcessReferences.load();
    while (current > 0 && !serverProcessReferences.compare_exchange_weak(current, current - 1)) {
    }
    if (current == 0) return 0;
    if (current == 1) CoSuspendClassObjects();
    return current - 1;
}

void CoFreeUnusedLibraries() { Libraries().FreeUnused(); }

namespace mv::com {

// Uses up a single-use registration just as an activation inside this process does. A class that
// is suspended, revoked or used up gives CO_E_SERVER_STOPPING. *apartment stays 0 unless a
// single-threaded apartment registered the class.
HRESULT ServedClassObject(REFCLSID clsid, REFIID riid, void** object, DWORD* apartment) {
    *object = nullptr;
    if (apartment) *apartment = 0;
    DWORD registeredContext = 0;
    auto registered = Registrations().Find(clsid, CLSCTX_LOCAL_SERVER, &registeredContext, apartment);
    if (!registered) return CO_E_SERVER_STOPPING;
    return registered->QueryInterface(riid, object);
}

}  // namespace mv::com

HRESULT CLSIDFromProgID(LPCOLESTR progId, LPCLSID clsid) {
    if (!progId || !clsid) return E_INVALIDARG;
    return ClsidOfProgId(progId, clsid, 0);
}

HRESULT CLSIDFromProgIDEx(LPCOLESTR progId, LPCLSID clsid) { return CLSIDFromProgID(progId, clsid); }

HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId) {
    if (!progId) return E_INVALIDARG;
    *progId = nullptr;
    auto text = mv::com::ReadRegistryString(HKEY_CLASSES_ROOT, ClassKey(clsid) + u"\\ProgID");
    if (!text || text->empty()) return REGDB_E_CLASSNOTREG;
    auto* buffer = static_cast<LPOLESTR>(CoTaskMemAlloc((text->size() + 1) * sizeof(OLECHAR)));
    if (!buffer) return E_OUTOFMEMORY;
    std::memcpy(buffer, text->c_str(), (text->size() + 1) * sizeof(OLECHAR));
    *progId = buffer;
    return S_OK;
}

namespace mv {

// The ProgID is resolved before CoCreateInstance checks the apartment, so an unregistered ProgID
// gives CO_E_CLASSSTRING even on a thread outside COM.
HRESULT CreateInstanceByProgId(const std::u16string& progId, DWORD context, REFIID riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    CLSID clsid{};
    const HRESULT hr = CLSIDFromProgID(progId.c_str(), &clsid);
    if (FAILED(hr)) return hr;
    return CoCreateInstance(clsid, nullptr, context, riid, object);
}

}  // namespace mv
