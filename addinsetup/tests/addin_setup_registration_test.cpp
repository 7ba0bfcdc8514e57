// The registration switches, each case on a registry of its own.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "addinsetup/addin_setup_registration.h"
#include "addinsetup/app_profile.h"
#include "addinsetup/component_list.h"
#include "addinsetup/ie_menu_ext_list.h"
#include "addinsetup/tests/addinsetup_test_support.h"
#include "platform/win32/registry.h"

namespace mv::addinsetup {
namespace {

using namespace mv::addinsetup::testing;

// Checks how the registration switches are found in a command line, and what registering and
// unregistering change in the registry and the profile. The fixture first lays out a browser bar
// component with two menu entries, since registration also rebuilds the browser's menu from
// registered components. One test then runs the full cycle for each product type: register,
// compare the class, component and menu entries, unregister, and compare again. The order matters,
// as the second half checks that what the first half found is gone.
const std::string kComponent = "Software\\Merovance\\Tenzo\\Component\\PiloAddinSetupExe.Application";
const std::string kClass = "CLSID\\{DB648A90-9141-42AD-BA01-FAF281B13FEC}";
const std::string kTypeLib = "TypeLib\\{D013CEF1-35A4-11D3-8653-00E0292B5663}";

// Gives 0 for a key that cannot be opened as well as for one without subkeys, so callers that must
// tell these apart also check KeyExists.
DWORD SubKeyCount(HKEY root, const std::string& path) {
    HKEY key = nullptr;
    DWORD count = 0;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
    RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr);
    RegCloseKey(key);
    return count;
}

// Either switch sign and any letter case count, as -regserver shows, but nothing may follow:
// "/RegServer x" gives kNone. An empty and a null line are accepted and give kNone too.
TEST(FindRegistrationSwitchTest, TheWholeRestOfTheLineIsCompared) {
    struct Case {
        const char* line;
        RegistrationSwitch result;
    } cases[] = {
        {"/usr/bin/PiloAddinSetup /RegServer", RegistrationSwitch::kRegServer},
        {"/usr/bin/PiloAddinSetup -regserver", RegistrationSwitch::kRegServer},
        {"/usr/bin/PiloAddinSetup -UnregServer", RegistrationSwitch::kUnregServer},
        {"/usr/bin/PiloAddinSetup /RegServer x", RegistrationSwitch::kNone},
        {"/usr/bin/PiloAddinSetup /StartMenu", RegistrationSwitch::kNone},
        {"", RegistrationSwitch::kNone},
        {nullptr, RegistrationSwitch::kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line ? c.line : "(null)");
        EXPECT_EQ(FindRegistrationSwitch(c.line), c.result);
    }
}

class RegistrationTest : public ::testing::TestWithParam<int> {
protected:
    // The bar gets an existing server file, a class and two entries, so registration has menu
    // entries to pass on whatever the product type.
    void SetUp() override {
        program_ = (temp_ / "bin/PiloAddinSetup").string();
        mv::testing::WriteFile(program_, "");
        // The bar's component as its own registration leaves it.
        const auto bar = temp_ / "libTenzoIEBar.so";
        mv::testing::WriteFile(bar, "");
        RegisterClass("TenzoIEBar.TranslationHBand", "{B0000000-0000-0000-0000-000000000001}", bar.string());
        // Only the common start of the key names; the entry's number is added on each write,
        // giving MenuExt0 and MenuExt1.
        const std::string key = std::string(kComponentRoot) + "\\TenzoIEBar.TranslationHBand\\MenuExt";
        WriteString(HKEY_LOCAL_MACHINE, key + "0", "Text", "翻訳（横）バーで翻訳");
        WriteString(HKEY_LOCAL_MACHINE, key + "0", "Script", "res://bar/205");
        // The orders 50 and 60 fix the sequence: the first entry becomes (&A) and Menu0, the
        // second (&B) and Menu1.
        WriteDword(HKEY_LOCAL_MACHINE, key + "0", "Order", 50);
        WriteDword(HKEY_LOCAL_MACHINE, key + "0", "Default", 1);
        WriteString(HKEY_LOCAL_MACHINE, key + "1", "Text", "翻訳（縦）バーで翻訳");
        WriteString(HKEY_LOCAL_MACHINE, key + "1", "Script", "res://bar/206");
        WriteDword(HKEY_LOCAL_MACHINE, key + "1", "Order", 60);
        WriteDword(HKEY_LOCAL_MACHINE, key + "1", "Default", 1);
    }

