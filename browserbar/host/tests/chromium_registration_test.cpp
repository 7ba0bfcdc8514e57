/*
 * Checks how the host is registered with Chromium and what it then tells the extension. Some tests
 * call the registration functions directly and inspect the JSON files they leave; others run the
 * built host program and look at the files, the registry or its answers over native-messaging
 * frames. A fixture points Chromium's configuration variable at a temporary folder before each
 * test, so both the functions and the started programs write there. The registry tests build on
 * each other's kind of state: the host must have run with /RegServer before its entries can be
 * asked for.
 */
#include "browserbar/host/chromium_registration.h"

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>
#include <json/reader.h>

#include "addinsetup/client/browser_menu_entries.h"
#include "browserbar/host/extension_origin.h"
#include "browserbar/host/suite_entries.h"
#include "browserbar/host/tests/host_process.h"
#include "platform/win32/registry.h"
#include "testsupport/built_programs.h"
#include "testsupport/process_tools.h"
#include "testsupport/temp_dir.h"

namespace mv::browserbar::host {
namespace {

namespace fs = std::filesystem;

// Gives each test its own configuration folder and a package file. The host path is only a name:
// the fixture creates no file there, and registration in these tests succeeds without one.
class ChromiumRegistration : public ::testing::Test {
protected:
    ChromiumRegistration() {
        // Has to be set before a test asks for the folders or starts a program, since both take
        // the location from the environment.
        setenv("CHROME_CONFIG_HOME", config_.path().c_str(), 1);
        fs::create_directories(packed_.parent_path());
        // Four bytes are enough here, because these tests need the package to exist but never load
        // it.
        testing::WriteFile(packed_, "Cr24");
    }
    ~ChromiumRegistration() override { unsetenv("CHROME_CONFIG_HOME"); }

    std::vector<std::string> Entries(const fs::path& folder) {
        std::vector<std::string> names;
        // A folder that was never created counts as empty, so "nothing was written" can be checked
        // without knowing whether the folder exists. The names are sorted because directory
        // iteration has no fixed order.
        if (!fs::exists(folder)) return names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    static Json::Value ReadJson(const fs::path& file) {
        Json::Value value;
        std::string errors;
        const std::string text = testing::ReadFile(file);
        Json::CharReaderBuilder builder;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        // EXPECT is used because ASSERT needs a function that returns void; after a failed parse
        // the caller's own checks run on whatever value was left.
        EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors)) << errors;
        return value;
    }

    // Chromium finds both files by name: an external extension by its id, a native host by the
    // host's name. Registering again therefore lands on the same files.
    std::string EntryName() const { return std::string(kExtensionId) + ".json"; }
    std::string ManifestName() const { return std::string(kHostName) + ".json"; }

