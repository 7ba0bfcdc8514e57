// The add-in page's Writer box with the real add-in file and this machine's
// LibreOffice, on a fresh office profile of the test's own: ticking adds the
// package to the profile and the box stays ticked; ticked while an office
// runs, the row's message is shown and the mark goes back at the next poll.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QTest>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "addinsetup/addin_setup_doc.h"
#include "addinsetup/app_profile.h"
#include "addinsetup/office_detection.h"
#include "addinsetup/tests/addinsetup_test_support.h"
#include "addinsetup/window/addin_setup_view.h"
#include "addinsetup/window/document_commands.h"
#include "addinsetup/window/main_frame.h"
#include "clientbase/qt/tests/qt_test_support.h"
#include "examples/applet/tests/applet_test_support.h"
#include "platform/hosts/office/office_profile.h"
#include "platform/hosts/office/office_supervisor.h"
#include "platform/hosts/office/tests/office_start_limit.h"
#include "testsupport/built_programs.h"
#include "testsupport/temp_dir.h"

namespace mv::addinsetup {
namespace {

using namespace mv::addinsetup::testing;
namespace fs = std::filesystem;

constexpr char kHostKey[] = "Software\\Microsoft\\Office\\Word\\Addins\\PiloWord.PiloTXWordDesigner";
constexpr char kPackage[] = "mv.officeaddins.PiloOfficeAddins";

void Click(QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2)); }

class RealOfficeWindowTest : public client::testing::QtTest {
protected:
    void SetUp() override {
        QtTest::SetUp();
        if (::access("/usr/lib/libreoffice/program/soffice", X_OK) != 0) GTEST_SKIP() << "no LibreOffice here";
        setenv("MV_OFFICE_PROFILE", (temp_ / "profile").c_str(), 1);
        unsetenv("DISPLAY");
        WriteInstallationData(fs::path(mv::testing::BuiltFile("libPiloWord.so")).parent_path().string());
    }
    void TearDown() override {
        frame_.reset();
        commands_.reset();
        doc_.reset();
        QtTest::TearDown();
    }

    // The window on the add-in page; the running check's lists are the
    // machine's when `system`, else the test's (nothing runs).
    void Open(bool system) {
        CPiloAddinSetupDoc::Setup setup;
        setup.places = HostPlaces{};
        setup.places.officeRoots = {"/usr/lib/libreoffice"};
        if (!system) setup.running = &sources_;
        doc_ = std::make_unique<CPiloAddinSetupDoc>(std::move(setup));
        doc_->SetTabStatus(1);
        commands_ = std::make_unique<DocumentCommands>(*doc_);
        frame_ = std::make_unique<CMainFrame>(*commands_, 1);
        frame_->View()->OnInitialUpdate();
    }
    bool PackageInProfile() { return office::ExtensionInProfile(temp_ / "profile", kPackage); }

    mv::testing::TempDir temp_;
    ListedSources sources_;
    mv::applet::testing::RecordingReporter reporter_;
    std::unique_ptr<CPiloAddinSetupDoc> doc_;
    std::unique_ptr<DocumentCommands> commands_;
    std::unique_ptr<CMainFrame> frame_;
};

TEST_F(RealOfficeWindowTest, TickingWriterRegistersTheAddinAndTheBoxStaysTicked) {
    Open(false);
    QCheckBox* writer = frame_->View()->Check(1061);
    ASSERT_TRUE(writer->isEnabled());
    Click(writer);
    EXPECT_TRUE(reporter_.messages.empty()) << reporter_.messages[0].text;
    EXPECT_TRUE(PackageInProfile());
    EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, kHostKey, "LoadBehavior"), 3u);
    for (int tick = 0; tick < 2; ++tick) {
        frame_->View()->PollAddinPage();
        EXPECT_TRUE(writer->isChecked());
        EXPECT_TRUE(frame_->Action(32825)->isChecked());
    }
    // Taken out again, as remove-all does it, so the profile is left as found.
    doc_->RemoveVersionAddin(Application::kWord, 2003, 1, 0);
    EXPECT_FALSE(PackageInProfile());
}

TEST_F(RealOfficeWindowTest, TickingWhileTheOfficeRunsShowsTheRowsMessageAndTheMarkGoesBack) {
    // Only an office on the user's own profile holds the row.
    office::OfficeSupervisor office(temp_ / "profile");
    office.Start();
    const auto link = office.Connect(office::kOfficeStartLimit);
    Open(true);
    QCheckBox* writer = frame_->View()->Check(1061);
    Click(writer);
    ASSERT_EQ(reporter_.messages.size(), 1u);
    EXPECT_EQ(reporter_.messages[0].text, LoadAddinString(20056));
    for (int tick = 0; tick < 2; ++tick) frame_->View()->PollAddinPage();
    EXPECT_FALSE(writer->isChecked());
    EXPECT_FALSE(frame_->Action(32825)->isChecked());
    office.Stop();
    EXPECT_FALSE(PackageInProfile());
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kHostKey));
}

}  // namespace
}  // namespace mv::addinsetup
