// The engine program's registration switches, run as the real program
// against this test's registry.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/server/tests/program_test_support.h"
#include "engine/server/tests/server_test_support.h"
#include "interfaces/engine.h"
#include "platform/com/activation.h"
#include "platform/win32/registry.h"

namespace mv {
namespace {

using testing::KeyExists;
using testing::SubKeys;
using testing::Values;

std::string ProgramPath() { return testing::BuiltProgramPath("TenzoEngine"); }

// Waits for the program to end, so what it wrote is in place when the checks start. A program that
// cannot be started or is ended by a signal gives -1, which no test here takes for success.
int RunProgram(const std::string& argument) { return testing::RunProgram(ProgramPath(), argument); }

// The CLSID values checked below spell this id with a lower-case "44bf" and are compared letter
// for letter, so the two spellings must not be merged into one constant.
const std::string kClassKey = "CLSID\\{AD753890-8CF1-44BF-A8C5-10B604A3BE0C}";
const std::string kEngineList = "Software\\Merovance\\TenzoMulti\\TranslationEngines";
// Built from kEngineList when the program starts, so it has to stay below it: constants in one
// source file are initialized in the order they are written.
const std::string kEngineEntry = kEngineList + "\\Tenzo Ruriz E to J Translation Engine 1.0";
const std::string kClassName = "Tenzo Ruriz E to J TranslationEngine Class";
const std::string kAppId = "{E12AD1C0-8BE8-44a4-94E5-1CDFD8A0D2C5}";

// Compares whole maps and sets instead of single entries, so an extra value or a leftover subkey
// fails just as a missing one does. The checks are EXPECTs, so one run shows every difference.
// Type library and interface are only checked for being there.
void ExpectRegistered() {
    EXPECT_EQ((std::map<std::string, std::string>{{"SourceLanguage", "English"},
                                                  {"TranslationLanguage", "Japanese"},
                                                  {"TranslationEngine", "TenzoEngine.TranslationEngine.1"},
                                                  {"DictionaryBrowser", "TenzoDictViewer.Application"},
                                                  {"PreferencesEditor", ""},
                                                  {"UDEditor", ""},
                                                  {"TMAEditor", ""},
                                                  {"FuzzyEditor", ""}}),
              Values(HKEY_LOCAL_MACHINE, kEngineEntry));
    // The list must hold this one engine and nothing else, so a test that registers another engine
    // in the same registry would break this check.
    EXPECT_EQ(std::set<std::string>{"Tenzo Ruriz E to J Translation Engine 1.0"},
              SubKeys(HKEY_LOCAL_MACHINE, kEngineList));
    EXPECT_TRUE(SubKeys(HKEY_LOCAL_MACHINE, kEngineEntry).empty());

    // The application id is reached in two ways: the key named by the id holds the program's name,
    // and the key named after the executable leads back to the id.
    EXPECT_EQ((std::map<std::string, std::string>{{"", "TenzoEngine"}}), Values(HKEY_CLASSES_ROOT, "AppID\\" + kAppId));
    EXPECT_EQ((std::map<std::string, std::string>{{"AppID", kAppId}}),
              Values(HKEY_CLASSES_ROOT, "AppID\\TenzoEngine.exe"));

    // The versioned and the version-independent name must carry the same class name and lead to
    // the same class id, so a client may use either.
    for (const std::string progId : {"TenzoEngine.TranslationEngine.1", "TenzoEngine.TranslationEngine"}) {
        EXPECT_EQ((std::map<std::string, std::string>{{"", kClassName}}), Values(HKEY_CLASSES_ROOT, progId));
        EXPECT_EQ(std::set<std::string>{"CLSID"}, SubKeys(HKEY_CLASSES_ROOT, progId));
        EXPECT_EQ((std::map<std::string, std::string>{{"", "{AD753890-8CF1-44bf-A8C5-10B604A3BE0C}"}}),
                  Values(HKEY_CLASSES_ROOT, progId + "\\CLSID"));
    }

    EXPECT_EQ((std::map<std::string, std::string>{{"", kClassName}, {"AppID", kAppId}}),
              Values(HKEY_CLASSES_ROOT, kClassKey));
    // The exact set matters to the test that registers twice: an InprocServer32 key left under the
    // class would show up here as a fifth name.
    EXPECT_EQ((std::set<std::string>{"Implemented Categories", "LocalServer32", "ProgID", "VersionIndependentProgID"}),
              SubKeys(HKEY_CLASSES_ROOT, kClassKey));
    // The server path must equal the path the program was started by, with no quotes or switches
    // around it.
    EXPECT_EQ((std::map<std::string, std::string>{{"", ProgramPath()}}),
              Values(HKEY_CLASSES_ROOT, kClassKey + "\\LocalServer32"));
    EXPECT_EQ((std::map<std::string, std::string>{{"", "TenzoEngine.TranslationEngine.1"}}),
              Values(HKEY_CLASSES_ROOT, kClassKey + "\\ProgID"));
    EXPECT_EQ((std::map<std::string, std::string>{{"", "TenzoEngine.TranslationEngine"}}),
              Values(HKEY_CLASSES_ROOT, kClassKey + "\\VersionIndependentProgID"));
    EXPECT_EQ((std::set<std::string>{"{7DD95801-9882-11CF-9FA9-00AA006C42C4}", "{7DD95802-9882-11CF-9FA9-00AA006C42C4}"}),
              SubKeys(HKEY_CLASSES_ROOT, kClassKey + "\\Implemented Categories"));
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "TypeLib\\{DDEEF071-1950-4F91-8BD1-9C4748EDE4A2}\\1.0"));
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "Interface\\{5256018C-A999-4347-990A-613AA4EE6FE0}"));
}

