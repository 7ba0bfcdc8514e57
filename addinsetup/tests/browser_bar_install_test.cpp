// The browser bar through the add-in manager: its real host program writes
// the bar into a scratch user's Chromium folder and takes it out again;
// install-all and remove-all include it; a running Chromium, a missing one
// and a host that fails leave nothing behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "addinsetup/addin_setup_doc.h"
#include "addinsetup/host_discovery.h"
#include "addinsetup/tests/addinsetup_test_support.h"
#include "browserbar/host/chromium_registration.h"
#include "browserbar/host/extension_origin.h"
#include "examples/applet/applet_reporter.h"
#include "testsupport/built_programs.h"

namespace mv::addinsetup {
namespace {

using namespace mv::addinsetup::testing;
using mv::applet::testing::RecordingReporter;
namespace fs = std::filesystem;

// Drives CPiloAddinSetupDoc against a made-up Chromium and compares the files that appear in a
// scratch configuration folder. MakeDoc ties the parts together: the Chromium root in the
// temporary folder, the list of running programs the test controls, and the host program that does
// the writing. Results are judged by the return value, by Written() and by the messages caught by
// the reporter. Tests that need a failing host pass another program to MakeDoc.
class BrowserBarInstallTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("CHROME_CONFIG_HOME", (temp_ / "config").c_str(), 1); }
    void TearDown() override { unsetenv("CHROME_CONFIG_HOME"); }

    std::unique_ptr<CPiloAddinSetupDoc> MakeDoc(const std::string& host = mv::testing::BuiltFile("PiloBrowserBarHost")) {
        CPiloAddinSetupDoc::Setup setup;
        setup.places = HostPlaces{};
        setup.places.chromiumRoots = {(temp_ / "chromium").string()};
        // The document gets a pointer to the fixture's sources, so a test can change what is
        // running after the document is made, and the document must not outlive the fixture.
        setup.running = &sources_;
        setup.browserBarHost = host;
        return std::make_unique<CPiloAddinSetupDoc>(std::move(setup));
    }

    // Everything written under the scratch home's configuration.
    std::vector<std::string> Written() {
        std::vector<std::string> files;
        // Before the first installation the folder does not exist, and the iterator would throw on
        // it; no folder counts as nothing written.
        if (!fs::exists(temp_ / "config")) return files;
        for (const auto& entry : fs::recursive_directory_iterator(temp_ / "config")) {
            if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), temp_ / "config").string());
        }
        // Directory iteration has no fixed order, so the list is sorted to match kBarFiles, which
        // is kept in sorted order.
        std::sort(files.begin(), files.end());
        return files;
    }

    const std::vector<std::string> kBarFiles{"chromium/External Extensions/" +
                                                 std::string(mv::browserbar::host::kExtensionId) + ".json",
                                             "chromium/NativeMessagingHosts/pilo.browser_bar.json"};
    mv::testing::TempDir temp_;
    ListedSources sources_;
    RecordingReporter reporter_;
};

TEST_F(BrowserBarInstallTest, InstallingAndRemovingTouchOnlyTheUsersChromiumFolder) {
    FakeChromium(temp_ / "chromium", "156.0.8078.149");
    auto doc = MakeDoc();
    // Only the lowest bit is tested; the other bits of the state are left open here.
    EXPECT_EQ(doc->GetBrowserExtrasState() & 1, 1u);
    EXPECT_EQ(doc->IsBrowserBarInstalled(), 0);
    EXPECT_EQ(doc->InstallBrowserBar(), 1);
    EXPECT_EQ(Written(), kBarFiles);
    EXPECT_EQ(doc->IsBrowserBarInstalled(), 1);
    // Installed already: nothing more.
    EXPECT_EQ(doc->InstallBrowserBar(), 1);
    // There is no separate call for the bar: removing the context menu takes the bar's two files
    // out as well.
    EXPECT_EQ(doc->RemoveIEContextMenu(), 1);
    EXPECT_TRUE(Written().empty());
    EXPECT_EQ(doc->IsBrowserBarInstalled(), 0);
    EXPECT_TRUE(reporter_.messages.empty());
}

