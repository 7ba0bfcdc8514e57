// Applying the translation engine's registry scripts: registration twice,
// removal, and failures.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/atl/registrar/registrar.h"
#include "platform/win32/registry.h"
#include "testsupport/temp_dir.h"

namespace mv::atl {
namespace {

using namespace std::string_literals;

// Path below HKEY_LOCAL_MACHINE. The parent key TranslationEngines is a shared place: the removal
// test puts another engine's key beside this one.
const char16_t* const kEngineEntry =
    u"Software\\Merovance\\TenzoMulti\\TranslationEngines\\Tenzo Ruriz E to J Translation Engine 1.0";
// Path below HKEY_CLASSES_ROOT, where the class script writes the engine's class.
const char16_t* const kClassKey = u"CLSID\\{AD753890-8CF1-44bf-A8C5-10B604A3BE0C}";

class RegistrarTest : public ::testing::Test {
protected:
    // Members are built before this body runs, so the folder exists when the registry is pointed
    // at it. Each test gets a new fixture and so starts with an empty registry.
    RegistrarTest() {
        mv::registry::UseFolder((temp_.path() / "registry").string());
        // Stands in for %Module% in the scripts; the LocalServer32 row below expects this same
        // path back.
        registrar_.AddReplacement("Module", "/opt/merovance/bin/TenzoEngine");
    }

    // The engine's scripts, compiled into this program as it compiles them
    // into itself.
    static constexpr WORD kEngineList = 100;
    // This script uses %Module%, so it fails on a registrar that was given no such replacement.
    static constexpr WORD kEngineClass = 104;

    // A failed ASSERT ends only this helper, not the test that called it; the failure is still
    // recorded against that test.
    void RegisterEngine() {
        ASSERT_EQ(registrar_.RegisterResource(nullptr, kEngineList), S_OK) << registrar_.LastError();
        ASSERT_EQ(registrar_.RegisterResource(nullptr, kEngineClass), S_OK) << registrar_.LastError();
    }

    // Opens without creating, so a check cannot bring about the key it looks for. An open that
    // fails for whatever reason counts as absent.
    static bool Exists(HKEY root, const char16_t* path) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
        RegCloseKey(key);
        return true;
    }

    // Reads a string value, with an empty name for the key's default value. Trouble comes back as
    // a marker text, so a failed comparison shows whether the key or only the value was missing.
    static std::u16string Text(HKEY root, const char16_t* path, const char16_t* name) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return u"<no key>";
        char16_t buffer[256] = {};
        // Two bytes are held back: of 512, at most 510 are filled, so the last char16_t stays zero
        // and the text ends even if the stored data has no terminator.
        DWORD size = sizeof buffer - 2, type = 0;
        const LONG rc = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
        RegCloseKey(key);
        // A value that exists but is empty passes this line and gives u"", which is how the tests
        // tell it from an absent one.
        if (rc != ERROR_SUCCESS || type != REG_SZ) return u"<no string>";
        return buffer;
    }

    // A missing key gives 0, the same as a key without sub-keys.
    static DWORD SubKeyCount(HKEY root, const char16_t* path) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
        DWORD count = 0;
        RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr);
        RegCloseKey(key);
        return count;
    }

    // Missing parent keys are made on the way, so one call can build a whole path.
    static void Create(HKEY root, const char16_t* path) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
        RegCloseKey(key);
    }

    // Declared before registrar_, so the folder outlives the registrar.
    mv::testing::TempDir temp_;
    Registrar registrar_;
};

