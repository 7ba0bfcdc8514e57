/*
 * Opens the browser's per-user settings sections and empties them when the program's major version
 * changes. The reset compares the version read from the program file with the one recorded in the
 * registry, both through ParseFileVersion, and then records the current one for the next start.
 */
#include "examples/browser/browser_settings.h"

#include <cstdio>

#include "examples/applet/registry_helpers.h"
#include "examples/applet/version_strings.h"
#include "platform/win32/errors.h"

namespace mv::examples {

namespace {

// Where the version of the last start is kept: a value of the Settings section.
constexpr char kVersionSection[] = "Settings";
constexpr char kVersionValue[] = "ProgramVersion";

std::string SectionKey(const std::string& section) { return std::string(kBrowserKey) + "\\" + section; }

}  // namespace

// The caller owns the returned key and must close it with RegCloseKey; the same holds for
// OpenSettingsKey.
HKEY CreateSettingsKey(const std::string& section) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, SectionKey(section).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return nullptr;
    }
    return key;
}

HKEY OpenSettingsKey(const std::string& section) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, SectionKey(section).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return nullptr;
    return key;
}

// Tries the comma form, then the dotted form. The final %c catches trailing text: "5.0.6.1605"
// converts 4 items and passes, "5.0.6.1605x" converts 5 and fails. On failure `numbers` may be
// partly overwritten.
bool ParseFileVersion(const std::string& text, unsigned (&numbers)[4]) {
    char rest = 0;
    return std::sscanf(text.c_str(), "%u , %u , %u , %u %c", &numbers[0], &numbers[1], &numbers[2], &numbers[3], &rest) ==
               4 ||
           std::sscanf(text.c_str(), "%u.%u.%u.%u %c", &numbers[0], &numbers[1], &numbers[2], &numbers[3], &rest) == 4;
}

bool ResetSettingsAfterUpgrade(const std::string& programPath) {
    std::string versionText;
    std::string description;
    applet::ReadVersionStrings(programPath, versionText, description);
    unsigned current[4];
    // The "--" of an unreadable version block fails here, before the registry is touched.
    if (!ParseFileVersion(versionText, current)) return false;

    std::string recordedText;
    unsigned recorded[4];
    const bool haveRecord =
        applet::ReadRegistryString(HKEY_CURRENT_USER, SectionKey(kVersionSection), kVersionValue, recordedText) &&
        ParseFileVersion(recordedText, recorded);
    bool reset = false;
    if (haveRecord && recorded[0] != current[0]) {
        applet::DeleteRegistryKeyTree(HKEY_CURRENT_USER, kBrowserKey);
        reset = true;
    }
    char record[64];
    std::snprintf(record, sizeof record, "%u.%u.%u.%u", current[0], current[1], current[2], current[3]);
    // The record must follow the deletion, because the Settings section lies inside the deleted
    // tree.
    if (HKEY key = CreateSettingsKey(kVersionSection)) {
        // The size includes the terminating null, as REG_SZ data should.
        RegSetValueExA(key, kVersionValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(record),
                       static_cast<DWORD>(std::char_traits<char>::length(record) + 1));
        RegCloseKey(key);
    }
    return reset;
}

}  // namespace mv::examples
