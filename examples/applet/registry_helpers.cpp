/*
 * Reads values and deletes keys through the ANSI registry calls, closing each key it opened before
 * returning. Strings go through one reader that asks for the size first and then for the data, and
 * the product-name lookup is built on it. The tree removal calls itself for each child before it
 * deletes the key.
 */
#include "examples/applet/registry_helpers.h"

#include <vector>

#include "platform/win32/errors.h"

namespace mv::applet {

bool ReadRegistryString(HKEY root, const std::string& subKey, const std::string& name, std::string& value) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    DWORD type = 0;
    DWORD size = 0;
    // Without a buffer the call gives only type and size. A missing value fails here, skips the
    // loop and still reaches the close.
    LONG result = RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size);
    std::vector<char> buffer;
    // A value may grow between the two reads; ask again with its new size.
    for (int attempt = 0; result == ERROR_SUCCESS && attempt < 4; ++attempt) {
        // The spare byte keeps the buffer non-empty for a value of size 0.
        buffer.assign(size + 1, '\0');
        DWORD read = size;
        result = RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &read);
        if (result == ERROR_MORE_DATA) {
            size = read;
            result = ERROR_SUCCESS;
            continue;
        }
        // The value may also have shrunk since the size query, so the length comes from this read.
        size = read;
        break;
    }
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
    value.assign(buffer.data(), size);
    // The stored terminator is not part of the text.
    while (!value.empty() && value.back() == '\0') value.pop_back();
    return true;
}

LONG DeleteRegistryKeyTree(HKEY key, const std::string& subKey) {
    HKEY opened = nullptr;
    LONG result = RegOpenKeyExA(key, subKey.c_str(), 0, KEY_ALL_ACCESS, &opened);
    if (result != ERROR_SUCCESS) return result;
    // Always index 0: each deleted child moves the next one up. A child that
    // cannot be deleted ends the walk instead of looping on it.
    for (;;) {
        char name[261];
        // The call replaces this with the name's length without its terminator, so it is set again
        // on each pass.
        DWORD length = sizeof name;
        result = RegEnumKeyExA(opened, 0, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (result != ERROR_SUCCESS) break;
        result = DeleteRegistryKeyTree(opened, std::string(name, length));
        if (result != ERROR_SUCCESS) break;
    }
    RegCloseKey(opened);
    // ERROR_NO_MORE_ITEMS is the normal end of the walk. RegDeleteKeyA refuses a key that still
    // has sub-keys, hence the children first.
    if (result != ERROR_SUCCESS && result != ERROR_NO_MORE_ITEMS) return result;
    return RegDeleteKeyA(key, subKey.c_str());
}

bool ReadProductName(std::string& name) { return ReadRegistryString(HKEY_LOCAL_MACHINE, kProductKey, "ProductName", name); }

DWORD ReadProductType() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProductKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof value;
    const LONG result =
        RegQueryValueExA(key, "ProductType", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    // A value of another type or size counts as missing.
    return result == ERROR_SUCCESS && type == REG_DWORD && size == sizeof value ? value : 0;
}

}  // namespace mv::applet
