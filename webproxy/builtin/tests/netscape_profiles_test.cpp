/*
 * Exercises the reading and rewriting of "prefs.js" lines, the search for installed profiles, and
 * the mail accounts kept in those lines. Each test builds its own folder tree in a temporary
 * directory and passes those paths in, while the installed version comes from the registry and is
 * set by a helper. The profile test goes through its states in order: no version, a refused
 * version, an accepted one, then a shared Profiles folder added. The mail test rewrites one file
 * twice and reads it back after each change.
 */
#include "webproxy/builtin/netscape_profiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/win32/registry.h"
#include "testsupport/temp_dir.h"

namespace mv::webproxy {
namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& text) {
    // Parent folders are made first, since opening a stream does not create them.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void SetInstalledVersion(const char* version) {
    HKEY key = nullptr;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Netscape\\Netscape 6", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                    nullptr);
    // The size given for a REG_SZ value includes the terminating null, hence the added 1.
    RegSetValueExA(key, "CurrentVersion", 0, REG_SZ, reinterpret_cast<const BYTE*>(version),
                   static_cast<DWORD>(std::strlen(version) + 1));
    RegCloseKey(key);
}

TEST(PrefsJsFileTest, LinesReadSetAndWrittenOnlyWhenChanged) {
    mv::testing::TempDir folder;
    const fs::path path = folder.path() / "prefs.js";
    // Long enough to show that a line of over 600 characters is read and written back whole.
    const std::string longValue(600, 'v');
    // The last line is malformed on purpose: its value has no quotes and the closing parenthesis
    // is missing.
    WriteFile(path, "// comment\r\nuser_pref(\"a.name\", \"first\");\nuser_pref(\"n\", 42);\nuser_pref(\"long\", \"" +
                        longValue + "\");\nuser_pref(\"bad\", 42;\n");
    PrefsJsFile prefs;
    ASSERT_TRUE(prefs.Load(path.string()));
    std::string text;
    int number = 0;
    EXPECT_TRUE(prefs.GetStringPref("a.name", text));
    EXPECT_EQ("first", text);
    EXPECT_TRUE(prefs.GetIntPref("n", number));
    EXPECT_EQ(42, number);
    // A quoted value is not accepted as a number, even though the name is found.
    EXPECT_FALSE(prefs.GetIntPref("a.name", number));
    EXPECT_FALSE(prefs.GetStringPref("bad", text));
    EXPECT_FALSE(prefs.GetStringPref("missing", text));
    EXPECT_EQ("// comment\r", prefs.Lines()[0]);  // a CR before the line feed stays

    // Setting what is there already changes nothing: the file is not written.
    prefs.SetStringPref("a.name", "first");
    // Moved an hour back so that any write would show in the time. The time is read back
    // afterwards because the file system may round what was set.
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1));
    const auto before = fs::last_write_time(path);
    ASSERT_TRUE(prefs.Save(path.string()));
    EXPECT_EQ(before, fs::last_write_time(path));

    // The value itself is C:\Cache "x"; its backslash and both quotes need escaping in the file.
    prefs.SetStringPref("a.name", "C:\\Cache \"x\"");
    ASSERT_TRUE(prefs.Save(path.string()));
    // Loading again makes the checks below read what reached the disk, not what was held in
    // memory.
    ASSERT_TRUE(prefs.Load(path.string()));
    EXPECT_EQ("user_pref(\"a.name\", \"C:\\\\Cache \\\"x\\\"\");", prefs.Lines().back());  // moved last, escaped
    EXPECT_TRUE(prefs.GetStringPref("a.name", text));
    EXPECT_EQ("C:\\Cache \"x\"", text);
    EXPECT_TRUE(prefs.GetStringPref("long", text));
    EXPECT_EQ(longValue, text);
    // The old line must be gone, not merely followed by the new one.
    EXPECT_EQ(std::string::npos, ReadFile(path).find("first"));
    // The temporary file has been renamed over the old one, so none is left behind.
    EXPECT_FALSE(fs::exists(folder.path() / "prefs.js.new"));
}

