// The settings reset after an upgrade, over the program's own version
// ("5, 0, 6, 1605").

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "examples/applet/registry_helpers.h"
#include "examples/browser/browser_settings.h"

namespace mv::examples {
namespace {

// The environment variable wins over the directory compiled in, so the tests can run against a
// moved build tree.
std::string BrowserProgram() {
    const char* dir = std::getenv("MV_BINARY_DIR");
    return std::string(dir ? dir : MV_BINARY_DIR) + "/bin/PiloExampleBrowser";
}

// Creates the key when it is missing. The stored size counts the terminating NUL, as REG_SZ data
// requires.
void WriteString(const std::string& key, const char* name, const std::string& value) {
    HKEY made = nullptr;
    RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &made, nullptr);
    RegSetValueExA(made, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(made);
}

// Each case plants a search word as a witness: it survives unless the whole browser key was
// emptied. Only a recorded major version below the program's does that here, 4 against 5; a
// missing or unreadable record does not.
TEST(SettingsReset, OnlyANewMajorVersionEmptiesTheKey) {
    const std::string settings = std::string(kBrowserKey) + "\\Settings";
    const std::string search = std::string(kBrowserKey) + "\\SearchConfig";
    struct Case {
        const char* name;
        bool writeRecord;
        std::string record;
        bool reset;
    };
    const Case cases[] = {
        {"first start", false, "", false},
        {"new major version", true, "4.2.0.900", true},
        {"minor update", true, "5.0.5.1500", false},
        {"same version", true, "5.0.6.1605", false},
        {"unreadable record", true, "five", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both subkeys lie under this key, so no case sees what the one before it wrote.
        RegDeleteTreeA(HKEY_CURRENT_USER, kBrowserKey);
        WriteString(search, "SrchWord", "apple");
        if (c.writeRecord) WriteString(settings, "ProgramVersion", c.record);
        EXPECT_EQ(ResetSettingsAfterUpgrade(BrowserProgram()), c.reset);
        std::string word;
        EXPECT_EQ(applet::ReadRegistryString(HKEY_CURRENT_USER, search, "SrchWord", word), !c.reset);
        std::string recorded;
        EXPECT_TRUE(applet::ReadRegistryString(HKEY_CURRENT_USER, settings, "ProgramVersion", recorded));
        // The program's version is recorded after every case, reset or not, with dots in place of
        // the commas and spaces of its resource.
        EXPECT_EQ(recorded, "5.0.6.1605");
    }
    // A program whose version cannot be read keeps the settings and records nothing.
    RegDeleteTreeA(HKEY_CURRENT_USER, kBrowserKey);
    // Major version 4 would cause a reset if the program's own version could be read, so the
    // unchanged record shows that the unreadable version decided.
    WriteString(settings, "ProgramVersion", "4.0.0.1");
    EXPECT_FALSE(ResetSettingsAfterUpgrade("/bin/sh"));
    std::string recorded;
    EXPECT_TRUE(applet::ReadRegistryString(HKEY_CURRENT_USER, settings, "ProgramVersion", recorded));
    EXPECT_EQ(recorded, "4.0.0.1");
}

}  // namespace
}  // namespace mv::examples
