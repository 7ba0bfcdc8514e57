// Registering and removing the mail add-in's builds: the class, the host key
// the host programs obey, the extension and the host's manifest; once through
// the registration library the add-in manager loads.

#include "officeaddins/mail/addin_registration.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>

#include "officeaddins/mail/extension_install.h"
#include "platform/win32/registry.h"
#include "testsupport/built_programs.h"
#include "testsupport/temp_dir.h"

namespace mv::officeaddins::mail {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Each build has a subkey of its own, so the tests can set and remove one without touching the
// other.
std::string HostKey(const MailAddinIdentity& identity) {
    return std::string(kMailAddinsKey) + "\\" + identity.m_progId;
}

// Any failure to open counts as absent, not only a missing key.
bool KeyExists(HKEY root, const std::string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// Gives "-" for a missing key, a missing value, another type or a text too long for the buffer, so
// a failed comparison shows that nothing usable was read. An empty `name` reads the key's default
// value.
std::string StringValue(HKEY root, const std::string& path, const char* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "-";
    char buffer[512] = {};
    DWORD size = sizeof(buffer);
    DWORD type = 0;
    const LONG status = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS && type == REG_SZ ? std::string(buffer) : "-";
}

// Creates the key when it is missing, so a case can start from a deleted one. A failed ASSERT_EQ
// leaves only this helper; the calling test runs on.
void SetLoadBehavior(const MailAddinIdentity& identity, DWORD value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, HostKey(identity).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, "LoadBehavior", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    RegCloseKey(key);
}

// Gives each test a temporary home with one mail profile, plus a temporary install folder. The
// paths below are where registration is expected to put its files inside that home.
class MailAddinRegistration : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(home / ".thunderbird");
        // The profile's path is relative, so it means the a.default folder beside this file, the
        // one Proxy() looks in.
        mv::testing::WriteFile(home / ".thunderbird/profiles.ini",
                               "[Profile0]\nName=a\nIsRelative=1\nPath=a.default\n");
        fs::create_directories(home / ".thunderbird/a.default");
    }
    // A file named after the extension's id; its content is the path of the extension's folder.
    fs::path Proxy() const { return home / ".thunderbird/a.default/extensions" / std::string(kExtensionId); }
    fs::path HostManifest() const {
        return home / ".mozilla/native-messaging-hosts" / (std::string(kNativeHostName) + ".json");
    }

    mv::testing::TempDir home;
    mv::testing::TempDir install;
};

TEST_F(MailAddinRegistration, RegisterWritesEverythingAndUnregisterTakesItAway) {
    // No such file is created: registration only needs the path, and the extension and host are
    // expected in the same folder.
    const fs::path library = install / "libPiloOutlook2000.so";
    ASSERT_EQ(RegisterMailAddin(kMailAddin2000, library, home.path()), S_OK);
    EXPECT_EQ(StringValue(HKEY_CURRENT_USER, HostKey(kMailAddin2000), "FriendlyName"), "テンゾ英和！ for Outlook2000/2002/2003");
    EXPECT_EQ(StringValue(HKEY_CURRENT_USER, HostKey(kMailAddin2000), "Description"), "テンゾ英和！ for Outlook2000/2002/2003");
    EXPECT_EQ(MailAddinLoadBehavior(kMailAddin2000), DWORD{3});
    const std::string classKey = std::string("CLSID\\") + kMailAddin2000.m_clsid;
    // The empty name reads the default value, which holds the library to load for the class.
    EXPECT_EQ(StringValue(HKEY_CLASSES_ROOT, classKey + "\\InprocServer32", ""), library.string());
    EXPECT_EQ(StringValue(HKEY_CLASSES_ROOT, std::string(kMailAddin2000.m_progId) + "\\CLSID", ""),
              kMailAddin2000.m_clsid);
    EXPECT_EQ(mv::testing::ReadFile(Proxy()), (install / "tenzo-mail-addin").string());
    EXPECT_EQ(json::parse(mv::testing::ReadFile(HostManifest()))["path"], (install / "mvmailhost").string());
    // Passes because registration has just left the load behavior at 3 and a mail tab is given as
    // open.
    EXPECT_TRUE(MailAddinMayConnect(kMailAddin2000, true));

    // Gets no library path, so everything to remove has to be found from the identity and the home
    // folder.
    ASSERT_EQ(UnregisterMailAddin(kMailAddin2000, home.path()), S_OK);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, HostKey(kMailAddin2000)));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, classKey));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kMailAddin2000.m_progId));
    EXPECT_FALSE(fs::exists(Proxy()));
    EXPECT_FALSE(fs::exists(HostManifest()));
    // With the host key gone there is no load behavior left to allow the connection.
    EXPECT_FALSE(MailAddinMayConnect(kMailAddin2000, true));
}

