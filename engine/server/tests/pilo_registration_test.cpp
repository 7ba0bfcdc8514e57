// The add-in line's engine program: its registration switches, its class
// served by ProgID, and the mutex that marks it running, run as the real
// program against this test's registry.

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/server/tests/program_test_support.h"
#include "engine/server/tests/server_test_support.h"
#include "interfaces/engine.h"
#include "platform/com/activation.h"
#include "platform/win32/sync.h"

namespace mv {
namespace {

using testing::CreateKey;
using testing::KeyExists;
using testing::KeyTree;
using testing::SubKeys;
using testing::Values;

std::string ProgramPath() { return testing::BuiltProgramPath("PiloEngine"); }

// Runs the engine program with one switch and returns its result, which the tests compare with 0
// before they look at the registry.
int RunProgram(const std::string& argument) { return testing::RunProgram(ProgramPath(), argument); }

const std::string kClassKey = "CLSID\\{0A9342F0-36D4-4633-9087-4E43489232BA}";
const std::string kClassName = "Tenzo E to J TranslationEngine Class";
const std::string kAppId = "{809868F8-CF9A-4219-8D8E-4B681A0ACAD1}";
const std::string kEngineName = "Tenzo E to J Translation Engine 5.0";
const std::string kComponent = "Software\\Merovance\\Tenzo\\Component";

// Expected both under HKEY_CLASSES_ROOT and under HKEY_LOCAL_MACHINE. The empty strings stand for
// values that are present with empty data; leaving one out would make the map comparison fail.
const std::map<std::string, std::string> kEngineValues = {{"SourceLanguage", "English"},
                                                          {"TranslationLanguage", "Japanese"},
                                                          {"TranslationEngine", "PiloEngine.TranslationEngine.5"},
                                                          {"PreferencesEditor", ""},
                                                          {"DictionaryBrowser", ""},
                                                          {"UDEditor", ""},
                                                          {"TMAEditor", ""},
                                                          {"FuzzyEditor", ""}};

// Compares whole value maps, so a value too many fails just as a missing one does. An empty name
// in a map is the key's default value. The checks are EXPECT, so one run reports every mismatch.
void ExpectRegistered() {
    EXPECT_EQ(kEngineValues, Values(HKEY_CLASSES_ROOT, "TenzoTransEngines\\" + kEngineName));
    EXPECT_EQ((std::map<std::string, std::string>{{"English", kEngineName},
                                                  {"Japanese", kEngineName},
                                                  {"Spanish", "El Tenzo E to J Translation Engino 5.0"}}),
              Values(HKEY_CLASSES_ROOT, "TenzoTransEngines\\" + kEngineName + "\\UINames"));
    EXPECT_EQ(kEngineValues, Values(HKEY_LOCAL_MACHINE, "Software\\TenzoTransEngines\\" + kEngineName));
    // The machine-wide copy carries the same values but no UINames key beneath it.
    EXPECT_TRUE(SubKeys(HKEY_LOCAL_MACHINE, "Software\\TenzoTransEngines\\" + kEngineName).empty());
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "Software\\Merovance\\TenzoMulti")) << "the other line's engine list";

    EXPECT_EQ((std::map<std::string, std::string>{{"", "PiloEngine"}}), Values(HKEY_CLASSES_ROOT, "AppID\\" + kAppId));
    // COM finds a program's AppID through a key named after its executable, so this entry must
    // point to the same id as the class key does.
    EXPECT_EQ((std::map<std::string, std::string>{{"AppID", kAppId}}), Values(HKEY_CLASSES_ROOT, "AppID\\PiloEngine.exe"));

