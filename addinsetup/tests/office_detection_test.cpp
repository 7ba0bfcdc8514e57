// Status words of the host versions over made-up installations.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "addinsetup/app_profile.h"
#include "addinsetup/host_discovery.h"
#include "addinsetup/office_detection.h"
#include "addinsetup/tests/addinsetup_test_support.h"

namespace mv::addinsetup {
namespace {

using namespace mv::addinsetup::testing;
namespace fs = std::filesystem;

// Checks the status word that OfficeDetection gives for an application and a version column. SetUp
// stores the installation data, which tie each column to a host ProgID and an add-in library;
// Discover registers classes for the fake programs; detection then joins the two with the profile
// and the host keys. In the word, 1 stands for the host, 4 for an add-in marked as installed in
// the profile, and 2 for its host key, which counts only together with the 4. Data must be written
// before InstallationData loads them, while classes may change afterwards.
class OfficeDetectionTest : public ::testing::Test {
protected:
    void SetUp() override { WriteInstallationData((temp_ / "addins").string()); }

    // Can be called again after more programs are added; the classes it registers are what
    // detection looks up.
    void Discover() {
        HostPlaces places;
        places.officeRoots = {(temp_ / "lo74").string(), (temp_ / "lo64").string()};
        places.thunderbirdRoots = {(temp_ / "tb").string()};
        HostDiscovery(places).Run();
    }

    // Loads the installation data afresh on each call, so a test can change the registry between
    // two calls and see the effect.
    DWORD Status(Application application, int column) {
        InstallationData data;
        data.Load();
        return OfficeDetection(data).GetVersionStatus(application, column);
    }

    // The add-in's own class, present as a library of the add-in folder.
    void AddinClass(const std::string& progID) {
        // An empty file will do, because only the presence of the library matters here.
        const auto library = temp_ / "addins" / (progID + ".so");
        mv::testing::WriteFile(library, "");
        RegisterClass(progID, HostClassId("addin " + progID), library.string(), "InprocServer32");
    }