TEST_F(MailAddinRegistration, WithoutAMailProfileNothingIsLeft) {
    // Only the list of profiles goes; the a.default folder stays, so the failure shows that the
    // folder alone does not count as a profile.
    fs::remove(home / ".thunderbird/profiles.ini");
    EXPECT_TRUE(FAILED(RegisterMailAddin(kMailAddin2002, install / "libPiloOutlook2002.so", home.path())));
    // Checks the end state only: the keys may have been taken back or never written.
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, HostKey(kMailAddin2002)));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, std::string("CLSID\\") + kMailAddin2002.m_clsid));
    EXPECT_FALSE(fs::exists(HostManifest()));
}

TEST(MailAddinMayConnect, TheFirstBuildNeedsLoadBehaviorThreeAndAMailTabTheSecondDoesNot) {
    // `first` is the answer expected of the 2000 build; the 2002 build is expected to say yes in
    // every case. An empty `loadBehavior` means the host key is absent altogether.
    struct Case {
        std::optional<DWORD> loadBehavior;
        bool mailTab;
        bool first;
    } cases[] = {{std::nullopt, true, false}, {2, true, false}, {0, true, false}, {3, true, true}, {3, false, false}};
    for (const Case& c : cases) {
        // Clears what an earlier case or test left, or the case without a value would still find
        // one. The results are ignored because the keys may not exist.
        RegDeleteTreeA(HKEY_CURRENT_USER, HostKey(kMailAddin2000).c_str());
        RegDeleteTreeA(HKEY_CURRENT_USER, HostKey(kMailAddin2002).c_str());
        if (c.loadBehavior) {
            SetLoadBehavior(kMailAddin2000, *c.loadBehavior);
            SetLoadBehavior(kMailAddin2002, *c.loadBehavior);
        }
        EXPECT_EQ(MailAddinMayConnect(kMailAddin2000, c.mailTab), c.first)
            << (c.loadBehavior ? *c.loadBehavior : -1) << " " << c.mailTab;
        // The same value was written for this build too, so its yes with 0, 2 or no key shows that
        // it does not depend on it.
        EXPECT_TRUE(MailAddinMayConnect(kMailAddin2002, c.mailTab));
    }
}

TEST_F(MailAddinRegistration, TheBuildsLibrariesRegisterTheirOwnIdentityAndHost) {
    // The libraries run inside this process and take the home folder from HOME, so it must point
    // at the temporary one before the first call.
    ASSERT_EQ(::setenv("HOME", home.path().c_str(), 1), 0);
    const fs::path bin = fs::path(mv::testing::BuiltFile("mvmailhost")).parent_path();
    struct Case {
        const char* library;
        const MailAddinIdentity& identity;
        const char* host;
    } cases[] = {{"libPiloOutlook2000.so", kMailAddin2000, "mvmailhost"},
                 {"libPiloOutlook2002.so", kMailAddin2002, "mvmailhost2002"}};
    for (const Case& c : cases) {
        // RTLD_LOCAL keeps the libraries' symbols out of the global scope; both export the same
        // entry names, which are looked up through each handle.
        void* handle = ::dlopen((bin / c.library).c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_TRUE(handle) << ::dlerror();
        using Entry = HRESULT (*)();
        const auto registerServer = reinterpret_cast<Entry>(::dlsym(handle, "DllRegisterServer"));
        const auto unregisterServer = reinterpret_cast<Entry>(::dlsym(handle, "DllUnregisterServer"));
        ASSERT_TRUE(registerServer && unregisterServer) << c.library;
        ASSERT_EQ(registerServer(), S_OK) << c.library;
        EXPECT_EQ(MailAddinLoadBehavior(c.identity), DWORD{3}) << c.library;
        // No path is passed in: the library finds its own file, which must be the one loaded here.
        EXPECT_EQ(StringValue(HKEY_CLASSES_ROOT, std::string("CLSID\\") + c.identity.m_clsid + "\\InprocServer32", ""),
                  (bin / c.library).string());
        // The host differs by build although the manifest's location does not, so this shows which
        // build was registered.
        EXPECT_EQ(json::parse(mv::testing::ReadFile(HostManifest()))["path"], (bin / c.host).string());
        // The installed extension is the built one, beside its host.
        const fs::path extension = mv::testing::ReadFile(Proxy());
        EXPECT_EQ(json::parse(mv::testing::ReadFile(extension / "manifest.json"))["browser_specific_settings"]["gecko"]["id"],
                  kExtensionId);
        // Undone within the loop because both builds use the same manifest and proxy paths; the
        // next library must not find the files of this one.
        ASSERT_EQ(unregisterServer(), S_OK) << c.library;
        EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, HostKey(c.identity))) << c.library;
        EXPECT_FALSE(fs::exists(HostManifest())) << c.library;
        ::dlclose(handle);
    }
}

}  // namespace
}  // namespace mv::officeaddins::mail