TEST_F(RegistrarTest, RegisteringTwiceLeavesOneEntryAndOneClassKey) {
    RegisterEngine();
    // A leftover of an older registration disappears with the rewrite.
    HKEY entry = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kEngineEntry, 0, KEY_ALL_ACCESS, &entry), ERROR_SUCCESS);
    const char16_t stale[] = u"old";
    // The size is in bytes and includes the terminator: three letters and a zero make 8.
    ASSERT_EQ(RegSetValueExW(entry, u"Stale", 0, REG_SZ, reinterpret_cast<const BYTE*>(stale), sizeof stale),
              ERROR_SUCCESS);
    RegCloseKey(entry);
    RegisterEngine();

    // The registry began empty, so one sub-key means that the second run reused the entry's place
    // instead of adding another.
    EXPECT_EQ(SubKeyCount(HKEY_LOCAL_MACHINE, u"Software\\Merovance\\TenzoMulti\\TranslationEngines"), 1u);
    EXPECT_EQ(SubKeyCount(HKEY_CLASSES_ROOT, u"CLSID"), 1u);
    // The marker is "<no string>" and not "<no key>": the entry is there again, only the leftover
    // value is gone.
    EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, kEngineEntry, u"Stale"), u"<no string>");

    struct Expected {
        HKEY root;
        std::u16string path;
        const char16_t* name;
        std::u16string text;
    };
    // A std::u16string copy, so that the rows below can append sub-key names with +.
    const std::u16string classKey = kClassKey;
    // The FuzzyEditor row expects a value that is present and empty; if it were not written, Text
    // would answer "<no string>" and the row would fail.
    const std::vector<Expected> expected = {
        {HKEY_LOCAL_MACHINE, kEngineEntry, u"SourceLanguage", u"English"},
        {HKEY_LOCAL_MACHINE, kEngineEntry, u"TranslationEngine", u"TenzoEngine.TranslationEngine.1"},
        {HKEY_LOCAL_MACHINE, kEngineEntry, u"FuzzyEditor", u""},
        {HKEY_CLASSES_ROOT, u"AppID\\{E12AD1C0-8BE8-44a4-94E5-1CDFD8A0D2C5}", u"", u"TenzoEngine"},
        {HKEY_CLASSES_ROOT, u"AppID\\TenzoEngine.exe", u"AppID", u"{E12AD1C0-8BE8-44a4-94E5-1CDFD8A0D2C5}"},
        {HKEY_CLASSES_ROOT, u"TenzoEngine.TranslationEngine.1\\CLSID", u"", u"{AD753890-8CF1-44bf-A8C5-10B604A3BE0C}"},
        {HKEY_CLASSES_ROOT, u"TenzoEngine.TranslationEngine", u"", u"Tenzo Ruriz E to J TranslationEngine Class"},
        {HKEY_CLASSES_ROOT, classKey, u"AppID", u"{E12AD1C0-8BE8-44a4-94E5-1CDFD8A0D2C5}"},
        {HKEY_CLASSES_ROOT, classKey + u"\\LocalServer32", u"", u"/opt/merovance/bin/TenzoEngine"},
        {HKEY_CLASSES_ROOT, classKey + u"\\VersionIndependentProgID", u"", u"TenzoEngine.TranslationEngine"},
    };
    for (const auto& e : expected) {
        // Narrows each char16_t to a char, which is enough for these ASCII paths.
        SCOPED_TRACE(std::string(e.path.begin(), e.path.end()));
        EXPECT_EQ(Text(e.root, e.path.c_str(), e.name), e.text);
    }
}

TEST_F(RegistrarTest, RemovalKeepsTheKeptKeysAndRemovesTheRest) {
    // Keys of other programs in the shared places.
    Create(HKEY_LOCAL_MACHINE, u"Software\\Merovance\\TenzoMulti\\TranslationEngines\\Other Engine");
    // Made before registration, so both scripts meet shared parents that already hold something of
    // another program.
    Create(HKEY_CLASSES_ROOT, u"CLSID\\{00000000-0000-0000-0000-000000000001}");
    RegisterEngine();
    // Added after registration, so removal finds a sub-key in the ProgID key that its script does
    // not name.
    Create(HKEY_CLASSES_ROOT, u"TenzoEngine.TranslationEngine\\AddedByOthers");

    // EXPECT and not ASSERT, so the key lists below are still checked and show what a failed
    // removal left.
    EXPECT_EQ(registrar_.UnregisterResource(nullptr, kEngineList), S_OK) << registrar_.LastError();
    EXPECT_EQ(registrar_.UnregisterResource(nullptr, kEngineClass), S_OK) << registrar_.LastError();

    // What must survive: the shared parent keys and everything made by Create above.
    for (const auto& [root, path] : std::vector<std::pair<HKEY, const char16_t*>>{
             {HKEY_CLASSES_ROOT, u"AppID"},
             {HKEY_CLASSES_ROOT, u"CLSID"},
             {HKEY_LOCAL_MACHINE, u"Software"},
             {HKEY_LOCAL_MACHINE, u"Software\\Merovance"},
             {HKEY_LOCAL_MACHINE, u"Software\\Merovance\\TenzoMulti"},
             {HKEY_LOCAL_MACHINE, u"Software\\Merovance\\TenzoMulti\\TranslationEngines\\Other Engine"},
             {HKEY_CLASSES_ROOT, u"CLSID\\{00000000-0000-0000-0000-000000000001}"},
             {HKEY_CLASSES_ROOT, u"TenzoEngine.TranslationEngine\\AddedByOthers"},
         })
        EXPECT_TRUE(Exists(root, path)) << std::string(path, path + std::char_traits<char16_t>::length(path));

    for (const auto& [root, path] : std::vector<std::pair<HKEY, const char16_t*>>{
             {HKEY_LOCAL_MACHINE, kEngineEntry},
             {HKEY_CLASSES_ROOT, u"AppID\\{E12AD1C0-8BE8-44a4-94E5-1CDFD8A0D2C5}"},
             {HKEY_CLASSES_ROOT, u"AppID\\TenzoEngine.exe"},
             {HKEY_CLASSES_ROOT, u"TenzoEngine.TranslationEngine.1"},
             {HKEY_CLASSES_ROOT, kClassKey},
         })
        EXPECT_FALSE(Exists(root, path)) << std::string(path, path + std::char_traits<char16_t>::length(path));
    // The ProgID key that still holds another program's sub-key stays, without our values.
    EXPECT_EQ(Text(HKEY_CLASSES_ROOT, u"TenzoEngine.TranslationEngine", u""), u"<no string>");
    // The script's own sub-key goes although its parent has to stay.
    EXPECT_FALSE(Exists(HKEY_CLASSES_ROOT, u"TenzoEngine.TranslationEngine\\CLSID"));

    // Removing what is not there is no failure.
    EXPECT_EQ(registrar_.UnregisterResource(nullptr, kEngineClass), S_OK) << registrar_.LastError();
}

