// The add-in page over this system's word-processor access: server files from
// the registry's classes, real add-in files loaded for their registration,
// and the machine-rights test on a hive that cannot be written.

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include <QCheckBox>

#include "addinsetup/host_discovery.h"
#include "addinsetup/office_detection.h"
#include "addinsetup/tests/addinsetup_test_support.h"
#include "clientbase/appbase/pref_file.h"
#include "clientbase/appbase/ui_language.h"
#include "clientbase/qt/tests/qt_test_support.h"
#include "options/addin_options.h"
#include "options/system_office_suite_access.h"
#include "options/tenzo_options_info.h"
#include "platform/com/apartment.h"
#include "platform/win32/errors.h"
#include "platform/win32/last_error.h"
#include "platform/win32/registry.h"
#include "testsupport/built_programs.h"
#include "testsupport/temp_dir.h"

namespace mv::options {
namespace {

namespace fs = std::filesystem;

// Runs the real word-processor access, and the add-in page on top of it, against registry entries
// that the tests write themselves. WriteString and WriteClass lay down classes, installation
// folders and the page's own settings; the access object then has to find files, load a scripted
// add-in and report failures through the last error. The scripted add-in is steered by environment
// variables, which must be set before it is loaded and removed afterwards. The machine-rights test
// works in a forked child, so that its change of mounts stays out of this process.
void WriteString(HKEY root, const std::string& path, const char* name, const std::string& value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The size of a REG_SZ value includes the terminating null, hence the added one.
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
}

// A class with its ProgID; `server` is "LocalServer32" or "InprocServer32".
void WriteClass(const std::string& progID, const std::string& clsid, const char* server, const std::string& path) {
    // Finding a server takes two steps: the ProgID leads to the class id, and the class id to the
    // file. A null name writes the key's default value.
    WriteString(HKEY_CLASSES_ROOT, progID + "\\CLSID", nullptr, clsid);
    WriteString(HKEY_CLASSES_ROOT, "CLSID\\" + clsid + "\\" + server, nullptr, path);
}

bool UserKeyExists(const std::string& path) {
    HKEY key = nullptr;
    // Opens without creating, so the question does not alter the answer.
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

class SystemOfficeSuiteAccessTest : public ::testing::Test {
protected:
    mv::testing::TempDir temp_;
    SystemOfficeSuiteAccess office_;
};

TEST_F(SystemOfficeSuiteAccessTest, ServerFilesComeFromTheClasses) {
    const std::string program = (temp_ / "soffice").string();
    // An empty file will do: the lookup asks whether the file exists and does not run it.
    mv::testing::WriteFile(program, "");
    struct Case {
        const char* progID;
        const char* server;
        std::string value;
        bool found;
    };
    // A server value is a command line, so a switch starting with "/" or "-" and trailing blanks
    // must come off before the file is looked for. A.Missing is well formed, but its file does not
    // exist, and that alone makes it fail.
    const Case cases[] = {
        {"A.Switch", "LocalServer32", program + " /automation", true},
        {"A.Dash", "LocalServer32", program + " --invisible", true},
        {"A.Blanks", "LocalServer32", program + "   ", true},
        {"A.Plain", "LocalServer32", program, true},
        {"A.Inproc", "InprocServer32", program, true},
        {"A.Missing", "LocalServer32", (temp_ / "gone").string() + " /automation", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.progID);
        // The counter supplies the last of the twelve digits, so the ids keep their length for up
        // to nine cases.
        WriteClass(c.progID, "{00000000-0000-0000-0000-00000000000" + std::to_string(++n) + "}", c.server, c.value);
        std::string path;
        EXPECT_EQ(office_.FindServerFile(c.progID, path), c.found);
        if (c.found) {
            EXPECT_EQ(path, program);
        }
    }
    std::string path;
    EXPECT_FALSE(office_.FindServerFile("No.Such", path));
    EXPECT_FALSE(office_.FindServerFile("", path));
}

TEST_F(SystemOfficeSuiteAccessTest, AVersionIsInstalledByItsKeyOrItsClassFolder) {
    const std::string key = "Software\\Microsoft\\Office\\11.0\\Word\\InstallRoot";
    // Neither the machine key nor a class exists yet.
    EXPECT_FALSE(office_.InstallKeyOpens(key, "Writer.Test"));
    WriteClass("Writer.Test", "{00000000-0000-0000-0000-0000000000A1}", "LocalServer32", "/bin/true");
    // An InstallRoot value under the class, naming a folder that exists, counts as an installation
    // even without the machine key.
    WriteString(HKEY_CLASSES_ROOT, "CLSID\\{00000000-0000-0000-0000-0000000000A1}", "InstallRoot", temp_.path().string());
    EXPECT_TRUE(office_.InstallKeyOpens(key, "Writer.Test"));
    // The class folder speaks for its own ProgID and for no other.
    EXPECT_FALSE(office_.InstallKeyOpens(key, "Other.Test"));
    // Once the key exists it suffices for a ProgID without a class, and "x" shows that the value
    // need not be a real folder.
    WriteString(HKEY_LOCAL_MACHINE, key, "Path", "x");
    EXPECT_TRUE(office_.InstallKeyOpens(key, "Other.Test"));
}

TEST_F(SystemOfficeSuiteAccessTest, RegistrationLoadsTheFileAndReportsWhy) {
    const std::string key = "Software\\Microsoft\\Office\\Word\\Addins\\Pilo.Scripted";
    // Tells the scripted add-in which key to write when it is registered, so the key's existence
    // proves that its registration code ran.
    setenv("MV_SCRIPTED_ADDIN_KEY", key.c_str(), 1);
    EXPECT_TRUE(office_.RegisterServer(MV_SCRIPTED_ADDIN));
    EXPECT_TRUE(UserKeyExists(key));
    EXPECT_TRUE(office_.UnregisterServer(MV_SCRIPTED_ADDIN));

    setenv("MV_SCRIPTED_ADDIN_FAIL", "1", 1);
    EXPECT_FALSE(office_.RegisterServer(MV_SCRIPTED_ADDIN));
    // 0x80004005 is E_FAIL, the add-in's own result, which reaches the caller as the last error.
    EXPECT_EQ(GetLastError(), 0x80004005u);
    unsetenv("MV_SCRIPTED_ADDIN_FAIL");
    unsetenv("MV_SCRIPTED_ADDIN_KEY");

    EXPECT_FALSE(office_.RegisterServer((temp_ / "missing.so").string()));
    // A file that cannot be loaded is told apart from one that loads and then fails.
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_FALSE(office_.CreateRemover("TZDelOfficeAddin.DelOfficeAddinClass")) << "not registered here";
    // No remover was created, so the call must end in an exception rather than seem to succeed.
    EXPECT_THROW(office_.CallRemover(5, "Pilo.Scripted"), std::exception);
}

// The removal component built beside the program answers the page's call.
TEST_F(SystemOfficeSuiteAccessTest, TheRemovalComponentTakesTheCall) {
    // The remover is a COM object, so this thread needs an apartment before it is created.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    const std::string component = mv::testing::BuiltFile("libTZDelOfficeAddin.so");
    ASSERT_TRUE(office_.RegisterServer(component));
    ASSERT_TRUE(office_.CreateRemover("TZDelOfficeAddin.DelOfficeAddinClass"));
    EXPECT_NO_THROW(office_.CallRemover(5, "PiloWord.PiloTXWordDesigner"));
    // The object's code lives in the component, so it is released before the file is unregistered
    // and before COM is shut down.
    office_.ReleaseRemover();
    EXPECT_TRUE(office_.UnregisterServer(component));
    // Unregistering took the ProgID away, so a new remover can no longer be found.
    EXPECT_FALSE(office_.CreateRemover("TZDelOfficeAddin.DelOfficeAddinClass"));
    CoUninitialize();
}

// A machine hive mounted read-only opens for writing and refuses the write.
TEST(MachineWriteAccessTest, AReadOnlyMachineHiveHasNoWriteAccess) {
    // The starting point: without write access here, the child's answer would prove nothing.
    EXPECT_TRUE(HasMachineWriteAccess());
    // Output still in the buffer would otherwise be copied into the child.
    std::cout.flush();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child answers through its exit code: 0 for no write access, which is expected, 1 for
    // write access, and 77 when the hive could not be made read-only.
    if (child == 0) {
        const auto machine = fs::path(getenv("MEROVANCE_REGISTRY")) / "machine.db";
        bool readOnly = false;
        // Root passes over file permissions, so it needs a read-only mount. The private namespace
        // keeps that mount from reaching the parent, and the remount is a separate step because a
        // first bind mount ignores the read-only flag.
        if (geteuid() == 0) {
            readOnly = unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                       mount(machine.c_str(), machine.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
                       mount(nullptr, machine.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
        } else {
            readOnly = chmod(machine.c_str(), 0444) == 0;
        }
        if (!readOnly) _exit(77);
        // Done after the hive has become read-only, since the child starts with the registry state
        // that the parent's own check left behind.
        mv::registry::UseFolder(getenv("MEROVANCE_REGISTRY"));
        // _exit leaves without running the exit handlers inherited from the test program.
        _exit(HasMachineWriteAccess() ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Unlike the mount, a changed file mode is seen by the parent too, so it is restored before
    // the test can skip or fail.
    chmod((fs::path(getenv("MEROVANCE_REGISTRY")) / "machine.db").c_str(), 0644);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot make the hive read-only here";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// This system's access with nothing running, so that other tests' offices
// cannot block the change.
class NothingRunning : public SystemOfficeSuiteAccess {
public:
    Windows WindowTitles(std::vector<std::string>& titles) override {
        titles.clear();
        // An empty list that was read successfully, which is not the same as kFailed.
        return Windows::kListed;
    }
    bool ProcessImages(std::vector<std::string>& images) override {
        images.clear();
        return true;
    }
};

class AddinPageChainTest : public client::testing::QtTest {
protected:
    void SetUp() override {
        QtTest::SetUp();
        client::SetCurrentUILanguage(0);
        const fs::path addin = MV_SCRIPTED_ADDIN;
        // The word processor: a class whose server and installation folder exist.
        const std::string program = (temp_ / "soffice").string();
        mv::testing::WriteFile(program, "");
        // The switch is part of the value, so the page also depends on its being stripped.
        WriteClass("Writer.Chain", "{00000000-0000-0000-0000-0000000000C1}", "LocalServer32", program + " /automation");
        WriteString(HKEY_CLASSES_ROOT, "CLSID\\{00000000-0000-0000-0000-0000000000C1}", "InstallRoot",
                    temp_.path().string());
        // The add-in's class, as the installer registers the file as a server.
        WriteClass("Pilo.Chain", "{00000000-0000-0000-0000-0000000000C2}", "InprocServer32", addin.string());
        const std::string root = "SOFTWARE\\Merovance\\TenzoMulti\\TenzoOptions\\";
        WriteString(HKEY_LOCAL_MACHINE, root + "ProgIDInformation", "Word2003ProgID", "Writer.Chain");
        WriteString(HKEY_LOCAL_MACHINE, root + "ProgIDInformation", "Word2003AddinProgID", "Pilo.Chain");
        // Folder and file name are stored as two values; together they name the add-in file that
        // the page registers.
        WriteString(HKEY_LOCAL_MACHINE, root + "FileInformation", "AddinFolder", addin.parent_path().string());
        WriteString(HKEY_LOCAL_MACHINE, root + "FileInformation", "Word2003", addin.filename().string());
        setenv("MV_SCRIPTED_ADDIN_KEY", kKey, 1);
        setenv("MV_SCRIPTED_ADDIN_LOG", (temp_ / "log").c_str(), 1);
    }
    void TearDown() override {
        // The environment belongs to the whole process, so a later test that loads the add-in
        // would otherwise write this test's key.
        unsetenv("MV_SCRIPTED_ADDIN_KEY");
        unsetenv("MV_SCRIPTED_ADDIN_LOG");
        QtTest::TearDown();
    }

    // The last part must equal the Word2003AddinProgID value written above, or the page would look
    // for a different key from the one the add-in creates.
    static constexpr char kKey[] = "Software\\Microsoft\\Office\\Word\\Addins\\Pilo.Chain";
    mv::testing::TempDir temp_;
};

TEST_F(AddinPageChainTest, CheckingAndUncheckingGoThroughTheAddinFile) {
    // Declared before the page, whose box shower holds a reference to it, so it outlives the page.
    std::vector<std::string> boxes;
    AddinOptions page(std::make_shared<NothingRunning>());
    // Messages are collected instead of shown; a real box would wait for a user.
    page.SetBoxShower([&](const std::string& text, const std::string&, UINT) { boxes.push_back(text); });
    page.InitialiseIfNeeded();
    // Fatal, because clicking a disabled box does nothing.
    ASSERT_TRUE(page.UseBox()->isEnabled());
    ASSERT_FALSE(page.UseBox()->isChecked());
    EXPECT_FALSE(page.HasRemover()) << "the removal component is not beside this program";

    page.UseBox()->click();
    // The streamed part is evaluated only when the check fails, and then the list has a first
    // element.
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(mv::testing::ReadFile(temp_ / "log"), "register\n");
    EXPECT_TRUE(UserKeyExists(kKey));
    // Checking raises the state from 1 to 7, which adds the bits 2 and 4; unchecking below brings
    // it back to 1.
    EXPECT_EQ(page.WordAddinState(0), 7u);

    page.UseBox()->click();
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    // There is no remover in this setup, yet the key is gone, so the page has removed it without
    // one.
    EXPECT_FALSE(UserKeyExists(kKey));
    EXPECT_EQ(page.WordAddinState(0), 1u);
    EXPECT_EQ(mv::testing::ReadFile(temp_ / "log"), "register\n") << "the add-in file stays registered";
    class Installed : public client::PrefFile {
    public:
        Installed() { SetLocation("Merovance", kApplicationName, "Installed"); }
    } installed;
    // Starts at a value the page does not write, so the 0 below must have come from the
    // preferences.
    DWORD marker = 9;
    EXPECT_TRUE(installed.ReadDWord("Word2003", marker));
    EXPECT_EQ(marker, 0u);
}

// The suite's registration step writes the page's values for the office's
// Writer; a discovered office 7 is then the 2003 version here.
TEST_F(AddinPageChainTest, ADiscoveredOfficeIsTheNewestVersion) {
    HKEY root = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Merovance\\TenzoMulti", 0, KEY_ALL_ACCESS, &root),
              ERROR_SUCCESS);
    // SetUp wrote these settings by hand; with them gone, the page can find only what the
    // discovery step writes.
    RegDeleteTreeA(root, "TenzoOptions");
    RegCloseKey(root);
    addinsetup::testing::FakeOffice(temp_ / "lo74", "7.4.7.2");
    addinsetup::HostPlaces places;
    // Limits the search to the made-up office, so one really installed on the machine does not
    // matter.
    places.officeRoots = {(temp_ / "lo74").string()};
    addinsetup::HostDiscovery(places).Run();
    // Needs the discovery above to have run, as it writes the settings for the office that was
    // found.
    ASSERT_TRUE(addinsetup::WritePreferencesEditorInstallationData((temp_ / "bin").string()));

    AddinOptions page(std::make_shared<NothingRunning>());
    page.InitialiseIfNeeded();
    // 1 is the state that an unchecked but usable version had in the test above; the other two
    // versions stay at 0.
    EXPECT_EQ(page.WordAddinState(0), 1u);
    EXPECT_EQ(page.WordAddinState(1), 0u);
    EXPECT_EQ(page.WordAddinState(2), 0u);
    EXPECT_TRUE(page.UseBox()->isEnabled());
}

}  // namespace
}  // namespace mv::options
