// The settings page's commands with recording dialogs: the browser's
// context-menu entries, the operation panel's start, the configuration
// components and the browser extras' state.

#include <gtest/gtest.h>

#include <string>

#include "addinsetup/addin_setup_doc.h"
#include "addinsetup/app_profile.h"
#include "addinsetup/component_list.h"
#include "addinsetup/ie_menu_ext_list.h"
#include "addinsetup/tests/addin_test_dialogs.h"
#include "addinsetup/tests/addinsetup_test_support.h"
#include "examples/applet/applet_reporter.h"

namespace mv::addinsetup {
namespace {

using namespace mv::addinsetup::testing;
using mv::applet::testing::RecordingReporter;

// Drives the document's settings commands against registry keys the test writes itself, and checks
// both what a command leaves there and what the user would be shown. SetUp offers menu entries,
// MakeDoc then builds a document whose dialogs, component launcher and view of running programs
// belong to the fixture, and a test sets the dialogs' answers before it calls a command. The
// document works through pointers to fixture members, so a change made to them between two calls
// acts on the same document. It must also be destroyed before them, as a test's local variable is.
class SettingsCommandsTest : public ::testing::Test {
protected:
    // Three entries come from two classes, and just the two of Bar.App are marked as default. The
    // 2 keys expected in ContextMenuEntries rest on this.
    void SetUp() override {
        Offer("Bar.App", 0, "翻訳（横）バーで翻訳", 50, 1);
        Offer("Bar.App", 1, "翻訳（縦）バーで翻訳", 60, 1);
        Offer("Browser.App", 0, "例文ブラウザ", 110, 0);
    }
    void Offer(const std::string& progID, int n, const std::string& text, int order, int isDefault) {
        if (n == 0) {
            const auto server = temp_ / (progID + ".bin");
            mv::testing::WriteFile(server, "x");
            RegisterClass(progID, HostClassId(progID), server.string());
        }
        const std::string key = std::string(kComponentRoot) + "\\" + progID + "\\MenuExt" + std::to_string(n);
        WriteString(HKEY_LOCAL_MACHINE, key, "Text", text);
        WriteString(HKEY_LOCAL_MACHINE, key, "Script", "res://x/" + std::to_string(order));
        WriteDword(HKEY_LOCAL_MACHINE, key, "Order", static_cast<DWORD>(order));
        WriteDword(HKEY_LOCAL_MACHINE, key, "Default", static_cast<DWORD>(isDefault));
    }
    std::unique_ptr<CPiloAddinSetupDoc> MakeDoc(HostPlaces places = {}) {
        CPiloAddinSetupDoc::Setup setup;
        setup.places = std::move(places);
        setup.running = &sources_;
        auto doc = std::make_unique<CPiloAddinSetupDoc>(std::move(setup));
        doc->SetDialogs(&dialogs_);
        // Notes the ProgID and reports success, so no component is really started.
        doc->SetComponentLauncher([this](const std::string& progID) {
            launched_.push_back(progID);
            return true;
        });
        return doc;
    }

