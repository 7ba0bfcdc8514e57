/*
 * Keeps what clients store per browser window in one table for the whole process, and writes or
 * removes the registry entries by which COM finds the class. Setters create a window's entry on
 * first use; getters only look it up, so asking leaves no entry behind, and they fall back to a
 * default. The table's lock guards every access to the map. Entries are never erased, so they last
 * as long as the process.
 */
#include "browserbar/infostore/info_store.h"

#include <optional>

#include "platform/com/bstr.h"
#include "platform/com/string_arrays.h"
#include "platform/win32/codepage.h"
#include "platform/win32/registry.h"

namespace mv::browserbar {

namespace {

// An empty optional means never stored, which differs from a stored empty value: an empty pair,
// once set, hides the setting.
struct WindowInfo {
    std::optional<std::u16string> pair;
    // By index: 0 technical to add, 1 user to add, 2 technical to remove, 3 user to remove. The
    // index is not checked, so callers must stay within 0 to 3.
    std::vector<std::u16string> lists[4];
    std::optional<LONG> layout;
    std::map<std::u16string, std::u16string> named;
};

// The process's one table; objects live on the server's threads.
struct InfoTable {
    std::mutex lock;
    std::map<LONG, WindowInfo> windows;
};

InfoTable& Table() {
    static InfoTable table;
    return table;
}

// Reads the registry on every call, so a changed setting reaches windows without a stored pair at
// once. A missing key or value, another type or an empty text gives the default.
std::u16string SettingPair() {
    HKEY key = nullptr;
    std::u16string pair = kDefaultEnginePair;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kInfoStoreSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return pair;
    char16_t text[256] = {};
    // One character is held back and the buffer starts zeroed, so a value stored without a
    // terminator still ends properly. Up to 510 bytes fit; a longer value fails the query and
    // leaves the default.
    DWORD type = 0, bytes = sizeof text - sizeof text[0];
    if (RegQueryValueExW(key, u"EnginePair", nullptr, &type, reinterpret_cast<BYTE*>(text), &bytes) ==
            ERROR_SUCCESS &&
        type == REG_SZ && text[0])
        pair = text;
    RegCloseKey(key);
    return pair;
}

// A null name sets the key's default value.
LONG SetString(HKEY root, const std::u16string& key, const char16_t* name, const std::u16string& value) {
    HKEY opened = nullptr;
    LONG result = RegCreateKeyExW(root, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                                  &opened, nullptr);
    if (result != ERROR_SUCCESS) return result;
    // The size counts the terminator: two characters take (2 + 1) * 2 = 6 bytes.
    result = RegSetValueExW(opened, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                            static_cast<DWORD>((value.size() + 1) * sizeof(char16_t)));
    RegCloseKey(opened);
    return result;
}

}  // namespace

HRESULT InfoStore::GetList(int which, LONG window, VARIANT* out) {
    if (!out) return E_POINTER;
    std::vector<std::u16string> list;
    {
        std::lock_guard guard(Table().lock);
        auto found = Table().windows.find(window);
        if (found != Table().windows.end()) list = found->second.lists[which];
    }
    // An unknown window and a list never stored look the same to the client: an empty array and
    // S_OK.
    StringsToVariantArray(list, out);
    return S_OK;
}

HRESULT InfoStore::SetList(int which, LONG window, const VARIANT& in) {
    try {
        // Converted before the table is touched, so a refused input keeps the old list and creates
        // no entry.
        std::vector<std::u16string> list = SafeArrayToStringVector(in);
        std::lock_guard guard(Table().lock);
        Table().windows[window].lists[which] = std::move(list);
        return S_OK;
    } catch (HRESULT failure) {
        // Exceptions must not cross a COM method; a thrown HRESULT goes back as it is, anything
        // else as E_INVALIDARG.
        return failure;
    } catch (...) {
        return E_INVALIDARG;
    }
}

HRESULT InfoStore::GetEnginePair(LONG window, BSTR* enginePair) {
    if (!enginePair) return E_POINTER;
    // Copied out under the lock, so the registry is read, if needed, after the lock is released.
    std::optional<std::u16string> pair;
    {
        std::lock_guard guard(Table().lock);
        auto found = Table().windows.find(window);
        if (found != Table().windows.end()) pair = found->second.pair;
    }
    *enginePair = Bstr(pair ? *pair : SettingPair()).Detach();
    return S_OK;
}

HRESULT InfoStore::SetEnginePair(LONG window, BSTR enginePair) {
    std::lock_guard guard(Table().lock);
    Table().windows[window].pair = std::u16string(BstrView(enginePair));
    return S_OK;
}

HRESULT InfoStore::GetLayout(LONG window, LONG* layout) {
    if (!layout) return E_POINTER;
    std::lock_guard guard(Table().lock);
    auto found = Table().windows.find(window);
    if (found == Table().windows.end() || !found->second.layout) {
        *layout = -1;
        // SUCCEEDED is true for S_FALSE, so a client must compare with S_OK to know that a layout
        // was stored.
        return S_FALSE;
    }
    *layout = *found->second.layout;
    return S_OK;
}

HRESULT InfoStore::SetLayout(LONG window, LONG layout) {
    std::lock_guard guard(Table().lock);
    Table().windows[window].layout = layout;
    return S_OK;
}

HRESULT InfoStore::GetNamedValue(LONG window, BSTR name, BSTR* value) {
    if (!value) return E_POINTER;
    std::u16string text;
    HRESULT result = S_FALSE;
    {
        std::lock_guard guard(Table().lock);
        auto found = Table().windows.find(window);
        if (found != Table().windows.end()) {
            auto named = found->second.named.find(std::u16string(BstrView(name)));
            if (named != found->second.named.end()) {
                text = named->second;
                result = S_OK;
            }
        }
    }
    *value = Bstr(text).Detach();
    return result;
}

HRESULT InfoStore::SetNamedValue(LONG window, BSTR name, BSTR value) {
    std::lock_guard guard(Table().lock);
    Table().windows[window].named[std::u16string(BstrView(name))] = std::u16string(BstrView(value));
    return S_OK;
}

HRESULT RegisterInfoStore(const std::string& program) {
    const std::u16string classKey = std::u16string(u"CLSID\\") + kInfoStoreClsid;
    // All five writes run before any result is looked at; the first failure is returned, and what
    // was written stays.
    const LONG results[] = {
        SetString(HKEY_CLASSES_ROOT, kInfoStoreProgId, nullptr, u"IEInfoServer Class"),
        SetString(HKEY_CLASSES_ROOT, std::u16string(kInfoStoreProgId) + u"\\CLSID", nullptr, kInfoStoreClsid),
        SetString(HKEY_CLASSES_ROOT, classKey, nullptr, u"IEInfoServer Class"),
        SetString(HKEY_CLASSES_ROOT, classKey + u"\\ProgID", nullptr, kInfoStoreProgId),
        SetString(HKEY_CLASSES_ROOT, classKey + u"\\LocalServer32", nullptr, ToWide(program, CP_UTF8)),
    };
    for (LONG result : results) {
        // Error 5, for example, becomes 0x80070005.
        if (result != ERROR_SUCCESS) return HRESULT_FROM_WIN32(result);
    }
    return S_OK;
}

HRESULT UnregisterInfoStore() {
    // What is already gone is no failure.
    RegDeleteTreeW(HKEY_CLASSES_ROOT, kInfoStoreProgId);
    RegDeleteTreeW(HKEY_CLASSES_ROOT, (std::u16string(u"CLSID\\") + kInfoStoreClsid).c_str());
    return S_OK;
}

}  // namespace mv::browserbar