// The registry is not emptied between passes, so the second and third switch write over the
// entries of the first and must end in the same state.
TEST(RegistrationTest, RegServerWritesTheScriptsInAnyCase) {
    for (const char* argument : {"/RegServer", "-regserver", "/REGSERVER"}) {
        SCOPED_TRACE(argument);
        ASSERT_EQ(0, RunProgram(argument));
        ExpectRegistered();
    }
}

TEST(RegistrationTest, UnregServerRemovesTheEngineAndKeepsTheSharedKeys) {
    // Registers first so that the removal has something to remove; otherwise the checks for
    // missing keys would hold without any work done.
    ASSERT_EQ(0, RunProgram("/RegServer"));
    ASSERT_EQ(0, RunProgram("-UnregServer"));
    // The literals are wrapped in std::string because a braced list in a range-for needs elements
    // of one type. The type library is checked at its id, above the "1.0" key that registration is
    // tested for, so no version of it may remain.
    for (const std::string& gone : {kClassKey, std::string("TenzoEngine.TranslationEngine.1"),
                                    std::string("TenzoEngine.TranslationEngine"), "AppID\\" + kAppId,
                                    std::string("AppID\\TenzoEngine.exe"),
                                    std::string("TypeLib\\{DDEEF071-1950-4F91-8BD1-9C4748EDE4A2}"),
                                    std::string("Interface\\{5256018C-A999-4347-990A-613AA4EE6FE0}")}) {
        EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, gone)) << gone;
    }
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kEngineEntry));
    // The path down to the engine list stays even when its last engine is gone, since other
    // engines may be listed there. The vector type is spelled out because the list mixes literals
    // with a std::string.
    for (const std::string& kept : std::vector<std::string>{"Software", "Software\\Merovance",
                                                          "Software\\Merovance\\TenzoMulti", kEngineList}) {
        EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kept)) << kept;
    }
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "AppID"));
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "CLSID"));
}

TEST(RegistrationTest, RegisteringAgainReplacesTheOldEntries) {
    ASSERT_EQ(0, RunProgram("/RegServer"));
    // Leftovers of an older registration go with the keys that are rewritten whole.
    HKEY key = nullptr;
    // A subkey is enough to tell whether the entry was rebuilt: ExpectRegistered wants the engine
    // entry to have none, so writing the values again without deleting the key first would fail.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, (kEngineEntry + "\\Stale").c_str(), 0, nullptr, 0,
                                             KEY_WRITE, nullptr, &key, nullptr));
    RegCloseKey(key);
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CLASSES_ROOT, (kClassKey + "\\InprocServer32").c_str(), 0, nullptr,
                                             0, KEY_WRITE, nullptr, &key, nullptr));
    RegCloseKey(key);
    // No unregistering comes in between, so the registration itself has to clear both planted
    // keys.
    ASSERT_EQ(0, RunProgram("/RegServer"));
    ExpectRegistered();
}

TEST(RegistrationTest, RegisteredProgramServesTheEngineByProgId) {
    // Activation by name depends on this step: COM goes from the ProgID to the class id and from
    // there to the LocalServer32 path, and all of these are written by the registration.
    ASSERT_EQ(0, RunProgram("/RegServer"));
    // Declared before the interface pointers so that they are released while COM is still
    // initialized.
    testing::ApartmentScope apartment;
    ComPtr<ITranslationEngine3> engine;
    ASSERT_EQ(S_OK, mv::CreateInstance(u"TenzoEngine.TranslationEngine", CLSCTX_LOCAL_SERVER, &engine));
    ComPtr<IDispatch> description;
    ASSERT_EQ(S_OK, engine->get_TranslationEngineSpecification(description.ReleaseAndGetAddressOf()));
    Bstr name;
    ASSERT_EQ(S_OK, description.As<ITranslationEngineSpecification>()->get_FullName(name.ReleaseAndGetAddressOf()));
    EXPECT_EQ(u"Tenzo Ruriz E to J Translation Engine 1.0", name.View());
    // The name the engine list is keyed by.
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kEngineList + "\\" + name.Utf8()));
}

}  // namespace
}  // namespace mv
