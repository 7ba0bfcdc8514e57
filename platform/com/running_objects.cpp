/*
 * Keeps one mutex-guarded list of named objects for the process and passes each change on to the
 * shared table through PublishRunningObject and WithdrawRunningObject. The class-based calls turn
 * the CLSID into a name and use the same list as the name-based ones. Lookups search this list
 * first and go to FindRunningObject only when it has no match. The mutex is held just for work on
 * the list, not during the calls that publish, withdraw or drop a reference.
 */
#include "platform/com/running_objects.h"

#include <mutex>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/com/guid.h"
#include "platform/com/remote/remote.h"

namespace {

struct Entry {
    DWORD registration;
    std::string name;
    IUnknown* object;  // identity pointer; owned when strong
    bool strong;
};

struct Table {
    std::mutex mutex;
    std::vector<Entry> entries;
    DWORD next = 1;
};

Table& RunningObjects() {
    static Table table;
    return table;
}

}  // namespace

namespace mv::com {

std::string ActiveObjectName(REFCLSID clsid) { return "!" + FormatGuid(clsid); }

HRESULT RegisterRunningObject(const std::string& name, IUnknown* object, DWORD flags, DWORD* registration) {
    if (!object || !registration || name.empty()) return E_INVALIDARG;
    *registration = 0;
    IUnknown* identity = nullptr;
    const HRESULT hr = object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity));
    if (FAILED(hr)) return hr;
    const bool strong = (flags & ACTIVEOBJECT_WEAK) == 0;
    // A weak entry keeps the identity pointer without the reference that QueryInterface returned.
    if (!strong) identity->Release();
    bool already = false;
    {
        auto& table = RunningObjects();
        std::lock_guard lock(table.mutex);
        for (const auto& entry : table.entries) already = already || entry.name == name;
        // The entry joins the list before it is published, so a lookup that arrives from another
        // process right afterwards can already find it.
        table.entries.push_back(Entry{table.next, name, identity, strong});
        *registration = table.next++;
    }
    // Another process's entry of the name counts as well; it keeps answering first.
    if (PublishRunningObject(name, *registration)) already = true;
    return already ? MK_S_MONIKERALREADYREGISTERED : S_OK;
}

HRESULT LocalRunningObject(const std::string& name, IUnknown** object) {
    *object = nullptr;
    auto& table = RunningObjects();
    std::lock_guard lock(table.mutex);
    for (const auto& entry : table.entries) {
        if (entry.name == name) {
            // The reference is taken under the lock, so a concurrent revoke cannot drop a strong
            // entry's last one first.
            entry.object->AddRef();
            *object = entry.object;
            return S_OK;
        }
    }
    return MK_E_UNAVAILABLE;
}

HRESULT GetRunningObject(const std::string& name, IUnknown** object) {
    if (!object) return E_INVALIDARG;
    *object = nullptr;
    // An entry of this process answers directly, with the object itself.
    if (SUCCEEDED(LocalRunningObject(name, object))) return S_OK;
    return FindRunningObject(name, object);
}

}  // namespace mv::com

HRESULT RegisterActiveObject(IUnknown* object, REFCLSID clsid, DWORD flags, DWORD* registration) {
    return mv::com::RegisterRunningObject(mv::com::ActiveObjectName(clsid), object, flags, registration);
}

HRESULT RevokeActiveObject(DWORD registration, void*) {
    IUnknown* released = nullptr;
    std::string name;
    {
        auto& table = RunningObjects();
        std::lock_guard lock(table.mutex);
        auto it = table.entries.begin();
        while (it != table.entries.end() && it->registration != registration) ++it;
        if (it == table.entries.end()) return E_INVALIDARG;
        // Release may destroy the object and run code that calls back into this table, so it has
        // to wait until the non-recursive mutex is free.
        if (it->strong) released = it->object;
        name = it->name;
        table.entries.erase(it);
    }
    mv::com::WithdrawRunningObject(name, registration);
    if (released) released->Release();
    return S_OK;
}

HRESULT GetActiveObject(REFCLSID clsid, void*, IUnknown** object) {
    if (!object) return E_INVALIDARG;
    return mv::com::GetRunningObject(mv::com::ActiveObjectName(clsid), object);
}
