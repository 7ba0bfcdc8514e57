// A package of add-ins inside a real headless office: the start job connects
// the designers whose host key holds LoadBehavior 3, a dispatched command
// reaches its designer, and the office's end disconnects them.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <iostream>
#include <thread>

#include "officeaddins/common/addin_identity.h"
#include "officeaddins/common/addin_settings.h"
#include "officeaddins/common/command_table.h"
#include "officeaddins/common/tests/addin_log.h"
#include "officeaddins/common/tests/load_behavior.h"
#include "officeaddins/common/tests/own_registry.h"
#include "officeaddins/common/tests/recording_components.h"
#include "officeaddins/common/toolbar.h"
#include "officeaddins/package/designer_host.h"
#include "officeaddins/package/tests/wait_for.h"
#include "platform/hosts/office/office_profile.h"
#include "platform/hosts/office/office_supervisor.h"
#include "platform/hosts/office/tests/office_start_limit.h"
#include "platform/win32/codepage.h"
#include "platform/win32/registry.h"
#include "testsupport/temp_dir.h"

namespace mv::officeaddins {
namespace {

using namespace std::chrono_literals;
using testing::WaitFor;
using office::DocumentKind;
using testing::WriteLoadBehavior;

// Checks designers from outside the office, by three kinds of evidence: the toolbars each document
// kind shows, the add-in log and the registry. The first three tests put the package into a fresh
// profile with AddExtension and pick the designers through LoadBehavior. The last two call the
// registration entries of the built add-in files, which install the package themselves. Settings
// that the start job reads must be in place before Start. What the office does in its own time is
// polled with WaitFor; the rest is checked straight after the call.
bool HasOurToolbar(office::CommandBars& bars) {
    for (const std::u16string& name : bars.Names())
        if (bars.Caption(name) == kToolbarName) return true;
    return false;
}

// A missing file reads as empty text, so a poll can begin before the component has recorded its
// first call.
std::string ReadIfThere(const std::string& path) {
    return std::filesystem::exists(path) ? mv::testing::ReadFile(path) : std::string();
}

// The office's own output, for a failure's report.
struct OfficeLogOnFailure {
    std::filesystem::path profile;
    // Runs when the test's scope ends, also after an ASSERT or FAIL has returned early. Each test
    // declares this object after its TempDir, so it is destroyed first and reads the log before
    // the folder's own destructor runs.
    ~OfficeLogOnFailure() {
        if (::testing::Test::HasFailure() && std::filesystem::exists(profile / "office.log"))
            std::cerr << "office.log:\n" << mv::testing::ReadFile(profile / "office.log") << "\n";
    }
};

// Follows one office through its whole life: connected for Word alone, clicked, quit, and started
// again by the supervisor with nothing to connect. The second start is part of the proof, since a
// toolbar left behind in the profile would show there.
TEST(PackageInOffice, StartJobConnectsDispatchReachesTheDesignerEndDisconnects) {
    testing::OwnRegistry registry;
    mv::testing::TempDir temp;
    OfficeLogOnFailure report{temp / "profile"};
    testing::AddinLogFolder log;
    WriteLoadBehavior(AddinHost::Word, 3);
    WriteLoadBehavior(AddinHost::Excel, 2);  // not 3: it gets nothing
    // The panel buttons' button utility and component, created inside the office.
    testing::RegisterRecordingComponents(MV_RECORDING_COMPONENTS);
    const std::filesystem::path calls = temp / "calls";
    // Set before Start so that the office process inherits it, because the recording components
    // run there and not in the test. The test reads their calls back from this path with
    // ".utility" and ".panel" added.
    setenv("MV_RECORDING_CALLS", calls.c_str(), 1);
    office::OfficeSupervisor office(temp / "profile");
    office.AddExtension(MV_TEST_PACKAGE_OXT);
    office.Start();
    // Declared outside the try block because the wait for the restart, after the block, compares
    // against it.
    int startsBeforeQuit = 0;
    try {
        auto link = office.Connect(office::kOfficeStartLimit);
        office::Application& application = link->application();
        auto writerBars = application.CommandBarsOf(DocumentKind::Text);
        ASSERT_TRUE(HasOurToolbar(*writerBars));
        // Fetched by the toolbar's resource name, while HasOurToolbar matches on the caption; the
        // two checks together tie both names to the same designer's toolbar.
        const auto controls = writerBars->Controls(std::u16string(kToolbarResource));
        ASSERT_EQ(controls.size(), 12u);
        EXPECT_EQ(controls[1].command, u"service:PiloWord.PiloTXWordDesigner?V4_EJTrans");
        EXPECT_TRUE(writerBars->HasImage(controls[1].command));  // the faces travel in the package
        // Excel's LoadBehavior is 2, so its designer is not connected and the spreadsheet side
        // must show no toolbar, although the package carries both designers.
        EXPECT_FALSE(HasOurToolbar(*application.CommandBarsOf(DocumentKind::Spreadsheet)));

        auto document = application.NewDocument(DocumentKind::Text);
        // The order of the commands is what the log is checked for: the first click runs in
        // bilingual mode and logs "translation click 0 bilingual", then the mode changes, and the
        // second click logs "translation click 1 translation only".
        document->Dispatch(u"service:PiloWord.PiloTXWordDesigner?V4_EJTrans");
        document->Dispatch(u"service:PiloWord.PiloTXWordDesigner?V4_TXOutputMode=訳のみ");
        document->Dispatch(u"service:PiloWord.PiloTXWordDesigner?V4_JETrans");
        document->Dispatch(u"service:PiloExcel.PiloTXExcelDesigner?V4_EJTrans");  // not connected: nothing
        // Waits for the second click only; the first was dispatched before it, so one snapshot of
        // the log then serves the checks below.
        EXPECT_TRUE(WaitFor([&] { return log.Log().find("translation click 1") != std::string::npos; }, 30s));
        const std::string said = log.Log();
        EXPECT_NE(said.find("translation click 0 bilingual\n"), std::string::npos) << said;
        EXPECT_NE(said.find("translation click 1 translation only\n"), std::string::npos) << said;
        // Searches on from the Word designer's second click. A connected Excel designer would have
        // answered its V4_EJTrans with another "translation click 0" there.
        EXPECT_EQ(said.find("translation click 0", said.find("translation click 1")), std::string::npos) << said;
        {
            SCOPED_TRACE("panel and settings buttons with \"apple\" selected");
            document->SetText(u"apple");
            // Covers all five characters, so the designer's PanelText yields "apple", the text
            // expected in the panel component's Command call below.
            document->Select(0, 5);
            document->Dispatch(u"service:PiloWord.PiloTXWordDesigner?V4_PanelCommand70");
            document->Dispatch(u"service:PiloWord.PiloTXWordDesigner?V4_PanelCommandPref");
            const auto utilityCalls = [&] { return ReadIfThere(calls.string() + ".utility"); };
            // Polls the utility's record because the buttons' work shows up in files written from
            // the office process. The comparison after it is exact, so an extra, missing or
            // reordered call fails too.
            EXPECT_TRUE(WaitFor([&] { return utilityCalls().find("Show") != std::string::npos; }, 30s));
            EXPECT_EQ(utilityCalls(),
                      "GetBottunProgID(80, \"Word\")\nGetBottunOption(80, \"Word\")\n"
                      "Show()\nCommand(0, \"Word\")\nGetHwnd()\n");
            // No hook in the office: the component is asked to raise its window.
            EXPECT_EQ(ReadIfThere(calls.string() + ".panel"), "Command(3, \"apple\")\nGetHwnd()\nShow()\n");
        }
        document->Close();

        // The office's own end disconnects: the controls go and the mode is kept.
        WriteLoadBehavior(AddinHost::Word, 0);  // the restart that follows connects nothing
        // Read before Quit, so that even a very quick restart counts: if it is 1 here, the later
        // wait ends once starts() gives 2. Read afterwards, it could already include the restart,
        // and the wait would run out.
        startsBeforeQuit = office.starts();
        EXPECT_TRUE(application.Quit());
    } catch (const std::exception& error) {
        FAIL() << error.what() << " (office started " << office.starts() << " times)";
    }
    // The mode chosen by command earlier must come back from the registry, which the test shares
    // with the office. It is polled because the designer stores it while the office is ending.
    EXPECT_TRUE(WaitFor([] { return GetSetting(u"PiloTXComAddIn", u"WordSetting", u"OutputMode", u"") == u"訳のみ"; },
                        60s));
    // The supervisor starts the office again after its end.
    ASSERT_TRUE(WaitFor([&] { return office.starts() > startsBeforeQuit; }, 60s));
    try {
        // The first link belonged to the office that quit, so the new one needs a connection of
        // its own. Word's LoadBehavior is 0 by now, hence no toolbar.
        auto link = office.Connect(office::kOfficeStartLimit);
        EXPECT_FALSE(HasOurToolbar(*link->application().CommandBarsOf(DocumentKind::Text)));
    } catch (const std::exception& error) {
        // The start count helps to tell an office that kept ending and restarting from one that
        // started once and did not answer.
        FAIL() << error.what() << " (office started " << office.starts() << " times)";
    }
    office.Stop();
    unsetenv("MV_RECORDING_CALLS");
}

// Makes the toolbar impossible to create and checks that the failure stays a logged message: the
// designer reports it, and the same office process goes on serving documents.
TEST(PackageInOffice, AProfileThatCannotBeWrittenGivesTheErrorBoxAndTheOfficeKeepsRunning) {
    testing::OwnRegistry registry;
    mv::testing::TempDir temp;
    OfficeLogOnFailure report{temp / "profile"};
    testing::AddinLogFolder log;
    WriteLoadBehavior(AddinHost::Word, 3);
    office::OfficeSupervisor office(temp / "profile");
    office.AddExtension(MV_TEST_PACKAGE_OXT);
    // Tests run as root, whom no file mode stops: the word processor's
    // configuration folder cannot be made because a file holds its place.
    mv::testing::WriteFile(temp / "profile" / "user" / "config" / "soffice.cfg" / "modules" / "swriter", "");
    office.Start();
    try {
        auto link = office.Connect(office::kOfficeStartLimit);
        // Taken once the office answers and compared at the end; a higher count would mean that
        // the failure had brought the office down and the supervisor had replaced it.
        const int starts = office.starts();
        // The toolbar refused, then each control without a toolbar to go on.
        const auto failedControls = [&] {
            const std::string said = log.Log();
            std::size_t count = 0;
            // The blank line before "Error #:440" is part of the pattern: it stands where the
            // toolbar's own failure has "InitializeCommandBar". That failure carries number 1000,
            // so it is not counted here.
            for (std::size_t at = said.find("\n\nError #:440\nthe add-in has no toolbar"); at != std::string::npos;
                 at = said.find("\n\nError #:440\nthe add-in has no toolbar", at + 1))
                ++count;
            return count;
        };
        // Twelve is the number of controls on Word's toolbar, as the first test finds them, so
        // each control must report once.
        EXPECT_TRUE(WaitFor([&] { return failedControls() == 12; }, 60s)) << log.Log();
        const std::string said = log.Log();
        EXPECT_NE(said.find("An error occurred in the COM add-in named 'テンゾ英和！ for Word'.\nInitializeCommandBar\n"
                            "Error #:1000\ncom.sun.star.lang.IllegalAccessException"),
                  std::string::npos)
            << said;
        // The office goes on: a document opens and the connection still answers.
        auto document = link->application().NewDocument(DocumentKind::Text);
        document->SetText(u"still here");
        EXPECT_FALSE(HasOurToolbar(*link->application().CommandBarsOf(DocumentKind::Text)));
        document->Close();
        EXPECT_EQ(office.starts(), starts);
    } catch (const std::exception& error) {
        FAIL() << error.what() << " (office started " << office.starts() << " times)";
    }
    office.Stop();
}

// The removal object's command: "OnDisconnection=1" takes the one designer
// out as a removed add-in, its controls and empty toolbar leave Writer while
// the office runs; a mode that is no digit from 0 to 2 does nothing.
TEST(PackageInOffice, TheDisconnectCommandTakesOneDesignerOut) {
    testing::OwnRegistry registry;
    mv::testing::TempDir temp;
    OfficeLogOnFailure report{temp / "profile"};
    testing::AddinLogFolder log;
    WriteLoadBehavior(AddinHost::Word, 3);
    // Excel is connected as well, so that the test can show the command leaving the other designer
    // of the same package alone.
    WriteLoadBehavior(AddinHost::Excel, 3);
    office::OfficeSupervisor office(temp / "profile");
    office.AddExtension(MV_TEST_PACKAGE_OXT);
    office.Start();
    try {
        auto link = office.Connect(office::kOfficeStartLimit);
        office::Application& application = link->application();
        ASSERT_TRUE(HasOurToolbar(*application.CommandBarsOf(DocumentKind::Text)));
        auto document = application.NewDocument(DocumentKind::Text);
        document->Dispatch(u"service:PiloWord.PiloTXWordDesigner?OnDisconnection=9");
        document->Dispatch(u"service:PiloWord.PiloTXWordDesigner?OnDisconnection=");
        // Checked before the valid command is sent; afterwards a missing toolbar could no longer
        // be blamed on the mode 9 or the empty mode.
        EXPECT_TRUE(HasOurToolbar(*application.CommandBarsOf(DocumentKind::Text)));
        document->Dispatch(u"service:PiloWord.PiloTXWordDesigner?OnDisconnection=1");
        EXPECT_TRUE(WaitFor([&] { return !HasOurToolbar(*application.CommandBarsOf(DocumentKind::Text)); }, 30s));
        EXPECT_TRUE(HasOurToolbar(*application.CommandBarsOf(DocumentKind::Spreadsheet)));
        document->Close();
    } catch (const std::exception& error) {
        FAIL() << error.what() << " (office started " << office.starts() << " times)";
    }
    office.Stop();
}

// An add-in file's entries, called as the add-in manager calls them.
class AddinFileEntries {
public:
    // RTLD_LOCAL keeps each file's symbols to itself, which matters as the Word and Excel files
    // export entries of the same names. The library stays loaded until destruction, so repeated
    // calls run in one loaded copy.
    explicit AddinFileEntries(const char* path) : library_(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {}
    ~AddinFileEntries() {
        if (library_) dlclose(library_);
    }
    // A file that did not open and an entry that is not exported both give E_FAIL, so a test fails
    // on its comparison instead of calling a null pointer.
    HRESULT Call(const char* entry) {
        if (!library_) return E_FAIL;
        auto function = reinterpret_cast<HRESULT (*)()>(dlsym(library_, entry));
        return function ? function() : E_FAIL;
    }

private:
    void* library_;
};

// Returns "(no key)" or "(no value)" so that a test can tell which is absent; a null name reads
// the key's default value.
std::string ReadString(HKEY root, const std::string& path, const char* name) {
    char buffer[512] = {};
    // One byte less than the zeroed buffer, so the text ends in a zero even when the stored value
    // has none. A value over 511 bytes fails the query and reads as "(no value)".
    DWORD size = sizeof buffer - 1, type = 0;
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return "(no key)";
    const LONG status = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? std::string(buffer) : "(no value)";
}

// The preferences editor takes an add-in out by its host key alone; ticking it
// again registers the file while its package is still in the profile.
TEST(PackageInOffice, AnAddinFileRegistersAgainOverItsOwnPackage) {
    mv::testing::TempDir temp;
    testing::AddinLogFolder log;
    const std::filesystem::path profile = temp / "profile";
    OfficeLogOnFailure report{profile};
    // Tells the registration entries which profile to install into; it must be set before the
    // first call.
    setenv("MV_OFFICE_PROFILE", profile.c_str(), 1);
    AddinFileEntries word(MV_TEST_WORD_ADDIN);
    const std::string wordKey = "Software\\Microsoft\\Office\\Word\\Addins\\PiloWord.PiloTXWordDesigner";

    ASSERT_EQ(word.Call("DllRegisterServer"), S_OK) << log.Log();
    // Removes the host key alone and leaves the package in the profile, the state in which the
    // second registration has to succeed and write LoadBehavior 3 again.
    RegDeleteTreeA(HKEY_CURRENT_USER, wordKey.c_str());
    EXPECT_EQ(word.Call("DllRegisterServer"), S_OK) << log.Log();
    EXPECT_EQ(ReadLoadBehavior(IdentityOf(AddinHost::Word)), 3u);
    // The identifier is "mv.officeaddins." followed by the package name that the add-in files pass
    // to their entries macro.
    EXPECT_TRUE(office::ExtensionInProfile(profile, "mv.officeaddins.mv_officeaddins_test_package"));
    EXPECT_EQ(word.Call("DllUnregisterServer"), S_OK) << log.Log();
}

// Two add-in files share one package: either may install it, and it must stay until the last
// registered designer is removed. The test takes Excel out first, then Word, and checks the
// package after each step.
TEST(PackageInOffice, AddinFilesRegisterTheirClassPackageAndHostKeyAndRemoveThem) {
    testing::OwnRegistry registry;
    mv::testing::TempDir temp;
    testing::AddinLogFolder log;
    const std::filesystem::path profile = temp / "profile";
    OfficeLogOnFailure report{profile};
    setenv("MV_OFFICE_PROFILE", profile.c_str(), 1);
    const std::string package = "mv.officeaddins.mv_officeaddins_test_package";
    AddinFileEntries word(MV_TEST_WORD_ADDIN), excel(MV_TEST_EXCEL_ADDIN);

    ASSERT_EQ(word.Call("DllRegisterServer"), S_OK) << log.Log();
    ASSERT_EQ(excel.Call("DllRegisterServer"), S_OK) << log.Log();
    EXPECT_EQ(word.Call("DllRegisterServer"), S_OK);  // again: nothing changes
    EXPECT_TRUE(office::ExtensionInProfile(profile, package));
    const std::string wordKey = "Software\\Microsoft\\Office\\Word\\Addins\\PiloWord.PiloTXWordDesigner";
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, wordKey, "FriendlyName"), "テンゾ英和！ for Word2000/2002/2003");
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, wordKey, "Description"), "テンゾ英和！ for Word2000/2002/2003");
    EXPECT_EQ(ReadLoadBehavior(IdentityOf(AddinHost::Word)), 3u);
    // Follows the COM lookup in two steps: the ProgID leads to the class identifier, and that
    // key's InprocServer32 to the library's absolute path.
    EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, "PiloWord.PiloTXWordDesigner\\CLSID", nullptr),
              "{AB0B5DE2-50FB-4877-841D-41D64197FCAB}");
    EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, "CLSID\\{AB0B5DE2-50FB-4877-841D-41D64197FCAB}\\InprocServer32", nullptr),
              std::filesystem::absolute(MV_TEST_WORD_ADDIN).string());

    {
        SCOPED_TRACE("the office started on that profile runs both designers");
        office::OfficeSupervisor office(profile);
        // No AddExtension here: the package is in the profile already, put there by the
        // registrations above.
        office.Start();
        auto link = office.Connect(office::kOfficeStartLimit);
        EXPECT_TRUE(HasOurToolbar(*link->application().CommandBarsOf(DocumentKind::Text)));
        EXPECT_TRUE(HasOurToolbar(*link->application().CommandBarsOf(DocumentKind::Spreadsheet)));
        // The last designer of the package cannot go while the office runs.
        EXPECT_EQ(excel.Call("DllUnregisterServer"), S_OK);  // the package stays for Word
        EXPECT_EQ(word.Call("DllUnregisterServer"), E_FAIL);
        EXPECT_NE(log.Log().find("DllUnregisterServer\nError #:440\nthe office is running"), std::string::npos)
            << log.Log();
        // The refused removal must leave the registration whole, so Word still has its
        // LoadBehavior of 3.
        EXPECT_EQ(ReadLoadBehavior(IdentityOf(AddinHost::Word)), 3u);
        // Lets go of the connection before the office at its other end is stopped.
        link.reset();
        office.Stop();
    }
    EXPECT_EQ(ReadLoadBehavior(IdentityOf(AddinHost::Excel)), 0u);
    EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, "PiloExcel.PiloTXExcelDesigner\\CLSID", nullptr), "(no key)");
    EXPECT_TRUE(office::ExtensionInProfile(profile, package));
    // The same call that gave E_FAIL succeeds now that the office has stopped, and as Word is the
    // last designer, the package goes with it.
    EXPECT_EQ(word.Call("DllUnregisterServer"), S_OK) << log.Log();
    EXPECT_EQ(ReadLoadBehavior(IdentityOf(AddinHost::Word)), 0u);
    EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, "PiloWord.PiloTXWordDesigner\\CLSID", nullptr), "(no key)");
    EXPECT_FALSE(office::ExtensionInProfile(profile, package));
    unsetenv("MV_OFFICE_PROFILE");
}

}  // namespace
}  // namespace mv::officeaddins