    mv::testing::TempDir temp_;
    ListedSources sources_;
    RecordingDialogs dialogs_;
    RecordingReporter reporter_;
    std::vector<std::string> launched_;
};

TEST_F(SettingsCommandsTest, ContextMenuEntries) {
    auto doc = MakeDoc();
    {
        SCOPED_TRACE("cancelled: nothing written");
        // The result is 1 here as it is after OK, so it does not tell that the dialog was
        // cancelled; the keys and the status do.
        EXPECT_EQ(doc->EditIEContextMenu(), 1);
        EXPECT_TRUE(BrowserKeys().empty());
        EXPECT_EQ(doc->GetFirstIEContextMenuStatus(), 0);
    }
    {
        SCOPED_TRACE("first use offers the defaults; OK writes them and sets the status");
        dialogs_.contextMenuAnswer = kDialogOk;
        EXPECT_EQ(doc->EditIEContextMenu(), 1);
        EXPECT_EQ(BrowserKeys().size(), 2u);
        EXPECT_EQ(doc->GetFirstIEContextMenuStatus(), 1);
        EXPECT_EQ(doc->GetBrowserExtrasState() & 2u, 2u);
    }
    {
        SCOPED_TRACE("Chromium running: its message, nothing changed");
        sources_.titles = {"New Tab - Chromium"};
        sources_.images = {"/usr/lib/chromium/chromium"};
        dialogs_.opened.clear();
        EXPECT_EQ(doc->EditIEContextMenu(), 1);
        EXPECT_TRUE(dialogs_.opened.empty());
        // The reporter is not cleared in this test, so a count of 1 also shows that the earlier
        // calls reported nothing.
        ASSERT_EQ(reporter_.messages.size(), 1u);
        EXPECT_EQ(reporter_.messages[0].text, LoadAddinString(20018));
        EXPECT_EQ(BrowserKeys().size(), 2u);
        SCOPED_TRACE("nor are they removed while it runs");
        doc->RemoveIEContextMenu();
        EXPECT_EQ(BrowserKeys().size(), 2u);
        // Emptying the titles is enough to end the running state, although the image path stays in
        // the list.
        sources_.titles.clear();
        doc->RemoveIEContextMenu();
        EXPECT_TRUE(BrowserKeys().empty());
    }
}

TEST_F(SettingsCommandsTest, PanelStartRoundTrip) {
    auto doc = MakeDoc();
    EXPECT_FALSE(CPiloAddinSetupDoc::GetPanelStartFlag());
    dialogs_.panelAnswer = kDialogOk;
    dialogs_.panelFlag = true;
    doc->EditPanelStartSetting();
    EXPECT_TRUE(CPiloAddinSetupDoc::GetPanelStartFlag());
    dialogs_.panelAnswer = kDialogCancel;
    dialogs_.panelFlag = false;
    doc->EditPanelStartSetting();
    EXPECT_TRUE(CPiloAddinSetupDoc::GetPanelStartFlag());
    // Each record holds the flag its dialog was opened with: off at first, then on because the
    // first OK had stored it.
    EXPECT_EQ(dialogs_.opened, (std::vector<std::string>{"151 off", "151 on"}));
}

TEST_F(SettingsCommandsTest, ComponentsAreBroughtUpByProgID) {
    auto doc = MakeDoc();
    doc->ShowWebConfiguration();
    doc->ShowMailConfiguration();
    doc->ShowPreferencesEditor();
    // This command does not use the launcher: it returns 1 without an agent and leaves no entry in
    // launched_.
    EXPECT_EQ(doc->ShowSpeechSettings(), 1);
    EXPECT_EQ(launched_, (std::vector<std::string>{"PiloTQWebConfigure.Application", "PiloTQMailConfigure.Application",
                                                   "PiloTXPrefsEditor.Application"}));
    EXPECT_EQ(doc->IsSpeechAgentPresent(), 0);
}

TEST_F(SettingsCommandsTest, BrowserExtrasNeedTheBarAndARecentChromium) {
    for (auto [version, bar, expected] : {std::tuple{"156.0.1.2", true, 1u}, std::tuple{"110.0.1.2", true, 0u},
                                          std::tuple{"156.0.1.2", false, 0u}}) {
        SCOPED_TRACE(version);
        SCOPED_TRACE(bar);
        const auto root = temp_ / ("chromium" + std::string(version));
        FakeChromium(root, version);
        if (bar) {
            mv::testing::WriteFile(temp_ / "bar.bin", "x");
            RegisterClass("TenzoIEAddin.PiloIEToolbar", "{BA4}", (temp_ / "bar.bin").string());
        } else {
            // The class registered by the earlier rounds is still in the registry, so the round
            // without the bar has to take it out.
            RegDeleteKeyA(HKEY_CLASSES_ROOT, "TenzoIEAddin.PiloIEToolbar\\CLSID");
        }
        HostPlaces places;
        places.chromiumRoots = {root.string()};
        auto doc = MakeDoc(places);
        EXPECT_EQ(doc->GetBrowserExtrasState() & 1u, expected);
    }
}

}  // namespace
}  // namespace mv::addinsetup
