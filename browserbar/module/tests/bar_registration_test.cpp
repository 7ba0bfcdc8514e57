// The bar library registering and unregistering itself on this test's own
// registry, loaded as setup loads it (mvregsvr), and what the add-in manager
// and the library's readers then find.

#include <string>

#include <gtest/gtest.h>

#include "addinsetup/component_list.h"
#include "platform/win32/module.h"
#include "platform/win32/registry.h"
#include "platform/win32/resources.h"
#include "platform/win32/version_info.h"
#include "testsupport/built_programs.h"

namespace mv::browserbar::module {
namespace {

// The group that holds one subkey for each toolbar button, shared with other products' buttons.
const std::string kGroup = "SOFTWARE\\Merovance\\IEAddinComponents\\{43A61C81-179D-488d-9FB8-FC8266AF9B36}";
const std::string kComponent = "SOFTWARE\\Merovance\\Tenzo\\Component\\TenzoIEBar.TranslationHBand";
const std::string kHorizontalEnum = "Component Categories\\{00021494-0000-0000-C000-000000000046}\\Enum";
const std::string kVerticalEnum = "Component Categories\\{00021493-0000-0000-C000-000000000046}\\Enum";
// Ends in a backslash because the tests append a category's Enum path to it.
const std::string kPostSetup = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Discardable\\PostSetup\\";

struct Class {
    const char* clsid;
    const char* progId;
    const char* versioned;
    const char* display;
};
// In the order of the module's own table: 0 and 2 are the bands, 1 and 3 the command objects, and
// the tests below rely on these indexes. The CLSIDs keep their mixed case because one check
// compares them as text with a stored value; in key paths the case does not matter.
const Class kClasses[] = {
    {"{20B7F760-847A-4fc7-8103-39CA12DE0874}", "TenzoIEBar.TranslationHBand", "TenzoIEBar.TranslationHBand.5",
     "テンゾ英和！翻訳（横）バー"},
    {"{45AA2422-ED6E-4536-B4D2-7A65AFA26769}", "TenzoIEBar.TranslationHToolButton",
     "TenzoIEBar.TranslationHToolButton.4", "TranslationHToolButton Class"},
    {"{20B7F761-847A-4fc7-8103-39CA12DE0874}", "TenzoIEBar.TranslationVBand", "TenzoIEBar.TranslationVBand.5",
     "テンゾ英和！翻訳（縦）バー"},
    {"{45AA2423-ED6E-4536-B4D2-7A65AFA26769}", "TenzoIEBar.TranslationVToolButton",
     "TenzoIEBar.TranslationVToolButton.4", "TranslationVToolButton Class"},
};

// Any failure to open counts as absent, not just a missing key.
bool KeyExists(HKEY root, const std::string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

std::string Text(HKEY root, const std::string& path, const char* name = nullptr) {
    std::string value;
    return addinsetup::ReadBoundedString(root, path, name, 4096, value) ? value : "<none>";
}

// Counts direct children only. A missing key gives 0, the same as a key without children.
DWORD SubKeys(HKEY root, const std::string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
    DWORD count = 0;
    RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr);
    RegCloseKey(key);
    return count;
}

// Creates missing parents and simply opens a key that is already there, so it can be repeated. The
// ASSERT leaves only this helper, not the test that called it.
void MakeKey(HKEY root, const std::string& path) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
    RegCloseKey(key);
}

class BarRegistrationTest : public ::testing::Test {
protected:
    // Also the expected InprocServer32 text, so the path the module finds for itself when loaded
    // must match this string exactly.
    const std::string library = mv::testing::BuiltFile("libPiloBrowserBar.so");

    // Stands in for the shell's caches of which classes belong to the two bar categories, one per
    // machine and one per user. Registration has to delete them, or a newly registered bar could
    // go unnoticed.
    void MakeEnumCaches() {
        for (const std::string& cache : {kHorizontalEnum, kVerticalEnum}) {
            MakeKey(HKEY_CLASSES_ROOT, cache);
            MakeKey(HKEY_CURRENT_USER, kPostSetup + cache);
        }
    }
    void ExpectNoEnumCaches() {
        for (const std::string& cache : {kHorizontalEnum, kVerticalEnum}) {
            EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, cache)) << cache;
            EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kPostSetup + cache)) << cache;
            // The category keys themselves stay.
            EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, cache.substr(0, cache.size() - 5))) << cache;
        }
    }
};

