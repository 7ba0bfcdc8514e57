// The mail row with the real mail add-in library over a made-up mail program
// and a fresh profile: ticking installs the extension and consents through the
// host key; unticking takes the consent away (the extension, still in the
// profile, then makes no entries); removing everything takes the extension out.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "addinsetup/addin_setup_doc.h"
#include "addinsetup/app_profile.h"
#include "addinsetup/host_discovery.h"
#include "addinsetup/office_detection.h"
#include "addinsetup/tests/addinsetup_test_support.h"
#include "examples/applet/applet_reporter.h"
#include "testsupport/built_programs.h"

namespace mv::addinsetup {
namespace {

using namespace mv::addinsetup::testing;
using mv::applet::testing::RecordingReporter;
namespace fs = std::filesystem;

constexpr char kHostKey[] = "Software\\Microsoft\\Office\\Outlook\\Addins\\PiloTXOL2000AddIn.OutlookAddInDesigner";

class MailRowTest : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = temp_ / "home";
        fs::create_directories(temp_ / "profile/extensions");
        mv::testing::WriteFile(home_ / ".thunderbird/profiles.ini",
                               "[Profile0]\nName=test\nIsRelative=0\nPath=" + (temp_ / "profile").string() + "\n");
        setenv("HOME", home_.c_str(), 1);
        FakeThunderbird(temp_ / "tb", "128.5.0");
        // The add-in folder is the build's, where the mail add-in's library lies.
        WriteInstallationData(fs::path(mv::testing::BuiltFile("libPiloOutlook2000.so")).parent_path().string());
    }

    std::unique_ptr<CPiloAddinSetupDoc> MakeDoc() {
        CPiloAddinSetupDoc::Setup setup;
        setup.places = HostPlaces{};
        setup.places.thunderbirdRoots = {(temp_ / "tb").string()};
        setup.running = &sources_;
        return std::make_unique<CPiloAddinSetupDoc>(std::move(setup));
    }

    bool ExtensionInProfile() const {
        return fs::exists(temp_ / "profile/extensions/tenzo-mail-addin@tenzo.example");
    }

    mv::testing::TempDir temp_;
    fs::path home_;
    ListedSources sources_;
    RecordingReporter reporter_;
};

// Before the mail program's first start there is no profile to put the
// add-in in: the user is told to start it once, not shown a system error;
// after the install the user is told to accept the mail program's prompt.
TEST_F(MailRowTest, TheUserIsToldWhatToDoBeforeAndAfter) {
    fs::remove_all(home_ / ".thunderbird");
    auto doc = MakeDoc();
    EXPECT_EQ(doc->InstallVersionAddin(Application::kOutlook, 2003), 0);
    ASSERT_EQ(reporter_.messages.size(), 1u);
    EXPECT_EQ(reporter_.messages[0].text, LoadAddinString(20070));
    EXPECT_NE(reporter_.messages[0].text.find("Thunderbird を一度起動"), std::string::npos);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kHostKey));
    EXPECT_FALSE(ExtensionInProfile());

    mv::testing::WriteFile(home_ / ".thunderbird/profiles.ini",
                           "[Profile0]\nName=test\nIsRelative=0\nPath=" + (temp_ / "profile").string() + "\n");
    reporter_.messages.clear();
    EXPECT_EQ(doc->InstallVersionAddin(Application::kOutlook, 2003), 1);
    EXPECT_TRUE(ExtensionInProfile());
    ASSERT_EQ(reporter_.messages.size(), 1u);
    EXPECT_EQ(reporter_.messages[0].text, LoadAddinString(20071));
    EXPECT_NE(reporter_.messages[0].text.find("有効にする"), std::string::npos);
}

TEST_F(MailRowTest, TickingUntickingAndRemovingAll) {
    auto doc = MakeDoc();
    ASSERT_EQ(doc->detection().GetVersionStatus(Application::kOutlook, 2003), kHostInstalled);

    ASSERT_EQ(doc->InstallOutlookAddins(), 1);
    EXPECT_EQ(doc->detection().GetVersionStatus(Application::kOutlook, 2003), 7u);
    EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, kHostKey, "LoadBehavior"), 3u);
    EXPECT_TRUE(ExtensionInProfile());

    // Unticking (the removal box's call): the consent goes, the files stay.
    EXPECT_EQ(doc->RemoveVersionAddin(Application::kOutlook, 2003, 0, 1), 1);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kHostKey));
    EXPECT_EQ(GetProfileInt(kInstalledSection, "Outlook2003", 0), 0);
    EXPECT_EQ(doc->detection().GetVersionStatus(Application::kOutlook, 2003) & kAddinInstalled, 0u);
    EXPECT_TRUE(ExtensionInProfile());

    // Ticked again, then everything removed with unregistration.
    ASSERT_EQ(doc->InstallOutlookAddins(), 1);
    EXPECT_EQ(doc->RemoveAll(0, 1, 1), 1);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kHostKey));
    EXPECT_FALSE(ExtensionInProfile());
    EXPECT_FALSE(fs::exists(home_ / ".mozilla/native-messaging-hosts/tenzo_mail_addin.json"));
    EXPECT_EQ(doc->detection().GetVersionStatus(Application::kOutlook, 2003), kHostInstalled);
}

}  // namespace
}  // namespace mv::addinsetup