    mv::testing::TempDir temp_;
    std::string program_;
};

// -1: no ProductType.
TEST_P(RegistrationTest, RegistrationFollowsTheProductType) {
    const int productType = GetParam();
    // For -1 nothing is written, so registration meets a missing value, which must be treated
    // differently from a stored 0.
    if (productType >= 0) WriteDword(HKEY_LOCAL_MACHINE, "SOFTWARE\\Merovance\\TenzoIP", "ProductType", productType);
    EXPECT_EQ(RegisterAddinSetup(program_, nullptr), S_OK);

    std::string value;
    EXPECT_TRUE(ReadBoundedString(HKEY_CLASSES_ROOT, kClass + "\\LocalServer32", nullptr, 4096, value));
    EXPECT_EQ(value, program_);
    EXPECT_TRUE(ReadBoundedString(HKEY_CLASSES_ROOT, "PiloAddinSetupExe.Application\\CurVer", nullptr, 260, value));
    EXPECT_EQ(value, "PiloAddinSetupExe.Application.5");
    EXPECT_TRUE(ReadBoundedString(HKEY_CLASSES_ROOT, "AppID\\PiloAddinSetup.EXE", "AppID", 260, value));
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, kTypeLib));

    // Types 0 and 2 give the component key with two menu entries, type 1 gives the key with none,
    // and a missing type gives no key at all.
    const bool full = productType == 0 || productType == 2;
    EXPECT_EQ(KeyExists(HKEY_LOCAL_MACHINE, kComponent), productType >= 0);
    EXPECT_EQ(SubKeyCount(HKEY_LOCAL_MACHINE, kComponent), full ? 2u : 0u);
    if (full) {
        EXPECT_TRUE(ReadBoundedString(HKEY_LOCAL_MACHINE, kComponent + "\\MenuExt0", "Script", 4096, value));
        // The script address is built from the registered program's own path, so it changes with
        // the folder the program is in.
        EXPECT_EQ(value, "res://" + program_ + "/166");
    }
    // Only the entries registered by default reach the browser.
    const std::string first = "テンゾ英和！(&A) 翻訳（横）バーで翻訳";
    const std::string second = "テンゾ英和！(&B) 翻訳（縦）バーで翻訳";
    // Compares the whole list: with types 0 and 2 the program's own two entries are registered as
    // well, yet they must not show up here.
    EXPECT_EQ(BrowserKeys(), (std::vector<std::string>{first, second}));
    EXPECT_EQ(GetProfileString(kMenuProfileSection, "Menu0"), first);
    EXPECT_EQ(GetProfileString(kMenuProfileSection, "Menu1"), second);

    EXPECT_EQ(UnregisterAddinSetup(program_, nullptr), S_OK);
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kClass));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "PiloAddinSetupExe.Application"));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kComponent));
    // The type library key stays after unregistering, while the class, the program ID and the
    // component go.
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, kTypeLib));
    EXPECT_TRUE(BrowserKeys().empty());
    // The default "unset" tells a missing entry from an empty one: the result "" means that Menu0
    // is still there with its text cleared.
    EXPECT_EQ(GetProfileString(kMenuProfileSection, "Menu0", "unset"), "");
}

INSTANTIATE_TEST_SUITE_P(ProductTypes, RegistrationTest, ::testing::Values(0, 1, 2, -1));

}  // namespace
}  // namespace mv::addinsetup