TEST_F(RegistrarTest, DeleteKeysGoWhenTheScriptIsAppliedAndAreLeftOnRemoval) {
    // One key for each case: Delete on a key that exists, Delete on one that does not, and a key
    // that is written. NoRemove keeps List itself on removal.
    const char* script =
        "HKCR { NoRemove List { Delete 'Old 4.0' Delete Missing ForceRemove 'New 5.0' = s 'x' } }";
    // Inner makes the old key a tree, so deleting it has to take the sub-key along.
    Create(HKEY_CLASSES_ROOT, u"List\\Old 4.0\\Inner");
    ASSERT_EQ(registrar_.Register(script), S_OK) << registrar_.LastError();
    EXPECT_FALSE(Exists(HKEY_CLASSES_ROOT, u"List\\Old 4.0")) << "deleted with its contents";
    EXPECT_FALSE(Exists(HKEY_CLASSES_ROOT, u"List\\Missing")) << "never created";
    EXPECT_EQ(Text(HKEY_CLASSES_ROOT, u"List\\New 5.0", u""), u"x");

    // Registration deleted this key, so it is made again to see what removal does with it.
    Create(HKEY_CLASSES_ROOT, u"List\\Old 4.0");
    ASSERT_EQ(registrar_.Unregister(script), S_OK) << registrar_.LastError();
    EXPECT_TRUE(Exists(HKEY_CLASSES_ROOT, u"List\\Old 4.0")) << "removal leaves it alone";
    EXPECT_FALSE(Exists(HKEY_CLASSES_ROOT, u"List\\New 5.0"));
}

TEST_F(RegistrarTest, FailuresAreReportedAndABadScriptWritesNothing) {
    // The first block is valid and the fault is in the second. A registrar that wrote while it was
    // still reading would leave Good behind, which the check below rules out.
    EXPECT_EQ(registrar_.Register("HKCR { Good = s 'x' }\nHKCR { Bad = q 'x' }"), HRESULT_FROM_WIN32(ERROR_BAD_FORMAT));
    EXPECT_NE(registrar_.LastError().find("line 2"), std::string::npos) << registrar_.LastError();
    EXPECT_FALSE(Exists(HKEY_CLASSES_ROOT, u"Good"));

    // No AddReplacement call here, so %Module% in the class script has no text to become; the
    // message must name it.
    Registrar withoutModule;
    EXPECT_EQ(withoutModule.RegisterResource(nullptr, kEngineClass), HRESULT_FROM_WIN32(ERROR_BAD_FORMAT));
    EXPECT_NE(withoutModule.LastError().find("%Module%"), std::string::npos) << withoutModule.LastError();
    // An unknown resource number has to fail; which code it fails with is left open.
    EXPECT_TRUE(FAILED(registrar_.RegisterResource(nullptr, 999)));

    mv::testing::TempDir damaged;
    // 1024 bytes of 'x' in place of the machine.db store, which the registry cannot read as its
    // own data.
    mv::testing::WriteFile(damaged.path() / "machine.db", std::string(1024, 'x'));
    // The switch also reaches registrar_, which was made earlier. The next fixture sets its own
    // folder again.
    mv::registry::UseFolder(damaged.path().string());
    EXPECT_EQ(registrar_.RegisterResource(nullptr, kEngineClass), HRESULT_FROM_WIN32(ERROR_REGISTRY_CORRUPT));
    EXPECT_NE(registrar_.LastError().find("machine.db"), std::string::npos) << registrar_.LastError();
    EXPECT_EQ(registrar_.UnregisterResource(nullptr, kEngineClass), HRESULT_FROM_WIN32(ERROR_REGISTRY_CORRUPT));
}

}  // namespace
}  // namespace mv::atl