TEST_F(BarRegistrationTest, RegisteringTwiceLeavesOneSetOfEntries) {
    // The caches are made anew in each round because the first registration removes them; the
    // second round shows that registering over existing entries clears them as well.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        MakeEnumCaches();
        ASSERT_EQ(0, mv::testing::RunBuiltProgram("mvregsvr", {library}));
        ExpectNoEnumCaches();
    }
    for (const Class& c : kClasses) {
        SCOPED_TRACE(c.progId);
        const std::string key = std::string("CLSID\\") + c.clsid;
        EXPECT_EQ(c.display, Text(HKEY_CLASSES_ROOT, key));
        // The registry script's "%MODULE%" replaced by the path handed to RegisterBarServer.
        EXPECT_EQ(library, Text(HKEY_CLASSES_ROOT, key + "\\InprocServer32"));
        EXPECT_EQ("Apartment", Text(HKEY_CLASSES_ROOT, key + "\\InprocServer32", "ThreadingModel"));
        EXPECT_EQ("{B0B9F410-CA99-48d2-92C3-57F669D8D8D8}", Text(HKEY_CLASSES_ROOT, key + "\\TypeLib"));
        EXPECT_EQ(c.versioned, Text(HKEY_CLASSES_ROOT, key + "\\ProgID"));
        EXPECT_EQ(c.progId, Text(HKEY_CLASSES_ROOT, key + "\\VersionIndependentProgID"));
        EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, key + "\\Programmable"));
        EXPECT_EQ(c.versioned, Text(HKEY_CLASSES_ROOT, std::string(c.progId) + "\\CurVer"));
        // Closes the chain a client follows: the ProgID's CurVer names the versioned ProgID, whose
        // CLSID leads back to the class.
        EXPECT_EQ(c.clsid, Text(HKEY_CLASSES_ROOT, std::string(c.versioned) + "\\CLSID"));
    }
    // The command objects are safe for scripting and initialising; the bands are explorer bars.
    for (const char* clsid : {kClasses[1].clsid, kClasses[3].clsid}) {
        const std::string implemented = std::string("CLSID\\") + clsid + "\\Implemented Categories\\";
        // The standard category for safe for scripting; the next line checks the one for safe for
        // initialising. SafetyCategories registers both in one call.
        EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, implemented + "{7DD95801-9882-11CF-9FA9-00AA006C42C4}"));
        EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, implemented + "{7DD95802-9882-11CF-9FA9-00AA006C42C4}"));
    }
    // BarCategory's failures are not reported, so a registration that returned 0 does not prove
    // these keys; they need checks of their own.
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, std::string("CLSID\\") + kClasses[0].clsid +
                                                 "\\Implemented Categories\\{00021494-0000-0000-C000-000000000046}"));
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, std::string("CLSID\\") + kClasses[2].clsid +
                                                 "\\Implemented Categories\\{00021493-0000-0000-C000-000000000046}"));
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "TypeLib\\{B0B9F410-CA99-48D2-92C3-57F669D8D8D8}\\5.0"));

    // The suite's entries, once.
    EXPECT_EQ("選択文翻訳", Text(HKEY_LOCAL_MACHINE, kGroup));
    // One subkey for each of the two buttons.
    EXPECT_EQ(2u, SubKeys(HKEY_LOCAL_MACHINE, kGroup));
    EXPECT_EQ("翻訳（横）バー", Text(HKEY_LOCAL_MACHINE, kGroup + "\\TenzoIEBar.TranslationHToolButton"));
    // Two menu entries after two registrations; entries added anew each time would make 4.
    EXPECT_EQ(2u, SubKeys(HKEY_LOCAL_MACHINE, kComponent));
    // The menu entry's script is a resource inside the library, so its address has to carry the
    // library's full path.
    EXPECT_EQ("res://" + library + "/205", Text(HKEY_LOCAL_MACHINE, kComponent + "\\MenuExt0", "Script"));

    // The add-in manager finds the component's class and server, and both entries.
    addinsetup::CComponentServer server;
    // The answer is 1 while the component is registered and 0 after unregistering, as the next
    // test shows. The server path read below comes from this call.
    EXPECT_EQ(1, server.Check("TenzoIEBar.TranslationHBand"));
    EXPECT_EQ(library, server.serverPath());
    addinsetup::CComponentMenuExtArray entries;
    // Fatal on purpose: the lines below index entries 0 and 1, which must exist.
    ASSERT_EQ(2, entries.Read());
    EXPECT_EQ("翻訳（横）バーで翻訳", entries.entries()[0]->text);
    EXPECT_EQ("翻訳（縦）バーで翻訳", entries.entries()[1]->text);
    EXPECT_EQ(library, entries.entries()[1]->serverPath());
}

