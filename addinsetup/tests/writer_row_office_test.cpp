// The office rows with the real add-in files against the LibreOffice of this
// machine, on a fresh profile of the test's own: ticking adds the package to
// the profile and writes the load values, and an office started then shows
// our toolbar where the row says; the removal object takes the toolbar out of
// the office's configuration; the removal with unregistration takes the
// package out again; while a real office runs on the machine, nothing is
// touched (an office on another profile touches nothing).

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "addinsetup/addin_setup_doc.h"
#include "addinsetup/app_profile.h"
#include "addinsetup/host_discovery.h"
#include "addinsetup/office_detection.h"
#include "addinsetup/tests/addinsetup_test_support.h"
#include "examples/applet/tests/applet_test_support.h"
#include "officeaddins/common/command_table.h"
#include "platform/hosts/office/office_profile.h"
#include "platform/hosts/office/office_supervisor.h"
#include "platform/hosts/office/tests/office_start_limit.h"
#include "testsupport/built_programs.h"

namespace mv::addinsetup {
namespace {

using namespace mv::addinsetup::testing;
namespace fs = std::filesystem;

constexpr char kHostKey[] = "Software\\Microsoft\\Office\\Word\\Addins\\PiloWord.PiloTXWordDesigner";
constexpr char kPackage[] = "mv.officeaddins.PiloOfficeAddins";

bool HasOurToolbar(office::CommandBars& bars) {
    for (const std::u16string& name : bars.Names())
        if (bars.Caption(name) == officeaddins::kToolbarName) return true;
    return false;
}

// Whether Writer and Calc show our toolbar in an office started on the profile now.
struct ToolbarsSeen {
    bool writer = false;
    bool calc = false;
};
ToolbarsSeen ToolbarsInAnOfficeOn(const fs::path& profile) {
    office::OfficeSupervisor office(profile);
    office.Start();
    ToolbarsSeen seen;
    {
        const auto link = office.Connect(office::kOfficeStartLimit);
        seen.writer = HasOurToolbar(*link->application().CommandBarsOf(office::DocumentKind::Text));
        seen.calc = HasOurToolbar(*link->application().CommandBarsOf(office::DocumentKind::Spreadsheet));
    }
    office.Stop();
    return seen;
}

class WriterRowOfficeTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (::access("/usr/lib/libreoffice/program/soffice", X_OK) != 0) GTEST_SKIP() << "no LibreOffice here";
        setenv("MV_OFFICE_PROFILE", Profile().c_str(), 1);
        unsetenv("DISPLAY");
        WriteInstallationData(fs::path(mv::testing::BuiltFile("libPiloWord.so")).parent_path().string());
    }

    fs::path Profile() const { return temp_ / "profile"; }

    // The document over the machine's own LibreOffice; the running check's
    // lists are the test's unless `system` asks for the machine's.
    std::unique_ptr<CPiloAddinSetupDoc> MakeDoc(bool system) {
        CPiloAddinSetupDoc::Setup setup;
        setup.places = HostPlaces{};
        setup.places.officeRoots = {"/usr/lib/libreoffice"};
        setup.removalObjectFile = mv::testing::BuiltFile("libOfficeAddinRemover.so");
        if (!system) setup.running = &sources_;
        return std::make_unique<CPiloAddinSetupDoc>(std::move(setup));
    }

    mv::testing::TempDir temp_;
    ListedSources sources_;
    mv::applet::testing::RecordingReporter reporter_;
};

