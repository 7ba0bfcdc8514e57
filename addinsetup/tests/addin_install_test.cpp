// Registering and removing the add-ins over made-up office installations, a
// made-up add-in library whose registration writes its host key, and running
// checks from injected lists.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "addinsetup/addin_setup_doc.h"
#include "addinsetup/app_profile.h"
#include "addinsetup/component_list.h"
#include "addinsetup/host_discovery.h"
#include "addinsetup/operation_rows.h"
#include "addinsetup/tests/addinsetup_test_support.h"
#include "examples/applet/applet_reporter.h"

namespace mv::addinsetup {
namespace {

using namespace mv::addinsetup::testing;
using mv::applet::testing::RecordingReporter;
namespace fs = std::filesystem;

// Joined with the key below, this ProgID names the host key that the made-up library writes on
// registration and that HostKey() looks for.
constexpr char kWordAddin[] = "PiloWord.PiloTXWordDesigner";
constexpr char kWordAddinsKey[] = "Software\\Microsoft\\Office\\Word\\Addins";

// Takes the place of the real remover: it notes its arguments and reports success, without
// touching the registry. The document owns it, so the raw pointers the tests keep are valid as
// long as their document lives.
class RecordingRemover final : public OfficeAddinRemover {
public:
    HRESULT Remove(Application application, DWORD waitTime, const std::string& progID, std::string&) override {
        calls.push_back({application, waitTime, progID});
        return S_OK;
    }
    struct Call {
        Application application;
        DWORD waitTime;
        std::string progID;
    };
    std::vector<Call> calls;
};

// Fixture with an add-in folder and a scripted library registered as the Word add-in. The library
// logs its calls to a file that Calls() reads back. Hosts appear when a test calls FakeOffice,
// which has to come before MakeDoc because a document looks for its hosts while it is constructed.
class AddinInstallTest : public ::testing::Test {
protected:
    void SetUp() override {
        addins_ = temp_ / "addins";
        fs::create_directories(addins_);
        WriteInstallationData(addins_.string());
        // The library learns through the environment which host key to write and where to log, so
        // both variables have to be set before anything is registered.
        setenv("MV_SCRIPTED_ADDIN_KEY", (std::string(kWordAddinsKey) + "\\" + kWordAddin).c_str(), 1);
        setenv("MV_SCRIPTED_ADDIN_LOG", (temp_ / "calls").c_str(), 1);
        // The environment outlives a single test. Without this, the failure switched on by one
        // test would carry over into the next one in the same process.
        unsetenv("MV_SCRIPTED_ADDIN_FAIL");
        // Each test gets its own copy, which it may delete, as the clean-up test does.
        fs::copy_file(MV_SCRIPTED_ADDIN, addins_ / "libPiloWord.so");
        RegisterClass(kWordAddin, HostClassId("addin word"), (addins_ / "libPiloWord.so").string(), "InprocServer32");
    }

    // Neither root exists until a test creates it. An office in lo74 with version 7.4 is detected
    // as Word 2003, one in lo64 with version 6.4 as Word 2002.
    std::unique_ptr<CPiloAddinSetupDoc> MakeDoc() {
        CPiloAddinSetupDoc::Setup setup;
        setup.places = HostPlaces{};
        setup.places.officeRoots = {(temp_ / "lo74").string(), (temp_ / "lo64").string()};
        // Passed as a pointer, so a later OfficeRuns() also reaches documents that exist already.
        setup.running = &sources_;
        return std::make_unique<CPiloAddinSetupDoc>(std::move(setup));
    }

    // Joins the log lines with semicolons: a registration followed by a removal reads
    // "register;unregister;". A log that doesn't exist gives an empty text, which stands for no
    // call at all.
    std::string Calls() {
        std::ifstream in(temp_ / "calls");
        std::string all, line;
        while (std::getline(in, line)) all += line + ";";
        return all;
    }

    bool HostKey() { return KeyExists(HKEY_CURRENT_USER, std::string(kWordAddinsKey) + "\\" + kWordAddin); }