// In all three cases the call returns 1, as skipping is no failure. Only the running Chromium
// gives a message, because closing it is something the user can do.
TEST_F(BrowserBarInstallTest, NothingIsWrittenForARunningOldOrMissingChromium) {
    struct Case {
        const char* name;
        const char* version;  // none: no Chromium
        bool runs;
        std::size_t messages;
    } cases[] = {{"running", "156.0.8078.149", true, 1}, {"too old", "100.0.1.1", false, 0}, {"missing", nullptr, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reporter_.messages.clear();
        // The cases share one temporary folder, so the Chromium of the case before must go;
        // otherwise "missing" would still find the old one.
        fs::remove_all(temp_ / "chromium");
        if (c.version) FakeChromium(temp_ / "chromium", c.version);
        sources_.titles = c.runs ? std::vector<std::string>{"New Tab - Chromium"} : std::vector<std::string>{};
        sources_.images = c.runs ? std::vector<std::string>{"/usr/lib/chromium/chromium"} : std::vector<std::string>{};
        auto doc = MakeDoc();
        EXPECT_EQ(doc->InstallBrowserBar(), 1);
        EXPECT_TRUE(Written().empty());
        ASSERT_EQ(reporter_.messages.size(), c.messages);
        if (c.messages) {
            EXPECT_EQ(reporter_.messages[0].text, LoadAddinString(20018));
        }
    }
}

TEST_F(BrowserBarInstallTest, AHostThatCannotRegisterIsReported) {
    FakeChromium(temp_ / "chromium", "156.0.8078.149");
    // Two ways to fail: /bin/false starts but ends with an error, while the missing file cannot be
    // started at all. Both must give 0 and one message.
    for (const std::string& host : {std::string("/bin/false"), (temp_ / "missing").string()}) {
        SCOPED_TRACE(host);
        reporter_.messages.clear();
        auto doc = MakeDoc(host);
        EXPECT_EQ(doc->InstallBrowserBar(), 0);
        ASSERT_EQ(reporter_.messages.size(), 1u);
        // Searching backwards from position 0 finds the text only at the very start, so this is a
        // prefix test; details may follow the fixed text.
        EXPECT_EQ(reporter_.messages[0].text.rfind(LoadAddinString(20008), 0), 0u);
        EXPECT_TRUE(Written().empty());
    }
}

TEST_F(BrowserBarInstallTest, InstallAllBringsTheBarAndRemoveAllTakesItOut) {
    FakeChromium(temp_ / "chromium", "156.0.8078.149");
    auto doc = MakeDoc();
    EXPECT_EQ(doc->InstallAll(), 1);
    EXPECT_EQ(Written(), kBarFiles);
    EXPECT_EQ(doc->RemoveAll(0, 1, 1), 1);
    EXPECT_TRUE(Written().empty());
    // A Chromium that runs is skipped, as every running host is; a host that fails fails the whole, silently.
    sources_.titles = {"New Tab - Chromium"};
    sources_.images = {"/usr/lib/chromium/chromium"};
    // Switches messages off, so that the empty message list at the end also covers the skipped and
    // the failed installation.
    doc->SetInteractive(0);
    EXPECT_EQ(doc->InstallAll(), 1);
    EXPECT_TRUE(Written().empty());
    // Chromium must no longer count as running here: it would be skipped, the host would never be
    // called, and the result would be 1 instead of 0.
    sources_.titles.clear();
    sources_.images.clear();
    auto failing = MakeDoc("/bin/false");
    failing->SetInteractive(0);
    EXPECT_EQ(failing->InstallAll(), 0);
    EXPECT_TRUE(reporter_.messages.empty());
}

// The context-menu entries belong to the bar: editing them brings the bar along.
TEST_F(BrowserBarInstallTest, EditingTheEntriesInstallsTheBarFirst) {
    FakeChromium(temp_ / "chromium", "156.0.8078.149");
    auto doc = MakeDoc();
    // Nothing is installed beforehand, so the two files found afterwards can only come from this
    // call.
    EXPECT_EQ(doc->EditIEContextMenu(), 1);
    EXPECT_EQ(Written(), kBarFiles);
}

}  // namespace
}  // namespace mv::addinsetup