    testing::TempDir config_;
    // Must be declared before the two paths below, whose initialisers use it; members are
    // initialised in declaration order.
    testing::TempDir install_;
    fs::path packed_ = install_ / "extensions/PiloBrowserBar.crx";
    fs::path host_ = install_ / "bin/PiloBrowserBarHost";
};

// Chromium's own order: its variable, then the XDG configuration folder, then the home.
TEST_F(ChromiumRegistration, TheFoldersAreTheUsersOwn) {
    testing::TempDir home;
    // Null means the variable is unset and "" means it is set but empty. The last two cases expect
    // the same folder for both, so an empty variable must fall through to the next source.
    struct Case {
        const char* chromeConfig;
        const char* xdgConfig;
        fs::path data;
    } cases[] = {
        {"/c", "/x", "/c/chromium"},
        {nullptr, "/x", "/x/chromium"},
        {"", "", home / ".config/chromium"},
        {nullptr, nullptr, home / ".config/chromium"},
    };
    // Copied into a string because the pointer from getenv need not survive the setenv that
    // follows.
    const std::string kept = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", home.path().c_str(), 1);
    for (const Case& c : cases) {
        if (c.chromeConfig) setenv("CHROME_CONFIG_HOME", c.chromeConfig, 1); else unsetenv("CHROME_CONFIG_HOME");
        if (c.xdgConfig) setenv("XDG_CONFIG_HOME", c.xdgConfig, 1); else unsetenv("XDG_CONFIG_HOME");
        EXPECT_EQ(UserChromiumDataFolder(), c.data) << c.data;
        // Both folders must hang below the data folder just checked; for the first case that is
        // /c/chromium/External Extensions.
        EXPECT_EQ(UserChromiumFolders().externalExtensions, c.data / "External Extensions");
        EXPECT_EQ(UserChromiumFolders().nativeHosts, c.data / "NativeMessagingHosts");
    }
    unsetenv("XDG_CONFIG_HOME");
    // The last case left the other two variables unset, so removing HOME takes away the last
    // source. The folder is then empty and registering must fail, not write to a path relative to
    // the working directory.
    unsetenv("HOME");
    EXPECT_TRUE(UserChromiumDataFolder().empty());
    EXPECT_FALSE(RegisterIntoChromium(UserChromiumFolders(), packed_, host_));
    // The environment belongs to the whole test process, so later tests need HOME back.
    setenv("HOME", kept.c_str(), 1);
}

TEST_F(ChromiumRegistration, RegisteringTwiceLeavesOneEntryAndOneManifest) {
    ChromiumFolders folders = UserChromiumFolders();
    EXPECT_FALSE(IsRegisteredInChromium(folders));
    ASSERT_TRUE(RegisterIntoChromium(folders, packed_, host_));
    ASSERT_TRUE(RegisterIntoChromium(folders, packed_, host_));
    EXPECT_TRUE(IsRegisteredInChromium(folders));
    // Compares the full listing, so a second copy or a leftover temporary file would fail the test
    // as well.
    EXPECT_EQ(Entries(folders.externalExtensions), std::vector<std::string>{EntryName()});
    EXPECT_EQ(Entries(folders.nativeHosts), std::vector<std::string>{ManifestName()});

    const Json::Value entry = ReadJson(folders.externalExtensions / EntryName());
    EXPECT_EQ(entry["external_crx"].asString(), packed_.string());
    EXPECT_EQ(entry["external_version"].asString(), kExtensionVersion);
    // Pins the entry to exactly the two members read above.
    EXPECT_EQ(entry.size(), 2u);

    const Json::Value manifest = ReadJson(folders.nativeHosts / ManifestName());
    EXPECT_EQ(manifest["name"].asString(), kHostName);
    EXPECT_EQ(manifest["path"].asString(), host_.string());
    EXPECT_EQ(manifest["type"].asString(), "stdio");
    // One origin means that no other extension is allowed to start the host.
    ASSERT_EQ(manifest["allowed_origins"].size(), 1u);
    EXPECT_EQ(manifest["allowed_origins"][0].asString(), kExtensionOrigin);
}

TEST_F(ChromiumRegistration, UnregisteringRemovesBothAndKeepsOthers) {
    ChromiumFolders folders = UserChromiumFolders();
    ASSERT_TRUE(RegisterIntoChromium(folders, packed_, host_));
    testing::WriteFile(folders.nativeHosts / "other.host.json", "{}");
    // The name has the form of an extension id, 32 letters from a to p, so removal by pattern
    // instead of by the exact id would be noticed.
    testing::WriteFile(folders.externalExtensions / "abcdefghijklmnopabcdefghijklmnop.json", "{}");
    ASSERT_TRUE(UnregisterFromChromium(folders));
    EXPECT_FALSE(IsRegisteredInChromium(folders));
    EXPECT_EQ(Entries(folders.externalExtensions), std::vector<std::string>{"abcdefghijklmnopabcdefghijklmnop.json"});
    EXPECT_EQ(Entries(folders.nativeHosts), std::vector<std::string>{"other.host.json"});
    // The packed extension stays where it was installed.
    EXPECT_TRUE(fs::exists(packed_));
    // Nothing of ours is left by now; unregistering again must still report success.
    EXPECT_TRUE(UnregisterFromChromium(folders));
}

TEST_F(ChromiumRegistration, RefusesRelativePathsAndAMissingPackage) {
    ChromiumFolders folders = UserChromiumFolders();
    // One bad argument at a time, with the other valid, so each refusal has a single cause. The
    // empty listings at the end show that a refusal leaves neither file behind, not even the one
    // for the valid argument.
    EXPECT_FALSE(RegisterIntoChromium(folders, "PiloBrowserBar.crx", host_));
    EXPECT_FALSE(RegisterIntoChromium(folders, packed_, "PiloBrowserBarHost"));
    EXPECT_FALSE(RegisterIntoChromium(folders, install_ / "missing.crx", host_));
    EXPECT_TRUE(Entries(folders.externalExtensions).empty());
    EXPECT_TRUE(Entries(folders.nativeHosts).empty());
}

// Nothing outside the user's Chromium folder is written.
TEST_F(ChromiumRegistration, TheHostProgramRegistersAndUnregisters) {
    ChromiumFolders folders = UserChromiumFolders();
    ASSERT_EQ(testing::RunBuiltProgram("PiloBrowserBarHost", {"/RegServer"}), 0);
    // Lists the root of the temporary folder, so anything the program put beside Chromium's folder
    // would show.
    EXPECT_EQ(Entries(config_.path()), std::vector<std::string>{"chromium"});
    EXPECT_EQ(Entries(config_ / "chromium"), (std::vector<std::string>{"External Extensions", "NativeMessagingHosts"}));
    const Json::Value entry = ReadJson(folders.externalExtensions / EntryName());
    // The program chose this path itself, so the test asks only that a real file is there and not
    // for a particular location.
    EXPECT_TRUE(fs::is_regular_file(entry["external_crx"].asString())) << entry["external_crx"].asString();
    std::string manifest = testing::ReadFile(folders.nativeHosts / ManifestName());
    // The manifest is expected to hold the program's path with symbolic links resolved, hence
    // canonical().
    EXPECT_NE(manifest.find(fs::canonical(testing::BuiltFile("PiloBrowserBarHost")).string()), std::string::npos);
    // Here the switch starts with a dash and elsewhere with a slash; the program has to accept
    // both.
    ASSERT_EQ(testing::RunBuiltProgram("PiloBrowserBarHost", {"-UnregServer"}), 0);
    EXPECT_TRUE(Entries(folders.externalExtensions).empty());
    EXPECT_TRUE(Entries(folders.nativeHosts).empty());
}

// A value of HKEY_LOCAL_MACHINE as text ("" for none); DWORDs in decimal.
std::u16string MachineValue(const std::u16string& key, const char16_t* name) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return u"";
    char16_t data[512] = {};
    // The last element is kept back and stays zero, so the text ends even if it was stored without
    // a terminator.
    DWORD type = 0, bytes = sizeof data - sizeof data[0];
    std::u16string value;
    if (RegQueryValueExW(opened, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &bytes) == ERROR_SUCCESS) {
        if (type == REG_DWORD) {
            DWORD number = 0;
            // A DWORD arrives in the same buffer as text would; memcpy reads its bytes without
            // treating the characters as another type.
            std::memcpy(&number, data, sizeof number);
            // Decimal digits are ASCII, so widening them one by one gives correct UTF-16: 63
            // becomes u"63".
            for (char c : std::to_string(number)) value += static_cast<char16_t>(c);
        } else {
            value = data;
        }
    }
    RegCloseKey(opened);
    return value;
}