    for (const std::string progId : {"PiloEngine.TranslationEngine.5", "PiloEngine.TranslationEngine"}) {
        EXPECT_EQ((std::map<std::string, std::string>{{"", kClassName}}), Values(HKEY_CLASSES_ROOT, progId));
        // Comparing the exact set of subkeys is what makes an unwanted CurVer fail here.
        EXPECT_EQ(std::set<std::string>{"CLSID"}, SubKeys(HKEY_CLASSES_ROOT, progId)) << "no CurVer";
        EXPECT_EQ((std::map<std::string, std::string>{{"", "{0A9342F0-36D4-4633-9087-4E43489232BA}"}}),
                  Values(HKEY_CLASSES_ROOT, progId + "\\CLSID"));
    }
    EXPECT_EQ((std::map<std::string, std::string>{{"", kClassName}, {"AppID", kAppId}}),
              Values(HKEY_CLASSES_ROOT, kClassKey));
    // The command is the bare program path, with no quotes or switches around it.
    EXPECT_EQ((std::map<std::string, std::string>{{"", ProgramPath()}}),
              Values(HKEY_CLASSES_ROOT, kClassKey + "\\LocalServer32"));
    EXPECT_EQ((std::map<std::string, std::string>{{"", "PiloEngine.TranslationEngine.5"}}),
              Values(HKEY_CLASSES_ROOT, kClassKey + "\\ProgID"));
    EXPECT_EQ((std::map<std::string, std::string>{{"", "PiloEngine.TranslationEngine"}}),
              Values(HKEY_CLASSES_ROOT, kClassKey + "\\VersionIndependentProgID"));
    // The component key has to exist and also hold no values, hence two checks.
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kComponent + "\\PiloEngine.TranslationEngine"));
    EXPECT_TRUE(Values(HKEY_LOCAL_MACHINE, kComponent + "\\PiloEngine.TranslationEngine").empty());
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "TypeLib\\{DE402BB0-A8FD-44D0-8B9A-D3D3A1FAD758}\\5.0"));
    // This is the interface id that the ProgID test later asks of a live engine.
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "Interface\\{C3144070-1103-11D4-8D4C-00E0292B5B69}"));
}

TEST(PiloRegistrationTest, RegServerWritesTheScriptsAndRemovesEarlierVersions) {
    for (const char* older : {"Tenzo E to J Translation Engine 2.0", "Tenzo E to J Translation Engine 3.0",
                              "Tenzo E to J Translation Engine 4.0"}) {
        // The older engines get a UINames child here, so the removal has to cope with a key that
        // has something beneath it.
        CreateKey(HKEY_CLASSES_ROOT, std::string("TenzoTransEngines\\") + older + "\\UINames");
        CreateKey(HKEY_LOCAL_MACHINE, std::string("Software\\TenzoTransEngines\\") + older);
    }
    for (const char* older : {"PiloEngine.TranslationEngine.3\\CLSID", "PiloEngine.TranslationEngine.4\\CLSID",
                              "PiloEJSourceConverter.SourceConverter", "PiloEJSourceConverter.SourceConverter.1"}) {
        CreateKey(HKEY_CLASSES_ROOT, older);
    }
    // An engine of another name, which must survive: the cleanup may remove particular names but
    // not empty the whole list.
    CreateKey(HKEY_CLASSES_ROOT, "TenzoTransEngines\\Another Engine 1.0");

    ASSERT_EQ(0, RunProgram("/RegServer"));
    ExpectRegistered();
    // Exact sets show both halves at once: the seeded 2.0, 3.0 and 4.0 keys are gone, and the
    // unrelated engine is still there.
    EXPECT_EQ((std::set<std::string>{kEngineName, "Another Engine 1.0"}), SubKeys(HKEY_CLASSES_ROOT, "TenzoTransEngines"));
    EXPECT_EQ(std::set<std::string>{kEngineName}, SubKeys(HKEY_LOCAL_MACHINE, "Software\\TenzoTransEngines"));
    for (const char* gone : {"PiloEngine.TranslationEngine.3", "PiloEngine.TranslationEngine.4",
                             "PiloEJSourceConverter.SourceConverter", "PiloEJSourceConverter.SourceConverter.1"}) {
        EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, gone)) << gone;
    }
}

// Takes a snapshot of both hives, registers and unregisters, then looks at the keys that are new
// since the snapshot. The snapshots must come before the first run, or the keys it adds would
// count as having been there already.
TEST(PiloRegistrationTest, UnregServerLeavesOnlyTheKeptKeys) {
    const std::set<std::string> rootsBefore = KeyTree(HKEY_CLASSES_ROOT);
    const std::set<std::string> machineBefore = KeyTree(HKEY_LOCAL_MACHINE);
    // The dash and the lower case are accepted just like "/RegServer" in the other tests.
    ASSERT_EQ(0, RunProgram("-regserver"));
    ASSERT_EQ(0, RunProgram("/UnregServer"));

    std::set<std::string> rootsLeft;
    for (const std::string& key : KeyTree(HKEY_CLASSES_ROOT)) {
        // Keys from the snapshot are skipped, so the comparison covers just what the two runs
        // added and left behind.
        if (!rootsBefore.count(key)) rootsLeft.insert(key);
    }
    std::set<std::string> machineLeft;
    for (const std::string& key : KeyTree(HKEY_LOCAL_MACHINE)) {
        if (!machineBefore.count(key)) machineLeft.insert(key);
    }
    // Keys the component categories keep for every class are not the script's;
    // "Interface" and "TypeLib" are the type library registration's containers,
    // left empty.
    std::erase_if(rootsLeft, [](const std::string& key) { return key.starts_with("Component Categories"); });
    // KeyTree lists nested keys by their full path, so bare names here mean that nothing new
    // remains below them: a leftover class would show up as an entry of its own starting with
    // "CLSID\".
    EXPECT_EQ((std::set<std::string>{"AppID", "CLSID", "Interface", "TenzoTransEngines", "TypeLib"}), rootsLeft);
    EXPECT_TRUE(SubKeys(HKEY_CLASSES_ROOT, "Interface").empty());
    EXPECT_TRUE(SubKeys(HKEY_CLASSES_ROOT, "TypeLib").empty());
    std::set<std::string> kept = {"Software\\TenzoTransEngines", "Software\\Merovance", "Software\\Merovance\\Tenzo",
                                  kComponent};
    // "Software" is the parent of the kept keys. It counts as new only if registration had to
    // create it, so it is expected only when the snapshot lacks it.
    if (!machineBefore.count("Software")) kept.insert("Software");
    EXPECT_EQ(kept, machineLeft);
}