TEST(NetscapeProfilesTest, VersionAndProfilesInTheConfiguredFolders) {
    mv::testing::TempDir folder;
    const fs::path windows = folder.path() / "WINDOWS";
    const fs::path appData = folder.path() / "AppData";
    // The preference file lies two folders below "alice" and is named in capitals: the search has
    // to descend and ignore case.
    WriteFile(appData / "Mozilla" / "Profiles" / "alice" / "x1.slt" / "deep" / "PREFS.JS", "");
    // Bob's cache lies inside his own profile folder, while Carol's, below, points elsewhere. This
    // is what the later filter tells apart.
    WriteFile(windows / "Application Data" / "Mozilla" / "Users50" / "bob" / "prefs.js",
              "user_pref(\"browser.cache.directory\", \"" + (windows / "Application Data/Mozilla/Users50/bob/Cache").string() + "\");\n");
    WriteFile(windows / "Application Data" / "Mozilla" / "Users50" / "carol" / "prefs.js",
              "user_pref(\"browser.cache.directory\", \"/elsewhere/Cache\");\n");
    Netscape6 none(ProfileFolders{windows.string(), appData.string(), 0});
    // The profile files exist already, so the empty list comes from the missing version alone.
    EXPECT_TRUE(none.GetProfiles().empty());  // nothing installed
    SetInstalledVersion("5.0 (en)");
    // A version that does not begin with "6" counts as not installed.
    EXPECT_TRUE(none.GetInstalledVersion().empty());
    SetInstalledVersion("6.2 (ja)");
    int major = 0, minor = 0;
    std::string language;
    ASSERT_TRUE(none.GetVersion(major, minor, language));
    EXPECT_EQ(6, major);
    EXPECT_EQ(20, minor);  // "2 " reads as "20"
    EXPECT_EQ("ja", language);

    // No Profiles folder: the user's own application data only.
    std::vector<NetscapeProfile> profiles = none.GetProfiles();
    ASSERT_EQ(1u, profiles.size());
    // The name is that of the folder directly under Profiles; the directory is the deeper one that
    // holds the preference file.
    EXPECT_EQ("alice", profiles[0].name);
    EXPECT_EQ((appData / "Mozilla" / "Profiles" / "alice" / "x1.slt" / "deep").string(), profiles[0].directory);

    // A shared Profiles folder: only profiles whose cache is their own, unless every profile is listed.
    fs::create_directories(windows / "Profiles");
    // The same object gives a different list now, as the folders are searched again on each call.
    profiles = none.GetProfiles();
    ASSERT_EQ(1u, profiles.size());
    EXPECT_EQ("bob", profiles[0].name);
    // Kind 7 skips the cache check, so alice, bob and carol are all listed.
    EXPECT_EQ(3u, Netscape6(ProfileFolders{windows.string(), appData.string(), 7}).GetProfiles().size());
}

TEST(NetscapeProfilesTest, MailAccountsReadAndRedirected) {
    mv::testing::TempDir folder;
    const fs::path path = folder.path() / "prefs.js";
    // Three servers: an IMAP one to be left out, a POP3 one without a port, and a POP3 one with
    // port 995.
    WriteFile(path,
              "user_pref(\"mail.server.server1.type\", \"imap\");\n"
              "user_pref(\"mail.server.server2.type\", \"pop3\");\n"
              "user_pref(\"mail.server.server2.userName\", \"ann\");\n"
              "user_pref(\"mail.server.server2.hostname\", \"pop.example\");\n"
              "user_pref(\"mail.server.server3.type\", \"pop3\");\n"
              "user_pref(\"mail.server.server3.userName\", \"ben\");\n"
              "user_pref(\"mail.server.server3.port\", 995);\n"
              "user_pref(\"mail.server.server3.hostname\", \"mail.example\");\n");
    const NetscapeProfile profile{"p", folder.path().string()};
    // The folders can stay empty, because the mail functions work from the profile's own
    // directory.
    Netscape6 browser(ProfileFolders{});
    std::vector<MailAccount> accounts = browser.GetMailAccounts(profile);
    ASSERT_EQ(2u, accounts.size());
    // Without a port line the POP3 default of 110 is filled in.
    EXPECT_EQ("http=pop.example:110", accounts[0].server);
    EXPECT_EQ("http=mail.example:995", accounts[1].server);
    EXPECT_EQ("ben", accounts[1].userName);

    // The user name selects the account: "ben" belongs to server3, so server2 keeps its host.
    ASSERT_TRUE(browser.SetMailAccount(profile, {ServerText("127.0.0.1", 110), "ben"}));
    const std::string text = ReadFile(path);
    EXPECT_EQ(std::string::npos, text.find("server3.port")) << text;  // 110: the browser's default
    accounts = browser.GetMailAccounts(profile);
    EXPECT_EQ("http=127.0.0.1:110", accounts[1].server);
    // A port other than 110 has to be stored, so server2 gains a port line it did not have.
    ASSERT_TRUE(browser.SetMailAccount(profile, {ServerText("127.0.0.1", 8110), "ann"}));
    EXPECT_EQ("http=127.0.0.1:8110", browser.GetMailAccounts(profile)[0].server);
    EXPECT_EQ("127.0.0.1", ServerHostOf("http=127.0.0.1:8110"));
    EXPECT_EQ(110, ServerPortOf("http=h"));
}

}  // namespace
}  // namespace mv::webproxy