// Each office row's 2003 column with its own add-in file; the package is
// added with the first designer and leaves with the last.
TEST_F(WriterRowOfficeTest, TickingAddsThePackageAndRemovingTakesItOut) {
    const struct {
        Application application;
        const char* row;
        const char* hostKey;
    } rows[] = {
        {Application::kWord, "Word2003", kHostKey},
        {Application::kExcel, "Excel2003", "Software\\Microsoft\\Office\\Excel\\Addins\\PiloExcel.PiloTXExcelDesigner"},
        {Application::kPowerPoint, "PowerPoint2003",
         "Software\\Microsoft\\Office\\PowerPoint\\Addins\\PiloPowerPoint2000.PiloTXPPTDesigner"},
    };
    auto doc = MakeDoc(false);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.row);
        if (!fs::exists(fs::path(mv::testing::BuiltFile("libPiloWord.so")).parent_path() /
                        doc->installation().File(row.row))) {
            continue;  // that add-in file is not built here
        }
        ASSERT_EQ(doc->detection().GetVersionStatus(row.application, 2003) & kHostInstalled, kHostInstalled);
        ASSERT_EQ(doc->InstallVersionAddin(row.application, 2003), 1);
        EXPECT_TRUE(reporter_.messages.empty()) << reporter_.messages[0].text;
        EXPECT_TRUE(office::ExtensionInProfile(Profile(), kPackage));
        EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, row.hostKey, "LoadBehavior"), 3u);
        EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, row.hostKey, "CommandLineSafe"), 0u);
        EXPECT_EQ(GetProfileInt(kInstalledSection, row.row, 0), 1);
        EXPECT_EQ(doc->detection().GetVersionStatus(row.application, 2003), 7u);

        // As remove-all does it: unregistered, without the removal object.
        EXPECT_EQ(doc->RemoveVersionAddin(row.application, 2003, 1, 0), 1);
        EXPECT_FALSE(office::ExtensionInProfile(Profile(), kPackage));
        EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, row.hostKey));
        EXPECT_EQ(GetProfileInt(kInstalledSection, row.row, 1), 0);
        EXPECT_EQ(doc->detection().GetVersionStatus(row.application, 2003), kHostInstalled);
    }
}

// Writer's row ticked: an office started afterwards shows our toolbar in
// Writer and none in Calc. An office that ends without disconnecting (ended
// by a signal, as by a crash) leaves the toolbar in Writer's configuration;
// the removal box's step has the real removal object take it out there,
// then deletes the host key and keeps the package.
TEST_F(WriterRowOfficeTest, TheRemovalObjectTakesTheToolbarOutOfWriter) {
    auto doc = MakeDoc(false);
    ASSERT_NE(doc->remover(), nullptr);
    ASSERT_EQ(doc->InstallVersionAddin(Application::kWord, 2003), 1);
    const fs::path toolbarFile =
        Profile() / "user/config/soffice.cfg/modules/swriter/toolbar/custom_toolbar_tenzo_rurizu.xml";
    try {
        const ToolbarsSeen seen = ToolbarsInAnOfficeOn(Profile());
        EXPECT_TRUE(seen.writer);
        EXPECT_FALSE(seen.calc);
    } catch (const std::exception& error) {
        FAIL() << error.what();
    }
    ASSERT_TRUE(fs::exists(toolbarFile));

    EXPECT_EQ(doc->RemoveAddinOfKind(17), 1);
    EXPECT_TRUE(reporter_.messages.empty()) << reporter_.messages[0].text;
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kHostKey));
    EXPECT_EQ(GetProfileInt(kInstalledSection, "Word2003", 1), 0);
    EXPECT_TRUE(office::ExtensionInProfile(Profile(), kPackage));
    try {
        EXPECT_FALSE(ToolbarsInAnOfficeOn(Profile()).writer);
    } catch (const std::exception& error) {
        FAIL() << error.what();
    }
}

// An office on the user's profile blocks the row; one on another profile
// (a test's, another user's installation) does not.
TEST_F(WriterRowOfficeTest, AnOfficeOnTheUsersProfileIsLeftAloneWithTheRowsMessage) {
    office::OfficeSupervisor office(temp_ / "running");
    office.Start();
    // Connected: past the fresh profile's first exit, the office stays up.
    const auto link = office.Connect(office::kOfficeStartLimit);
    {
        setenv("MV_OFFICE_PROFILE", (temp_ / "running").c_str(), 1);
        auto doc = MakeDoc(true);
        doc->SetInteractive(1);
        EXPECT_EQ(doc->InstallWordAddins(), 1);
        ASSERT_EQ(reporter_.messages.size(), 1u);
        EXPECT_EQ(reporter_.messages[0].text, LoadAddinString(20056));
        EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kHostKey));
        EXPECT_EQ(GetProfileInt(kInstalledSection, "Word2003", 0), 0);
    }
    reporter_.messages.clear();
    setenv("MV_OFFICE_PROFILE", Profile().c_str(), 1);
    auto doc = MakeDoc(true);
    doc->SetInteractive(1);
    EXPECT_EQ(doc->InstallWordAddins(), 1);
    EXPECT_TRUE(reporter_.messages.empty()) << reporter_.messages[0].text;
    EXPECT_EQ(GetProfileInt(kInstalledSection, "Word2003", 0), 1);
    office.Stop();
    EXPECT_TRUE(office::ExtensionInProfile(Profile(), kPackage));
}

}  // namespace
}  // namespace mv::addinsetup