// Registers first, since the ProgID is looked up in the registry, then talks to the engine in a
// process of its own. The apartment is declared before the engine pointer and so is destroyed
// after it; the other way round, the pointer would be released after COM had been shut down.
TEST(PiloRegistrationTest, TheProgIdMakesAnEngineOfThisLineOnly) {
    ASSERT_EQ(0, RunProgram("/RegServer"));
    testing::ApartmentScope apartment;
    ComPtr<ITranslationEngine2> engine;
    ASSERT_EQ(S_OK, mv::CreateInstance(u"PiloEngine.TranslationEngine", CLSCTX_LOCAL_SERVER, &engine));
    Bstr version;
    ASSERT_EQ(S_OK, engine->get_LongVersionString(version.ReleaseAndGetAddressOf()));
    EXPECT_EQ(u"Tenzo E to J Translation Engine [5.0.5.1571]", version.View());

    // The multilingual line's ids of ITranslationEngine3, ITranslationEngine2,
    // ITranslationPreferences2 and IFinePOSInfo.
    for (const char* other : {"5256018C-A999-4347-990A-613AA4EE6FE0", "5256018B-A999-4347-990A-613AA4EE6FE0",
                              "52560193-A999-4347-990A-613AA4EE6FE0", "5256015F-A999-4347-990A-613AA4EE6FE0"}) {
        ComPtr<IUnknown> found;
        EXPECT_EQ(E_NOINTERFACE, engine->QueryInterface(MakeGuid(other), found.ReleaseAndGetVoidAddressOf())) << other;
    }
    // The counterpart to the refusals above: an id that the engine does know is found over the
    // same connection, so E_NOINTERFACE there isn't just a failure of every query.
    ComPtr<IUnknown> found;
    EXPECT_EQ(S_OK, engine->QueryInterface(MakeGuid("C3144070-1103-11D4-8D4C-00E0292B5B69"),
                                           found.ReleaseAndGetVoidAddressOf()));
}

// Looks for the named mutex before, during and after a run of the program. OpenMutexA opens a
// mutex only if it already exists, so the test never creates the name it is looking for.
TEST(PiloRegistrationTest, ARunningEngineHoldsItsMutex) {
    EXPECT_EQ(nullptr, OpenMutexA(MUTEX_ALL_ACCESS, FALSE, "PiloEngine"));
    // "-Embedding" is the switch COM passes when it starts a local server, so the program runs as
    // a server here instead of registering itself.
    const pid_t child = testing::StartProgram(ProgramPath(), {"-Embedding"});
    ASSERT_NE(0, child);
    HANDLE seen = nullptr;
    // The child needs time to start, so this polls up to 500 times with 10 ms between tries, about
    // five seconds, and stops at the first success.
    for (int i = 0; i < 500 && !seen; ++i) {
        seen = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, "PiloEngine");
        if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_NE(nullptr, seen) << "while the engine runs";
    // A named mutex lives as long as any handle to it is open, so keeping this one would make the
    // last check find the mutex even after the engine ended.
    if (seen) CloseHandle(seen);
    // SIGKILL leaves the program no chance to clean up, so the name has to disappear with the
    // process itself.
    kill(child, SIGKILL);
    int status = 0;
    // Waits until the child has really ended; without this the check below could run while the
    // engine still holds the mutex.
    waitpid(child, &status, 0);
    EXPECT_EQ(nullptr, OpenMutexA(MUTEX_ALL_ACCESS, FALSE, "PiloEngine")) << "after the engine ended";
}

}  // namespace
}  // namespace mv
