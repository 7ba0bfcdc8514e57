/*
 * Wraps registry calls into operations that take a root and a key path, opening the key afresh for
 * each one and closing it on every way out. Reading functions turn failure into an empty result,
 * while those that create, write or delete a tree return the Win32 error number. Nothing is cached
 * between calls, so each sees the registry as it is at that moment.
 */
#include "platform/com/registry_access.h"

namespace mv::com {

namespace {

// Owns one open key handle. Out() is passed to the open or create call; if that fails, the handle
// stays null and nothing is closed.
class KeyHolder {
public:
    KeyHolder() = default;
    KeyHolder(const KeyHolder&) = delete;
    KeyHolder& operator=(const KeyHolder&) = delete;
    ~KeyHolder() {
        if (key_) RegCloseKey(key_);
    }
    HKEY* Out() { return &key_; }
    HKEY Get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

}  // namespace

std::optional<std::u16string> ReadRegistryString(HKEY root, const std::u16string& path, const std::u16string& name) {
    KeyHolder key;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, key.Out()) != ERROR_SUCCESS) return std::nullopt;
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key.Get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
    // The size is in bytes and the stored string may lack a terminator, so one extra character is
    // allocated. For "ab" stored with its terminator, size is 6, text gets 4 characters, the
    // second query reports 6 bytes, the resize leaves 3 and the trailing null is dropped, giving
    // 2.
    std::u16string text(size / sizeof(char16_t) + 1, u'\0');
    DWORD capacity = static_cast<DWORD>(text.size() * sizeof(char16_t));
    if (RegQueryValueExW(key.Get(), name.c_str(), nullptr, &type, reinterpret_cast<LPBYTE>(text.data()), &capacity) !=
        ERROR_SUCCESS)
        return std::nullopt;
    text.resize(capacity / sizeof(char16_t));
    while (!text.empty() && text.back() == u'\0') text.pop_back();
    return text;
}

bool RegistryKeyExists(HKEY root, const std::u16string& path) {
    KeyHolder key;
    return RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, key.Out()) == ERROR_SUCCESS;
}

LONG CreateRegistryKey(HKEY root, const std::u16string& path) {
    KeyHolder key;
    return RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, key.Out(),
                           nullptr);
}

LONG WriteRegistryString(HKEY root, const std::u16string& path, const std::u16string& name,
                         const std::u16string& value) {
    KeyHolder key;
    LONG error = RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                                 key.Out(), nullptr);
    if (error != ERROR_SUCCESS) return error;
    // The length is in bytes and includes the terminator: "ab" is written as 6.
    return RegSetValueExW(key.Get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(char16_t)));
}

LONG DeleteRegistryTree(HKEY root, const std::u16string& path) {
    const LONG error = RegDeleteTreeW(root, path.c_str());
    if (error == static_cast<LONG>(ERROR_FILE_NOT_FOUND) || error == static_cast<LONG>(ERROR_PATH_NOT_FOUND))
        return ERROR_SUCCESS;
    if (error != ERROR_SUCCESS) return error;
    // RegDeleteTree on a sub-key removes the key itself as well; make sure.
    const LONG removed = RegDeleteKeyW(root, path.c_str());
    return removed == static_cast<LONG>(ERROR_FILE_NOT_FOUND) ? ERROR_SUCCESS : removed;
}

void DeleteRegistryKeyIfEmpty(HKEY root, const std::u16string& path) {
    DWORD subKeys = 0;
    DWORD values = 0;
    {
        // The inner scope closes the handle before the key is deleted below.
        KeyHolder key;
        if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, key.Out()) != ERROR_SUCCESS) return;
        if (RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr,
                             nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            return;
    }
    if (subKeys == 0 && values == 0) RegDeleteKeyW(root, path.c_str());
}

std::vector<std::u16string> RegistrySubKeys(HKEY root, const std::u16string& path) {
    std::vector<std::u16string> names;
    KeyHolder key;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, key.Out()) != ERROR_SUCCESS) return names;
    for (DWORD index = 0;; ++index) {
        WCHAR name[256];
        // RegEnumKeyExW overwrites size with the length of the name, so it is set back to the full
        // buffer for each key. Key names have at most 255 characters, which leaves room for the
        // terminator.
        DWORD size = 256;
        // The end of the list and a real error both stop the loop, so the names gathered so far
        // are returned in either case.
        if (RegEnumKeyExW(key.Get(), index, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        names.emplace_back(name, size);
    }
    return names;
}

}  // namespace mv::com