TEST_F(BarRegistrationTest, UnregisteringKeepsOnlyTheSharedParents) {
    // Registers first, so the test does not depend on another one having run before it.
    ASSERT_EQ(0, mv::testing::RunBuiltProgram("mvregsvr", {library}));
    // Another product's button in the group stays.
    MakeKey(HKEY_LOCAL_MACHINE, kGroup + "\\Other.Button");
    ASSERT_EQ(0, mv::testing::RunBuiltProgram("mvregsvr", {"/u", library}));
    for (const Class& c : kClasses) {
        SCOPED_TRACE(c.progId);
        EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, std::string("CLSID\\") + c.clsid));
        EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, c.progId));
        EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, c.versioned));
    }
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kGroup + "\\TenzoIEBar.TranslationHToolButton"));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kGroup + "\\TenzoIEBar.TranslationVToolButton"));
    // The component key belongs to this library alone and goes with its menu entries, while its
    // parent, checked below, stays for other components.
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kComponent));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kGroup + "\\Other.Button"));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Merovance\\Tenzo\\Component"));
    // The category keys are shared with every other explorer bar, so only the classes' membership
    // is removed.
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "Component Categories\\{00021494-0000-0000-C000-000000000046}"));
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "Component Categories\\{00021493-0000-0000-C000-000000000046}"));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "TypeLib\\{B0B9F410-CA99-48D2-92C3-57F669D8D8D8}\\5.0"));

    addinsetup::CComponentServer server;
    EXPECT_EQ(0, server.Check("TenzoIEBar.TranslationHBand"));
    // Unregistering what is gone is no failure.
    EXPECT_EQ(0, mv::testing::RunBuiltProgram("mvregsvr", {"/u", library}));
}

TEST_F(BarRegistrationTest, TheLibraryCarriesItsVersionAndName) {
    DWORD handle = 7;
    const DWORD size = GetFileVersionInfoSizeA(library.c_str(), &handle);
    ASSERT_GT(size, 0u);
    // The version functions need a buffer of the size just asked for, and the values found later
    // point into it.
    std::string block(size, '\0');
    ASSERT_TRUE(GetFileVersionInfoA(library.c_str(), 0, size, block.data()));
    const auto value = [&](const char* name) {
        void* text = nullptr;
        UINT length = 0;
        // The table's name joins a language and a code page in hexadecimal: 0411 is Japanese, and
        // 04b0 is 1200, Unicode.
        const std::string path = std::string("\\StringFileInfo\\041104b0\\") + name;
        return VerQueryValueA(block.data(), path.c_str(), &text, &length) ? std::string(static_cast<char*>(text))
                                                                          : std::string("<none>");
    };
    EXPECT_EQ("IEアドイン 翻訳バーコンポーネント", value("FileDescription"));
    EXPECT_EQ("5, 0, 6, 1605", value("FileVersion"));
    EXPECT_EQ("PiloBrowserBar.dll", value("OriginalFilename"));
    EXPECT_EQ("", value("OLESelfRegister"));

    // String 100, the project's name, from the library's own resources.
    const HMODULE module = LoadLibraryA(library.c_str());
    ASSERT_NE(nullptr, module);
    char name[64] = {};
    // LoadStringA returns the number of characters without the terminator: "Pilo", "Browser" and
    // "Bar" make 4 + 7 + 3 = 14.
    EXPECT_EQ(14, LoadStringA(module, 100, name, sizeof(name)));
    EXPECT_STREQ("PiloBrowserBar", name);
}

}  // namespace
}  // namespace mv::browserbar::module
