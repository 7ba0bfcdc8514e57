#include "platform/com/running_objects.h"

#include <mutex>
#include <vector>

#include "platform/com/com_ptr.h"

namespace {

struct Entry {
    DWORD registration;
    CLSID clsid;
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

HRESULT RegisterActiveObject(IUnknown* object, REFCLSID clsid, DWORD flags, DWORD* registration) {
    if (!object || !registration) return E_INVALIDARG;
    *registration = 0;
    IUnknown* identity = nullptr;
    const HRESULT hr = object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity));
    if (FAILED(hr)) return hr;
    const bool strong = (flags & ACTIVEOBJECT_WEAK) == 0;
    if (!strong) identity->Release();
    auto& table = RunningObjects();
    std::lock_guard lock(table.mutex);
    bool already = false;
    for (const auto& entry : table.entries) already = already || entry.clsid == clsid;
    table.entries.push_back(Entry{table.next, clsid, identity, strong});
    *registration = table.next++;
    return already ? MK_S_MONIKERALREADYREGISTERED : S_OK;
}

HRESULT RevokeActiveObject(DWORD registration, void*) {
    IUnknown* released = nullptr;
    {
        auto& table = RunningObjects();
        std::lock_guard lock(table.mutex);
        auto it = table.entries.begin();
        while (it != table.entries.end() && it->registration != registration) ++it;
        if (it == table.entries.end()) return E_INVALIDARG;
        if (it->strong) released = it->object;
        table.entries.erase(it);
    }
    if (released) released->Release();
    return S_OK;
}

HRESULT GetActiveObject(REFCLSID clsid, void*, IUnknown** object) {
    if (!object) return E_INVALIDARG;
    *object = nullptr;
    auto& table = RunningObjects();
    std::lock_guard lock(table.mutex);
    for (const auto& entry : table.entries) {
        if (entry.clsid == clsid) {
            entry.object->AddRef();
            *object = entry.object;
            return S_OK;
        }
    }
    return MK_E_UNAVAILABLE;
}