    mv::testing::TempDir temp_;
};

TEST_F(OfficeDetectionTest, InstalledHostsFillTheirColumns) {
    FakeOffice(temp_ / "lo74", "7.4.7.2");
    Discover();
    InstallationData data;
    data.Load();
    // Built once and used to the end of the test: later results change after a second Discover and
    // after a folder is moved, so detection must look at classes and files on each call.
    OfficeDetection detection(data);
    for (Application application : {Application::kWord, Application::kExcel, Application::kPowerPoint}) {
        EXPECT_EQ(detection.GetVersionStatus(application, 2003), kHostInstalled);
        // Office 7.4 fills the 2003 column only; the 2002 column belongs to band 6 and stays 0
        // until the 6.4 office is added below.
        EXPECT_EQ(detection.GetVersionStatus(application, 2002), 0u);
        EXPECT_EQ(detection.NewestVersion(application), 2003);
    }
    EXPECT_EQ(detection.GetVersionStatus(Application::kOutlook, 2003), 0u);
    EXPECT_EQ(detection.NewestVersion(Application::kOutlook), 0);
    EXPECT_EQ(detection.GetOfficeSummary(), 1u);

    FakeOffice(temp_ / "lo64", "6.4.7.2");
    FakeThunderbird(temp_ / "tb", "128.5.0esr");
    Discover();
    EXPECT_EQ(detection.GetVersionStatus(Application::kExcel, 2002), kHostInstalled);
    EXPECT_EQ(detection.GetVersionStatus(Application::kOutlook, 2003), kHostInstalled);
    // The 6.4 office adds the 2002 column, but the newest version stays 2003.
    EXPECT_EQ(detection.NewestVersion(Application::kExcel), 2003);
    // Rows without a host here: never installed.
    EXPECT_EQ(detection.GetApplicationStatus(Application::kAccess), 0u);
    EXPECT_EQ(detection.GetApplicationStatus(Application::kFrontPage), 0u);
    EXPECT_EQ(detection.GetVersionStatus(Application::kOutlook, 2002), 0u);
    // Joined with OR, so the result is 0 only if each of the four is 0.
    EXPECT_EQ(detection.GetWord98Status() | detection.GetExcel97Status() | detection.GetPowerPoint97Status() |
                  detection.GetTaroStatus(),
              0u);
    EXPECT_EQ(detection.NewestTaroVersion(), 0);

    // The installation folder gone (the program left in place): not installed.
    fs::remove_all(temp_ / "lo64/program/types.rdb");
    // Discovery is not run again, so the class still names the old path. The 0 comes from the
    // program no longer being at that path.
    fs::rename(temp_ / "lo64", temp_ / "moved");
    EXPECT_EQ(detection.GetVersionStatus(Application::kExcel, 2002), 0u);
}

TEST_F(OfficeDetectionTest, AddinBitsFollowTheProfileAndTheHostKey) {
    FakeOffice(temp_ / "lo74", "7.4.7.2");
    Discover();
    AddinClass("PiloWord.PiloTXWordDesigner");
    const std::string hostKey = "Software\\Microsoft\\Office\\Word\\Addins\\PiloWord.PiloTXWordDesigner";
    // With the host present the word starts at 1. The profile mark adds 4, giving 5, and the host
    // key adds 2 more, giving 7. A host key without the profile mark adds nothing, so the last
    // case stays at 1.
    struct Case {
        const char* name;
        int installed;
        bool hostKey;
        DWORD status;
    } cases[] = {
        {"installed with the host key", 1, true, 7},
        {"installed without the host key", 1, false, 5},
        {"not installed, host key", 0, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteProfileInt(kInstalledSection, "Word2003", c.installed);
        if (c.hostKey) {
            WriteDword(HKEY_CURRENT_USER, hostKey, "LoadBehavior", 3);
        } else {
            RegDeleteTreeA(HKEY_CURRENT_USER, hostKey.c_str());
        }
        EXPECT_EQ(Status(Application::kWord, 2003), c.status);
    }
    // The loop ended with the mark off and the key present; this sets up the second case again, 5,
    // for the summaries.
    WriteProfileInt(kInstalledSection, "Word2003", 1);
    RegDeleteTreeA(HKEY_CURRENT_USER, hostKey.c_str());
    InstallationData data;
    data.Load();
    EXPECT_EQ(OfficeDetection(data).GetApplicationStatus(Application::kWord), 5u);
    // The summary does not show the profile mark alone: a status of 5 gives 1, and only with the
    // host key, at 7, does it become 3.
    EXPECT_EQ(OfficeDetection(data).GetOfficeSummary(), 1u);
    WriteDword(HKEY_CURRENT_USER, hostKey, "LoadBehavior", 3);
    EXPECT_EQ(OfficeDetection(data).GetOfficeSummary(), 3u);
}

TEST_F(OfficeDetectionTest, EmptyOrMissingInstallationDataInstallsNothing) {
    FakeOffice(temp_ / "lo74", "7.4.7.2");
    Discover();
    // An empty library entry switches off its own column even though the host is there; the Word
    // column, checked next, is untouched.
    WriteString(HKEY_LOCAL_MACHINE, kFileInformationKey, "Excel2003", "");
    EXPECT_EQ(Status(Application::kExcel, 2003), 0u);
    EXPECT_EQ(Status(Application::kWord, 2003), kHostInstalled);
    // A ProgID of 80 characters does not fit its buffer and reads as empty.
    WriteString(HKEY_LOCAL_MACHINE, kProgIDInformationKey, "Word2003ProgID", std::string(80, 'W'));
    EXPECT_EQ(Status(Application::kWord, 2003), 0u);
    // The PowerPoint ProgID is still stored, so this shows that a ProgID without a library entry
    // is not enough.
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kFileInformationKey);
    EXPECT_EQ(Status(Application::kPowerPoint, 2003), 0u);
}

TEST_F(OfficeDetectionTest, ServerValuesAreCutAtTheirSwitches) {
    // The folder name has a space in it, so cutting the server value at the first space would
    // break the path; the cut has to be found at the switch.
    const auto program = temp_ / "office dir" / "soffice";
    mv::testing::WriteFile(program, "");
    // Spaces before a switch or at the end are dropped with it. A value in quotes is not found and
    // gives an empty path, as does an empty value.
    struct Case {
        std::string server;
        const char* serverKind;
        bool present;
        std::string path;
    } cases[] = {
        {program.string() + " --invisible", "LocalServer32", true, program.string()},
        {program.string() + "   /automation", "LocalServer32", true, program.string()},
        {program.string() + "  ", "LocalServer32", true, program.string()},
        {"\"" + program.string() + "\"", "LocalServer32", false, ""},
        {program.string(), "InprocServer32", true, program.string()},
        {"", "LocalServer32", false, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server);
        // A new ProgID for each case keeps one case's server from being read by the next. The
        // first becomes Case.App.1, which the last check of this test uses again.
        const std::string progID = "Case.App." + std::to_string(++n);
        RegisterClass(progID, HostClassId(progID), c.server, c.serverKind);
        std::string path;
        EXPECT_EQ(FindProgIDServer(progID, path), c.present);
        EXPECT_EQ(path, c.path);
    }
    // An empty LocalServer32 hides the InprocServer32 behind it.
    RegisterClass("Both.App", "{B}", "", "LocalServer32");
    // Same class id as the line above, so the class now has both kinds of server, and only this
    // one names an existing file.
    RegisterClass("Both.App", "{B}", program.string(), "InprocServer32");
    EXPECT_FALSE(IsProgIDServerPresent("Both.App"));
    EXPECT_FALSE(IsProgIDServerPresent(""));
    // The same lookup through a UTF-16 ProgID; Case.App.1 is the present server with the
    // --invisible switch.
    EXPECT_TRUE(IsProgIDServerPresent(u"Case.App.1"));
}

// This machine's hosts in their columns.
TEST(RealOfficeDetectionTest, InstalledHostsAreDetected) {
    // Stored before the data are loaded below. The add-in folder plays no part in the result,
    // since the checks mask out everything but the host bit.
    WriteInstallationData("/nonexistent/addins");
    const auto hosts = HostDiscovery(HostPlaces::System()).Run();
    InstallationData data;
    data.Load();
    OfficeDetection detection(data);
    // Looks for the full ProgID, band included, so an office of another band makes the expected
    // bit 0 rather than failing the test.
    auto has = [&](const std::string& progID) {
        for (const auto& host : hosts) {
            if (host.progID == progID) return true;
        }
        return false;
    };
    EXPECT_EQ(detection.GetVersionStatus(Application::kWord, 2003) & kHostInstalled, has("LibreOffice.Writer.7") ? 1u : 0u);
    EXPECT_EQ(detection.GetVersionStatus(Application::kExcel, 2003) & kHostInstalled, has("LibreOffice.Calc.7") ? 1u : 0u);
    EXPECT_EQ(detection.GetVersionStatus(Application::kPowerPoint, 2003) & kHostInstalled,
              has("LibreOffice.Impress.7") ? 1u : 0u);
    EXPECT_EQ(detection.GetVersionStatus(Application::kOutlook, 2003) & kHostInstalled,
              has("Thunderbird.Mail.128") ? 1u : 0u);
    // Chromium is not checked through a column here, so what discovery found is compared with the
    // program on disk.
    EXPECT_EQ(has("Chromium.Browser.100"), fs::exists("/usr/lib/chromium/chromium"));
}

}  // namespace
}  // namespace mv::addinsetup