    mv::testing::TempDir temp_;
    fs::path addins_;
    ListedSources sources_;
    RecordingReporter reporter_;
};

// One installation leaves three traces: the key written by the library, the load values beside it,
// and the record in the profile. The status rises from kHostInstalled to 7, its three lowest bits
// set.
TEST_F(AddinInstallTest, WriterRowIsRegisteredWithItsLoadValues) {
    FakeOffice(temp_ / "lo74", "7.4.7.2");
    auto doc = MakeDoc();
    ASSERT_EQ(doc->detection().GetVersionStatus(Application::kWord, 2003), kHostInstalled);
    EXPECT_EQ(doc->InstallWordAddins(), 1);
    const std::string key = std::string(kWordAddinsKey) + "\\" + kWordAddin;
    // 3 is Office's usual LoadBehavior for an add-in that is connected and loads at startup.
    EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, key, "LoadBehavior"), 3u);
    EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, key, "CommandLineSafe"), 0u);
    // The default of 0 makes a missing record fail here. The removal tests pass 1 instead, so that
    // there a record has to be present and 0.
    EXPECT_EQ(GetProfileInt(kInstalledSection, "Word2003", 0), 1);
    EXPECT_EQ(doc->detection().GetVersionStatus(Application::kWord, 2003), 7u);
    EXPECT_EQ(Calls(), "register;");
    // Registered already: nothing more.
    EXPECT_EQ(doc->InstallWordAddins(), 1);
    // The second call also returns 1, but the unchanged log shows that the library wasn't entered
    // again.
    EXPECT_EQ(Calls(), "register;");
    EXPECT_TRUE(reporter_.messages.empty());
}

TEST_F(AddinInstallTest, OnlyTheUnregisteredVersionIsRegistered) {
    FakeOffice(temp_ / "lo74", "7.4.7.2");
    {
        // This document is gone before the second one is made, so the second can learn of the 2003
        // registration only from what was stored.
        auto doc = MakeDoc();
        doc->InstallVersionAddin(Application::kWord, 2003);
    }
    FakeOffice(temp_ / "lo64", "6.4.7.2");
    auto doc = MakeDoc();
    ASSERT_EQ(doc->detection().GetVersionStatus(Application::kWord, 2002), kHostInstalled);
    EXPECT_EQ(doc->InstallWordAddins(), 1);
    // One call from each document. Had 2003 been registered a second time, there would be three.
    EXPECT_EQ(Calls(), "register;register;");
    EXPECT_EQ(GetProfileInt(kInstalledSection, "Word2002", 0), 1);
    EXPECT_EQ(GetProfileInt(kInstalledSection, "Word2003", 0), 1);
}

// Being skipped doesn't count as a failure: the call returns 1 in both passes although neither key
// nor record is written. The interactive flag decides only whether the message appears.
TEST_F(AddinInstallTest, ARunningOfficeIsSkippedWithItsMessageOnlyWhenInteractive) {
    FakeOffice(temp_ / "lo74", "7.4.7.2");
    sources_.OfficeRuns();
    for (int interactive : {1, 0}) {
        SCOPED_TRACE(interactive);
        // The reporter belongs to the fixture and would otherwise bring the first pass's message
        // into the second.
        reporter_.messages.clear();
        auto doc = MakeDoc();
        doc->SetInteractive(interactive);
        EXPECT_EQ(doc->InstallWordAddins(), 1);
        EXPECT_FALSE(HostKey());
        EXPECT_EQ(GetProfileInt(kInstalledSection, "Word2003", 0), 0);
        EXPECT_EQ(Calls(), "");
        ASSERT_EQ(reporter_.messages.size(), interactive ? 1u : 0u);
        if (interactive) {
            EXPECT_EQ(reporter_.messages[0].text, LoadAddinString(20056));
        }
    }
}