// Needed beside MachineValue, whose "" cannot tell a missing key from a missing or empty value.
bool MachineKeyExists(const std::u16string& key) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
    RegCloseKey(opened);
    return true;
}

TEST_F(ChromiumRegistration, TheHostProgramWritesAndRemovesTheSuiteEntries) {
    const std::u16string group = u"SOFTWARE\\Merovance\\IEAddinComponents\\{43A61C81-179D-488d-9FB8-FC8266AF9B36}";
    const std::u16string component = u"SOFTWARE\\Merovance\\Tenzo\\Component\\TenzoIEBar.TranslationHBand";
    // The script entry is expected to name the shared library and not the host program that writes
    // it.
    const std::string library = fs::canonical(testing::BuiltFile("libPiloBrowserBar.so")).string();
    // Twice: one set of entries.
    ASSERT_EQ(testing::RunBuiltProgram("PiloBrowserBarHost", {"/RegServer"}), 0);
    ASSERT_EQ(testing::RunBuiltProgram("PiloBrowserBarHost", {"/RegServer"}), 0);
    struct Entry {
        std::u16string key;
        // Null stands for the key's default value, which holds the captions.
        const char16_t* name;
        std::u16string value;
    };
    const Entry entries[] = {
        {group, nullptr, u"選択文翻訳"},
        {group, u"Order", u"30"},
        {group, u"DefaultShowText", u"1"},
        {group + u"\\TenzoIEBar.TranslationHToolButton", nullptr, u"翻訳（横）バー"},
        {group + u"\\TenzoIEBar.TranslationHToolButton", u"IconNo", u"201"},
        {group + u"\\TenzoIEBar.TranslationHToolButton", u"Splitter", u"1"},
        {group + u"\\TenzoIEBar.TranslationVToolButton", nullptr, u"翻訳（縦）バー"},
        {group + u"\\TenzoIEBar.TranslationVToolButton", u"Order", u"2"},
        {component + u"\\MenuExt0", u"Text", u"翻訳（横）バーで翻訳"},
        {component + u"\\MenuExt0", u"Order", u"50"},
        {component + u"\\MenuExt0", u"Option", u"63"},
        {component + u"\\MenuExt1", u"Text", u"翻訳（縦）バーで翻訳"},
        {component + u"\\MenuExt1", u"Default", u"1"},
    };
    for (const auto& entry : entries) {
        // The key's length serves as the hint in a failure message, because UTF-16 text does not
        // stream into a narrow one.
        EXPECT_EQ(entry.value, MachineValue(entry.key, entry.name)) << entry.key.size();
    }
    const std::u16string script = MachineValue(component + u"\\MenuExt0", u"Script");
    // The library path is widened byte by byte, which is right for an ASCII path; the number at
    // its end is the horizontal bar's page.
    EXPECT_EQ(std::u16string(u"res://") + std::u16string(library.begin(), library.end()) + u"/205", script);

    ASSERT_EQ(testing::RunBuiltProgram("PiloBrowserBarHost", {"/UnregServer"}), 0);
    // The component key goes as a whole, and the MenuExt keys below it go with it.
    EXPECT_FALSE(MachineKeyExists(component));
    EXPECT_FALSE(MachineKeyExists(group + u"\\TenzoIEBar.TranslationHToolButton"));
    EXPECT_FALSE(MachineKeyExists(group + u"\\TenzoIEBar.TranslationVToolButton"));
    // The group and the parents stay.
    EXPECT_TRUE(MachineKeyExists(group));
    EXPECT_TRUE(MachineKeyExists(u"SOFTWARE\\Merovance\\Tenzo\\Component"));
}

