/*
 * Writes the two registry values that lead the add-ins to their data folder, so that their log
 * lands in a temporary folder, and reads that log back. The test's own registry must be in force
 * before the constructor runs, or the values go into the process's registry.
 */
#include "officeaddins/common/tests/addin_log.h"

#include <filesystem>

#include "officeaddins/common/addin_messages.h"
#include "platform/win32/registry.h"

namespace mv::officeaddins::testing {

namespace {

void WriteString(HKEY root, const char* path, const char* name, const std::string& value) {
    HKEY key = nullptr;
    RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    // The size counts the terminating NUL, as REG_SZ data should.
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
}

}  // namespace

AddinLogFolder::AddinLogFolder() {
    WriteString(HKEY_CURRENT_USER, "Software\\Merovance\\TenzoIP", "UserPathRoot", dir_.path().string());
    WriteString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Merovance\\Application Data", "TenzoIP", "Tenzo");
}

std::string AddinLogFolder::Log() const {
    const std::filesystem::path path = dir_ / "Tenzo" / kAddinLogName;
    // No file means nothing has been logged, so the result is empty rather than a failure.
    if (!std::filesystem::exists(path)) return {};
    return mv::testing::ReadFile(path);
}

}  // namespace mv::officeaddins::testing