// An add-in's registration talks to its office over UNO, whose bridge
// threads release the library's objects after the entry has returned: the
// library stays mapped.
TEST_F(AddinInstallTest, ARegisteredLibraryStaysLoaded) {
    const std::string library = (addins_ / "libPiloWord.so").string();
    auto doc = MakeDoc();
    // No office is set up, since RegisterServer works on the library path alone.
    ASSERT_EQ(doc->RegisterServer(library), 1);
    // With RTLD_NOLOAD, dlopen loads nothing and gives a handle only for a library already in the
    // process. A non-null result therefore proves that it has stayed mapped.
    EXPECT_NE(dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
}

TEST_F(AddinInstallTest, AFailingRegistrationIsReportedAndRecordsNothing) {
    FakeOffice(temp_ / "lo74", "7.4.7.2");
    // Has to come after SetUp, which clears this variable.
    setenv("MV_SCRIPTED_ADDIN_FAIL", "1", 1);
    auto doc = MakeDoc();
    EXPECT_EQ(doc->InstallVersionAddin(Application::kWord, 2003), 0);
    ASSERT_EQ(reporter_.messages.size(), 1u);
    // rfind with position 0 tests for a prefix: the message has to begin with this string, and
    // further detail may follow it.
    EXPECT_EQ(reporter_.messages[0].text.rfind(LoadAddinString(20008), 0), 0u);
    EXPECT_EQ(GetProfileInt(kInstalledSection, "Word2003", 0), 0);
}

TEST_F(AddinInstallTest, RemovalCallsTheRemoverUnlessOfficeCallIsOff) {
    FakeOffice(temp_ / "lo74", "7.4.7.2");
    for (int officeCall : {1, 0}) {
        SCOPED_TRACE(officeCall);
        // Written before MakeDoc, because the document reads the value during construction.
        WriteDword(HKEY_LOCAL_MACHINE, "SOFTWARE\\Merovance\\PiloAddinSetup\\OfficeInformation", "OfficeCall",
                   static_cast<DWORD>(officeCall));
        auto doc = MakeDoc();
        auto remover = std::make_unique<RecordingRemover>();
        // Taken before the move, after which the unique_ptr is empty. The document owns the object
        // from then on.
        RecordingRemover* calls = remover.get();
        doc->SetRemover(std::move(remover));
        // The first pass removes the registration, so each pass has to install anew.
        doc->InstallWordAddins();
        ASSERT_TRUE(HostKey());
        // No dialogs: the removal box's step runs at once.
        EXPECT_EQ(doc->RemoveApplicationAddins(Application::kWord), 1);
        // Holds in both passes. The recording remover deletes nothing and isn't even called in the
        // second, so the document itself removes the key.
        EXPECT_FALSE(HostKey());
        EXPECT_EQ(GetProfileInt(kInstalledSection, "Word2003", 1), 0);
        ASSERT_EQ(calls->calls.size(), officeCall ? 1u : 0u);
        if (officeCall) {
            EXPECT_EQ(calls->calls[0].application, Application::kWord);
            // No WaitTime is stored here, so the remover receives the default of 5.
            EXPECT_EQ(calls->calls[0].waitTime, 5u);
            EXPECT_EQ(calls->calls[0].progID, kWordAddin);
        }
        // The library stays registered with its host (the box never unregisters).
        EXPECT_EQ(Calls(), "register;");
        // Without a fresh log the second pass would read "register;register;".
        fs::remove(temp_ / "calls");
    }
}

TEST_F(AddinInstallTest, NothingIsRemovedWhileTheOfficeRuns) {
    FakeOffice(temp_ / "lo74", "7.4.7.2");
    auto doc = MakeDoc();
    RecordingRemover* calls = new RecordingRemover;
    // Hands the object over to the document; calls stays usable while doc lives.
    doc->SetRemover(std::unique_ptr<OfficeAddinRemover>(calls));
    doc->InstallWordAddins();
    // The office starts only after the installation, since a running one would have kept the
    // add-in from being registered.
    sources_.OfficeRuns();
    // Returns 1 although nothing was removed. What shows that the removal was skipped is the key,
    // the record and the unused remover.
    EXPECT_EQ(doc->RemoveVersionAddin(Application::kWord, 2003, 1, 1), 1);
    EXPECT_TRUE(HostKey());
    EXPECT_EQ(GetProfileInt(kInstalledSection, "Word2003", 0), 1);
    EXPECT_TRUE(calls->calls.empty());
    EXPECT_EQ(doc->IsKindRunning(1), 1);
    EXPECT_EQ(doc->IsKindRunning(17), 0);  // the box checks only the 2000 kinds
}

// Covers RemoveAll in both outcomes. Unlike RemoveApplicationAddins, it also has the library
// unregister itself, and it returns 0 when a row is left because its office runs.
TEST_F(AddinInstallTest, RemoveAllIsSilentUnregistersAndFailsWhileARowStays) {
    FakeOffice(temp_ / "lo74", "7.4.7.2");
    {
        auto doc = MakeDoc();
        doc->InstallWordAddins();
        // Switched on explicitly, so that the checks below show both that RemoveAll raises no
        // message and that it puts the flag back afterwards.
        doc->SetInteractive(1);
        reporter_.messages.clear();
        EXPECT_EQ(doc->RemoveAll(0, 1, 1), 1);
        EXPECT_EQ(doc->interactive(), 1);
        EXPECT_FALSE(HostKey());
        EXPECT_EQ(Calls(), "register;unregister;");
        EXPECT_TRUE(reporter_.messages.empty());
    }
    auto doc = MakeDoc();
    // The first block removed the registration; it is made again while the office is still closed,
    // so that the failing removal has something to leave behind.
    doc->InstallWordAddins();
    sources_.OfficeRuns();
    reporter_.messages.clear();
    EXPECT_EQ(doc->RemoveAll(0, 1, 1), 0);
    EXPECT_TRUE(HostKey());
    EXPECT_TRUE(reporter_.messages.empty());
}

TEST_F(AddinInstallTest, CleanUpClearsARecordWhoseAddinLibraryWentAway) {
    FakeOffice(temp_ / "lo74", "7.4.7.2");
    {
        auto doc = MakeDoc();
        doc->InstallWordAddins();
    }
    // Deleted between the two documents, so the second finds a record and a host key whose library
    // is missing from the folder.
    fs::remove(addins_ / "libPiloWord.so");
    auto doc = MakeDoc();
    EXPECT_EQ(doc->CleanUpRegistrations(), 1);
    EXPECT_FALSE(HostKey());
    EXPECT_EQ(GetProfileInt(kInstalledSection, "Word2003", 1), 0);
    EXPECT_TRUE(reporter_.messages.empty());
}

TEST_F(AddinInstallTest, SupportedListShowsOurHostsWithTheirVersions) {
    FakeOffice(temp_ / "lo74", "7.4.7.2");
    auto doc = MakeDoc();
    doc->InstallWordAddins();
    const auto rows = doc->SupportedApplications();
    // Writer, Calc, Impress in three bands and the mail row: ten rows, nothing without a host class.
    ASSERT_EQ(rows.size(), 10u);
    // A host that was found shows its full version, while the absent ones below show just a major
    // number, such as 6 or 128, and a status without the installed bit.
    EXPECT_EQ(rows[0].name, "LibreOffice Writer 7.4.7.2");
    EXPECT_EQ(rows[0].status, 7u);
    EXPECT_EQ(rows[1].name, "LibreOffice Calc 7.4.7.2");
    EXPECT_EQ(rows[1].status, kHostInstalled);
    EXPECT_EQ(rows[2].name, "Thunderbird Mail 128");
    // Row 4 opens the second band: the mail row stands among the first four.
    EXPECT_EQ(rows[4].name, "LibreOffice Writer 6");
    EXPECT_EQ(rows[4].status, 0u);
}

// The rows without a host, on a scripted registry: a made-up spreadsheet 97
// and presentation 97 installation.
class OldRowsTest : public AddinInstallTest {
protected:
    // Adds the two old hosts to the base fixture. The base has to run first, since it creates the
    // add-in folder and records it.
    void SetUp() override {
        AddinInstallTest::SetUp();
        const auto root = temp_ / "office97";
        mv::testing::WriteFile(root / "EXCEL.EXE", "");
        mv::testing::WriteFile(root / "POWERPNT.EXE", "");
        for (auto [value, progID, id] : {std::tuple{"Excel97ProgID", "Excel.Application.8", "{E97}"},
                                        std::tuple{"PowerPoint97ProgID", "PowerPoint.Application.8", "{P97}"}}) {
            // Detection goes by steps: the profile value names a ProgID, the ProgID leads to a
            // class id, and the class id's key holds the InstallRoot. All of them have to be
            // present for a row to count as installed.
            WriteString(HKEY_LOCAL_MACHINE, kProgIDInformationKey, value, progID);
            RegisterClass(progID, id, (root / "EXCEL.EXE").string());
            WriteString(HKEY_CLASSES_ROOT, std::string("CLSID\\") + id, "InstallRoot", root.string());
        }
        // Only the file names are recorded. The add-in files themselves are not created, and
        // installing these rows works without them.
        WriteString(HKEY_LOCAL_MACHINE, kFileInformationKey, "Excel97", "PiloExcel97.xla");
        WriteString(HKEY_LOCAL_MACHINE, kFileInformationKey, "PowerPoint97", "PiloPowerPoint97.ppa");
    }
    std::string Workbook() { return (addins_ / "PiloExcel97.xla").string(); }
    // An empty optional means that the slot doesn't exist, which a plain string could not tell
    // from a slot holding empty text.
    std::optional<std::string> Slot(const std::string& name) {
        std::string value;
        if (!ReadBoundedString(HKEY_CURRENT_USER, kExcel97OptionsKey, name.c_str(), 1024, value)) return std::nullopt;
        return value;
    }
};

// Slots run OPEN, OPEN1 up to OPEN32, 33 in all. With six foreign ones, OPEN to OPEN5 are taken
// and ours becomes OPEN6. An unquoted path after a switch isn't recognised as ours, so OPEN counts
// as taken and OPEN1 is used.
TEST_F(OldRowsTest, Excel97TakesTheFirstFreeSlotAndNeverOverwrites) {
    struct Case {
        const char* name;
        int foreign;            // slots OPEN, OPEN1, ... holding other add-ins (-1: no options key)
        bool unquotedOpen;      // "OPEN" holds our path after a switch
        const char* expected;   // the slot written, or null when refused
    } cases[] = {
        {"no options key", -1, false, "OPEN"},
        {"six slots taken", 6, false, "OPEN6"},
        {"unquoted path in OPEN", 0, true, "OPEN1"},
        {"all 33 taken", 33, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegDeleteKeyA(HKEY_CURRENT_USER, kExcel97OptionsKey);
        WriteProfileInt(kInstalledSection, "Excel97", 0);
        // Creates the options key with an unrelated value, so that a count of 0 means a key
        // without slots, as opposed to -1, no key.
        if (c.foreign >= 0) WriteString(HKEY_CURRENT_USER, kExcel97OptionsKey, "x", "");
        for (int i = 0; i < c.foreign; ++i) {
            WriteString(HKEY_CURRENT_USER, kExcel97OptionsKey, Excel97SlotName(i), "\"/other/addin" + std::to_string(i) + ".xla\"");
        }
        if (c.unquotedOpen) WriteString(HKEY_CURRENT_USER, kExcel97OptionsKey, "OPEN", "/R " + Workbook());
        reporter_.messages.clear();
        auto doc = MakeDoc();
        // In the unquoted case this also shows that our path in that form doesn't count as a
        // registration.
        ASSERT_EQ(doc->detection().GetExcel97Status(), kHostInstalled);
        if (!c.expected) {
            EXPECT_EQ(doc->InstallExcel97Addin(), 0);
            ASSERT_EQ(reporter_.messages.size(), 1u);
            EXPECT_EQ(reporter_.messages[0].text, LoadAddinString(20026));
            // With i = 32 this is the last slot written above. The refusal has to leave it as it
            // was.
            EXPECT_EQ(Slot("OPEN32"), "\"/other/addin32.xla\"");
            continue;
        }
        EXPECT_EQ(doc->InstallExcel97Addin(), 1);
        EXPECT_EQ(Slot(c.expected), "\"" + Workbook() + "\"");
        EXPECT_EQ(doc->detection().GetExcel97Status(), kHostInstalled | kAddinRegistered);
        // Removal takes only our slot and our add-in manager value.
        WriteString(HKEY_CURRENT_USER, kExcel97ManagerKey, Workbook(), "");
        // The manager key keeps each path as the name of a value with empty data. This second one
        // belongs to another add-in and has to survive.
        WriteString(HKEY_CURRENT_USER, kExcel97ManagerKey, "/other/kept.xla", "");
        EXPECT_EQ(doc->RemoveExcel97Addin(), 1);
        EXPECT_EQ(Slot(c.expected), std::nullopt);
        // Only with foreign slots does OPEN hold another add-in: in the first case it was our own
        // slot and is now gone.
        if (c.foreign > 0) {
            EXPECT_EQ(Slot("OPEN"), "\"/other/addin0.xla\"");
        }
        std::string kept;
        // The return value is what counts here: it is true for a value that exists, even with
        // empty data.
        EXPECT_TRUE(ReadBoundedString(HKEY_CURRENT_USER, kExcel97ManagerKey, "/other/kept.xla", 256, kept));
        EXPECT_FALSE(ReadBoundedString(HKEY_CURRENT_USER, kExcel97ManagerKey, Workbook().c_str(), 256, kept));
        EXPECT_EQ(GetProfileInt(kInstalledSection, "Excel97", 1), 0);
    }
}

// This row uses a sub-key of its own under the machine hive, where Excel 97 uses numbered values
// under the user hive. Removal therefore deletes a whole key, and the neighbouring one shows that
// it goes no further.
TEST_F(OldRowsTest, PowerPoint97RemovalDeletesOnlyItsSubKey) {
    auto doc = MakeDoc();
    EXPECT_EQ(doc->InstallPowerPoint97Addin(), 1);
    const std::string sub = std::string(kPowerPoint97AddinsKey) + "\\txaddin";
    EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, sub, "AutoLoad"), 1u);
    std::string path;
    EXPECT_TRUE(ReadBoundedString(HKEY_LOCAL_MACHINE, sub, "Path", 260, path));
    EXPECT_EQ(path, (addins_ / "PiloPowerPoint97.ppa").string());
    WriteString(HKEY_LOCAL_MACHINE, std::string(kPowerPoint97AddinsKey) + "\\other", "Path", "x");
    EXPECT_EQ(doc->RemovePowerPoint97Addin(), 1);
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, sub));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, std::string(kPowerPoint97AddinsKey) + "\\other"));
    EXPECT_EQ(GetProfileInt(kInstalledSection, "PowerPoint97", 1), 0);
}

}  // namespace
}  // namespace mv::addinsetup