TEST_F(ChromiumRegistration, TheHostAnswersTheSuiteEntriesForTheExtension) {
    ASSERT_EQ(testing::RunBuiltProgram("PiloBrowserBarHost", {"/RegServer"}), 0);
    // Chromium passes the calling extension's origin to a native host as an argument, and the test
    // starts the host the same way.
    hosttest::HostProcess host{std::string(kExtensionOrigin)};
    host.Write(hosttest::Frame(R"({"kind":"entries"})"));
    Json::Value answer;
    ASSERT_TRUE(Json::Reader().parse(host.Read(), answer));
    const Json::Value& group = answer["group"];
    EXPECT_EQ("選択文翻訳", group["caption"].asString());
    EXPECT_TRUE(group["showText"].asBool());
    ASSERT_EQ(2u, group["buttons"].size());
    EXPECT_EQ("翻訳（横）バー", group["buttons"][0]["caption"].asString());
    EXPECT_EQ("horizontal", group["buttons"][0]["bar"].asString());
    EXPECT_EQ(201, group["buttons"][0]["icon"].asInt());
    EXPECT_TRUE(group["buttons"][0]["splitter"].asBool());
    EXPECT_EQ("翻訳（縦）バー", group["buttons"][1]["caption"].asString());
    EXPECT_FALSE(group["buttons"][1]["splitter"].asBool());
    // These are the component's own entries, which the host gives only while the add-in manager's
    // list is absent.
    const Json::Value& menus = answer["menus"];
    ASSERT_EQ(2u, menus.size());
    EXPECT_EQ("翻訳（横）バーで翻訳", menus[0]["text"].asString());
    EXPECT_EQ("vertical", menus[1]["bar"].asString());
    // Option 63 has six bits set but gives five contexts, as tables and the page share one.
    EXPECT_EQ(5u, menus[1]["contexts"].size());
    // The end of input is what makes the host leave its message loop.
    host.CloseInput();
}

