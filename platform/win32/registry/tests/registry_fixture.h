#pragma once
// Each registry test runs on a registry of its own in its own folder, even
// when several tests share one process.

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/registry.h"
#include "testsupport/temp_dir.h"

namespace mv::registry::testing {

class RegistryTest : public ::testing::Test {
protected:
    RegistryTest() { UseFolder(RegistryFolder().string()); }

    std::filesystem::path RegistryFolder() const { return temp_.path() / "registry"; }

    mv::testing::TempDir temp_;
};

// A key handle closed at the end of the scope.
class Key {
public:
    Key() = default;
    explicit Key(HKEY key) : key_(key) {}
    ~Key() {
        if (key_) RegCloseKey(key_);
    }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;

    HKEY get() const { return key_; }
    HKEY* out() { return &key_; }
    operator HKEY() const { return key_; }

private:
    HKEY key_ = nullptr;
};

inline LONG Create(HKEY root, const char16_t* path, Key& key, REGSAM access = KEY_ALL_ACCESS) {
    return RegCreateKeyExW(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, key.out(), nullptr);
}

inline LONG SetBytes(HKEY key, const char16_t* name, DWORD type, const std::string& bytes) {
    return RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                          static_cast<DWORD>(bytes.size()));
}

inline LONG SetText(HKEY key, const char16_t* name, std::u16string text) {
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
}

// Reads a value the way callers do: size first, then the data.
inline LONG GetBytes(HKEY key, const char16_t* name, DWORD& type, std::string& bytes) {
    DWORD size = 0;
    LONG rc = RegQueryValueExW(key, name, nullptr, &type, nullptr, &size);
    if (rc != ERROR_SUCCESS) return rc;
    bytes.assign(size, '\0');
    rc = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(bytes.data()), &size);
    bytes.resize(size);
    return rc;
}

inline std::string Utf16Bytes(std::u16string_view text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
}

}  // namespace mv::registry::testing
