/*
 * Reads and writes a program's settings under the current user, one value per call. Each call
 * opens the section's key, does its work and closes the key again, so nothing is held between
 * calls. The getters do not create a section; the writers create it when needed and return false
 * when the key or the value cannot be written.
 */
#include "addinsetup/app_profile.h"

#include <cstring>
#include <vector>

#include "platform/win32/registry.h"

namespace mv::addinsetup {

namespace {

std::string SectionKey(const std::string& section) { return std::string(kProfileKey) + "\\" + section; }

bool OpenSection(const std::string& section, bool create, HKEY& key) {
    if (create) {
        return RegCreateKeyExA(HKEY_CURRENT_USER, SectionKey(section).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                               KEY_ALL_ACCESS, nullptr, &key, nullptr) == ERROR_SUCCESS;
    }
    return RegOpenKeyExA(HKEY_CURRENT_USER, SectionKey(section).c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS;
}

}  // namespace

std::string GetProfileString(const std::string& section, const std::string& entry, const std::string& fallback) {
    HKEY key = nullptr;
    if (!OpenSection(section, false, key)) return fallback;
    DWORD type = 0;
    DWORD size = 0;
    std::string result = fallback;
    // The first query has no buffer and yields only type and size; a value that is not a string
    // keeps the fallback.
    if (RegQueryValueExA(key, entry.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ)) {
        // The extra zero byte leaves room for a terminator when the data was stored without one.
        std::vector<char> data(size + 1, '\0');
        if (RegQueryValueExA(key, entry.c_str(), nullptr, &type, reinterpret_cast<LPBYTE>(data.data()), &size) ==
            ERROR_SUCCESS) {
            result.assign(data.data(), strnlen(data.data(), size));
        }
    }
    RegCloseKey(key);
    return result;
}

bool WriteProfileString(const std::string& section, const std::string& entry, const std::string& value) {
    HKEY key = nullptr;
    if (!OpenSection(section, true, key)) return false;
    // The size counts the terminating zero, so "abc" is written as four bytes.
    const bool written = RegSetValueExA(key, entry.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                        static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
    RegCloseKey(key);
    return written;
}

int GetProfileInt(const std::string& section, const std::string& entry, int fallback) {
    HKEY key = nullptr;
    if (!OpenSection(section, false, key)) return fallback;
    DWORD type = 0;
    DWORD size = 0;
    int result = fallback;
    // The size is tested but not the type, so a string can give a number: "123" with its
    // terminator is the bytes 31 32 33 00 hex, read as 3355185 on a little-endian machine.
    // Anything shorter than four bytes gives the fallback.
    if (RegQueryValueExA(key, entry.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS && size >= 4) {
        std::vector<BYTE> data(size);
        if (RegQueryValueExA(key, entry.c_str(), nullptr, &type, data.data(), &size) == ERROR_SUCCESS) {
            std::memcpy(&result, data.data(), 4);
        }
    }
    RegCloseKey(key);
    return result;
}

bool WriteProfileInt(const std::string& section, const std::string& entry, int value) {
    HKEY key = nullptr;
    if (!OpenSection(section, true, key)) return false;
    const bool written =
        RegSetValueExA(key, entry.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4) == ERROR_SUCCESS;
    RegCloseKey(key);
    return written;
}

}  // namespace mv::addinsetup