// The entries the add-in manager wrote under the browser's MenuExt key take
// the place of the bar's own, in their letters' order; keys not of ours are
// left out, and an emptied key leaves no entry.
TEST_F(ChromiumRegistration, TheAddinManagersEntriesReplaceTheBarsOwn) {
    ASSERT_EQ(testing::RunBuiltProgram("PiloBrowserBarHost", {"/RegServer"}), 0);
    // Returns nothing, so ASSERT may be used inside; a failure there leaves only the lambda, not
    // the test.
    const auto writeEntry = [](const std::string& name, const std::string& script, DWORD contexts) {
        HKEY key = nullptr;
        const std::string path = std::string(addinsetup::kBrowserMenuExtKey) + "\\" + name;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(script.c_str()),
                       static_cast<DWORD>(script.size() + 1));
        RegSetValueExA(key, "Contexts", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&contexts), 4);
        RegCloseKey(key);
    };
    // The entry with index 1 is written before the one with index 0, so the order expected below
    // must come from the key names and not from the order of creation.
    writeEntry(addinsetup::MenuKeyName(1, "ルリズ翻訳の設定"), "res:///opt/tenzo/PiloAddinSetup/166", 0x10);
    writeEntry(addinsetup::MenuKeyName(0, "翻訳（横）バーで翻訳"), "res:///opt/tenzo/PiloBrowserBarHost/205", 63);
    writeEntry("Other(&A) x", "res://other/1", 63);
    // Starts a fresh host for each call, so the second answer cannot come from anything the first
    // one remembered.
    const auto menus = [] {
        hosttest::HostProcess host{std::string(kExtensionOrigin)};
        host.Write(hosttest::Frame(R"({"kind":"entries"})"));
        Json::Value answer;
        EXPECT_TRUE(Json::Reader().parse(host.Read(), answer));
        host.CloseInput();
        return answer["menus"];
    };
    const Json::Value chosen = menus();
    ASSERT_EQ(2u, chosen.size());
    // The text is the whole key name as MenuKeyName built it, not the bare caption passed to it.
    EXPECT_EQ(addinsetup::MenuKeyName(0, "翻訳（横）バーで翻訳"), chosen[0]["text"].asString());
    EXPECT_EQ("horizontal", chosen[0]["bar"].asString());
    EXPECT_EQ(5u, chosen[0]["contexts"].size());
    EXPECT_EQ(addinsetup::MenuKeyName(1, "ルリズ翻訳の設定"), chosen[1]["text"].asString());
    // Page 166 belongs to neither bar, so the entry carries its page number and no "bar".
    EXPECT_FALSE(chosen[1].isMember("bar"));
    EXPECT_EQ(166, chosen[1]["page"].asInt());
    EXPECT_EQ(Json::Value("selection"), chosen[1]["contexts"][0]);

    // Deleting the tree and creating the key again leaves a key without entries. If it were merely
    // deleted, the host would fall back to the two entries of its own, and the count below would
    // be 2 instead of 0.
    RegDeleteTreeA(HKEY_CURRENT_USER, addinsetup::kBrowserMenuExtKey);
    HKEY emptied = nullptr;
    RegCreateKeyExA(HKEY_CURRENT_USER, addinsetup::kBrowserMenuExtKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &emptied,
                    nullptr);
    RegCloseKey(emptied);
    EXPECT_EQ(0u, menus().size());
}

// The settings entry's page: the host opens the add-in manager's window,
// which stays after the host has answered and ended.
TEST_F(ChromiumRegistration, TheSettingsEntryOpensTheAddinManager) {
    // Set before anything starts, because the window's process gets its environment through the
    // host. Without a display, Qt needs the offscreen platform to open a window.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    unsetenv("DISPLAY");
    ASSERT_EQ(testing::RunBuiltProgram("PiloAddinSetup", {"/RegServer"}), 0);
    {
        // The inner scope ends the host before the instances are counted, so the one found has
        // outlived it.
        hosttest::HostProcess host{std::string(kExtensionOrigin)};
        host.Write(hosttest::Frame(R"({"kind":"settings"})"));
        Json::Value answer;
        ASSERT_TRUE(Json::Reader().parse(host.Read(), answer));
        EXPECT_EQ("settings", answer["kind"].asString());
        host.CloseInput();
    }
    const auto instances = testing::ProgramInstancesOfThisRuntime("PiloAddinSetup");
    // EXPECT, not ASSERT, so a wrong count still reaches the loop that kills the processes.
    EXPECT_EQ(1u, instances.size());
    // The manager may still be starting when the host has answered, so its class is given up to
    // five seconds to appear.
    EXPECT_TRUE(testing::WaitUntilClassOffered("{DB648A90-9141-42AD-BA01-FAF281B13FEC}", true, std::chrono::seconds(5)));
    // The window would stay open after the test, so its process is ended by force.
    for (pid_t pid : instances) kill(pid, SIGKILL);
}

TEST(SuiteEntries, MenuContextsOfAnOption) {
    // Also fixes the order of the names, which follows the function's checks and not the bit
    // values: "page" comes first even when only 0x08 asks for it.
    EXPECT_EQ((std::vector<std::string>{"page", "image", "editable", "selection", "link"}), MenuContexts(63));
    EXPECT_EQ((std::vector<std::string>{"selection"}), MenuContexts(0x10));
    EXPECT_EQ((std::vector<std::string>{"page"}), MenuContexts(0x08));
    EXPECT_TRUE(MenuContexts(0).empty());
}

}  // namespace
}  // namespace mv::browserbar::host
