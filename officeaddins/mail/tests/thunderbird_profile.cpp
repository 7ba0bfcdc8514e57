/*
 * Sets up and reads back state for mail add-in tests: a Thunderbird profile on disk, an add-in's
 * load setting in the current user's registry, and the native messages captured in a file.
 */
#include "officeaddins/mail/tests/thunderbird_profile.h"

#include <gtest/gtest.h>

#include <sstream>

#include "officeaddins/mail/addin_registration.h"
#include "officeaddins/mail/native_messaging.h"
#include "platform/win32/registry.h"
#include "testsupport/temp_dir.h"

namespace mv::officeaddins::mail {

namespace fs = std::filesystem;

void WriteTestProfile(const fs::path& dir, const std::string& prefs) {
    fs::create_directories(dir / "profile/extensions");
    fs::create_directories(dir / "home/.thunderbird");
    // IsRelative=0 makes Path absolute, so the profile can sit outside .thunderbird.
    mv::testing::WriteFile(dir / "home/.thunderbird/profiles.ini",
                           "[Profile0]\nName=test\nIsRelative=0\nPath=" + (dir / "profile").string() + "\n");
    // These let an unsigned, sideloaded extension start enabled; prefs comes last because a later
    // user_pref for the same name wins.
    mv::testing::WriteFile(dir / "profile/user.js",
                           "user_pref(\"xpinstall.signatures.required\", false);\n"
                           "user_pref(\"extensions.autoDisableScopes\", 0);\n"
                           "user_pref(\"mail.shell.checkDefaultClient\", false);\n" +
                               prefs);
}

void WriteHostKey(DWORD loadBehavior) {
    HKEY key = nullptr;
    const std::string path = std::string(kMailAddinsKey) + "\\" + kMailAddin2000.m_progId;
    // A failed assertion returns from this function only, so the caller keeps running.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, "LoadBehavior", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&loadBehavior), 4);
    RegCloseKey(key);
}

std::vector<nlohmann::json> HostRequestsIn(const fs::path& file) {
    // A file that does not exist reads as empty input and yields no requests.
    std::istringstream in(fs::exists(file) ? mv::testing::ReadFile(file) : "");
    std::vector<nlohmann::json> requests;
    std::string message;
    while (ReadNativeMessage(in, message) == ReadResult::Message) requests.push_back(nlohmann::json::parse(message));
    return requests;
}

}  // namespace mv::officeaddins::mail
