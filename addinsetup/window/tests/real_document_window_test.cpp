// The main window on the real document over a scripted registry with made-up
// host installations and a made-up add-in library: the add-in page offers
// the hosts found, its boxes register and remove the add-ins, the web box
// reaches the proxy's configuration component, and the information dialog
// opens through the window's dialogs.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>

#include "addinsetup/addin_setup_doc.h"
#include "addinsetup/app_profile.h"
#include "addinsetup/component_list.h"
#include "addinsetup/tests/addin_test_dialogs.h"
#include "addinsetup/tests/addinsetup_test_support.h"
#include "addinsetup/window/addin_dialogs.h"
#include "addinsetup/window/addin_setup_view.h"
#include "addinsetup/window/document_commands.h"
#include "addinsetup/window/main_frame.h"
#include "clientbase/qt/tests/qt_test_support.h"
#include "examples/applet/tests/applet_test_support.h"
#include "platform/win32/registry.h"
#include "testsupport/temp_dir.h"

namespace mv::addinsetup {
namespace {

using client::testing::QtTest;
using mv::applet::testing::RecordingReporter;
using namespace mv::addinsetup::testing;
namespace fs = std::filesystem;

// Clicks and commands enter through the view or the frame, pass through DocumentCommands to a real
// CPiloAddinSetupDoc, and come out as registry keys, component calls, dialogs or messages in
// reporter_. The page catches up when the document sends a hint or when a test calls PollAddinPage
// by hand. Made-up hosts and class registrations are put in place before Open, while dialogs,
// factories and launchers are handed to the document afterwards. The kWordAddinsKey entry is the
// sign that an add-in is registered.
constexpr char kWordAddin[] = "PiloWord.PiloTXWordDesigner";
constexpr char kWordAddinsKey[] = "Software\\Microsoft\\Office\\Word\\Addins";

// mouseClick aims at the widget's centre by default, which can lie past the label of a wide box.
// Six pixels from the left at half height lands on the indicator.
void Click(QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2)); }

// The answers of the web proxy's configuration component, recorded.
class RecordingConfigure final : public ProxyConfigure {
public:
    // The object is handed over to its caller, so the record lives in the test's vector, which
    // must outlast it.
    explicit RecordingConfigure(std::vector<int>& asked) : asked_(asked) {}
    // The call itself succeeds with S_OK; the refusal is carried by the result 2 and the message,
    // which the web box test expects to be shown.
    HRESULT PutRunning(int on, std::string& message, long& result) override {
        asked_.push_back(on);
        message = "the port is taken";
        result = 2;
        return S_OK;
    }
    HRESULT IsNetscapeSelected(long& result) override {
        result = 0;
        return S_OK;
    }

private:
    std::vector<int>& asked_;
};

class RealDocumentWindowTest : public QtTest {
protected:
    void SetUp() override {
        QtTest::SetUp();
        addins_ = temp_.path() / "addins";
        fs::create_directories(addins_);
        WriteInstallationData(addins_.string());
        // The scripted library takes its settings from the environment, which belongs to the whole
        // process, so each SetUp writes them anew and clears the failure switch a previous test
        // could have left.
        setenv("MV_SCRIPTED_ADDIN_KEY", (std::string(kWordAddinsKey) + "\\" + kWordAddin).c_str(), 1);
        setenv("MV_SCRIPTED_ADDIN_LOG", (temp_.path() / "calls").c_str(), 1);
        unsetenv("MV_SCRIPTED_ADDIN_FAIL");
        // copy_file throws if the target exists; the fresh temp_ of each test rules that out. The
        // class registered next points at this copy, so the copy comes first.
        fs::copy_file(MV_SCRIPTED_ADDIN, addins_ / "libPiloWord.so");
        RegisterClass(kWordAddin, HostClassId("addin word"), (addins_ / "libPiloWord.so").string(), "InprocServer32");
    }
    void TearDown() override {
        // The reverse of the order in Open: the frame was built on the commands and the commands
        // on the document, so each goes before what it refers to.
        frame_.reset();
        commands_.reset();
        doc_.reset();
        QtTest::TearDown();
    }

    // The roots name only folders under temp_, so a test decides which hosts are found by creating
    // "lo" or "tb" before calling this. The document gets a plain pointer to sources_, which is
    // declared earlier and so outlives it. Tab 0 holds the web box, tab 1 the add-in boxes.
    CMainFrame& Open(int tab) {
        CPiloAddinSetupDoc::Setup setup;
        setup.places = HostPlaces{};
        setup.places.officeRoots = {(temp_.path() / "lo").string()};
        setup.places.thunderbirdRoots = {(temp_.path() / "tb").string()};
        setup.running = &sources_;
        doc_ = std::make_unique<CPiloAddinSetupDoc>(std::move(setup));
        doc_->SetTabStatus(tab);
        commands_ = std::make_unique<DocumentCommands>(*doc_);
        frame_ = std::make_unique<CMainFrame>(*commands_, 1);
        frame_->View()->OnInitialUpdate();
        return *frame_;
    }
    CPiloAddinSetupView& View() { return *frame_->View(); }
    bool HostKey() { return KeyExists(HKEY_CURRENT_USER, std::string(kWordAddinsKey) + "\\" + kWordAddin); }

    mv::testing::TempDir temp_;
    fs::path addins_;
    ListedSources sources_;
    RecordingReporter reporter_;
    std::unique_ptr<CPiloAddinSetupDoc> doc_;
    std::unique_ptr<DocumentCommands> commands_;
    std::unique_ptr<CMainFrame> frame_;
};

TEST_F(RealDocumentWindowTest, AddinPageOffersTheHostsFoundOnTheMachine) {
    FakeOffice(temp_.path() / "lo", "7.4.7.2");
    FakeThunderbird(temp_.path() / "tb", "128.5.0esr");
    Open(1);
    // Writer, Calc, Thunderbird and Impress; the rows without a host here stay gray.
    const struct {
        // Box and command ids do not run in step: 1063 goes with 32827, but 1064 with 32830 and
        // 1065 with 32828. The pairs have to be spelled out.
        int check, command;
        bool offered;
    } rows[] = {{1061, 32825, true},  {1062, 32826, true},  {1063, 32827, true}, {1064, 32830, true},
                {1065, 32828, false}, {1066, 32829, false}, {1067, 32831, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.check);
        EXPECT_EQ(View().Check(row.check)->isEnabled(), row.offered);
        // A host being found only enables its row; with no add-in registered, even the offered
        // rows start unticked.
        EXPECT_FALSE(View().Check(row.check)->isChecked());
        EXPECT_EQ(frame_->Action(row.command)->isEnabled(), row.offered);
    }
    EXPECT_EQ(frame_->Action(32775)->text().isEmpty(), false);
}

TEST_F(RealDocumentWindowTest, WriterBoxRegistersAndRemovesTheAddin) {
    FakeOffice(temp_.path() / "lo", "7.4.7.2");
    Open(1);
    QCheckBox* writer = View().Check(1061);
    Click(writer);
    EXPECT_TRUE(HostKey());
    // Registration leaves two traces, the host's add-in key and this profile entry, and the test
    // wants both.
    EXPECT_EQ(GetProfileInt(kInstalledSection, "Word2003", 0), 1);
    // Polling by hand makes the page read the state now instead of waiting for a timer. The tick
    // must survive it, which shows that it rests on the registration and not merely on the click.
    View().PollAddinPage();
    EXPECT_TRUE(writer->isChecked());
    EXPECT_TRUE(frame_->Action(32825)->isChecked());
    EXPECT_TRUE(View().Polling());
    // Without the window's dialogs the removal box's step runs at once.
    Click(writer);
    EXPECT_FALSE(HostKey());
    View().PollAddinPage();
    EXPECT_FALSE(writer->isChecked());
    EXPECT_TRUE(reporter_.messages.empty());
}

TEST_F(RealDocumentWindowTest, WriterTickedWhileTheOfficeRunsShowsTheMessageAndTheMarkGoesBack) {
    FakeOffice(temp_.path() / "lo", "7.4.7.2");
    // Marks an office as running in the lists the document was given, so the click below meets a
    // running host.
    sources_.OfficeRuns();
    Open(1);
    QCheckBox* writer = View().Check(1061);
    Click(writer);
    EXPECT_FALSE(HostKey());
    // An assertion, because the next line indexes the first message.
    ASSERT_EQ(reporter_.messages.size(), 1u);
    EXPECT_EQ(reporter_.messages[0].text, LoadAddinString(20056));
    // The click has already flipped the box by itself. No add-in was registered, so the poll takes
    // the mark away again.
    View().PollAddinPage();
    EXPECT_FALSE(writer->isChecked());
}

TEST_F(RealDocumentWindowTest, WebBoxAsksTheConfigurationComponentAndShowsItsRefusal) {
    mv::testing::WriteFile(temp_.path() / "applet", "");
    // The component's class and its file are in place before Open, and the box is then expected to
    // be enabled.
    RegisterClass("PiloTQWebConfigure.Application", "{5A0B0C11-0000-4000-8000-00000000AB01}",
                  (temp_.path() / "applet").string());
    std::vector<int> asked;
    Open(0);
    // Set after Open but before the click, which is when the component is needed. Only the web
    // kind gets an object; any other kind gets null.
    doc_->SetProxyConfigureFactory([&asked](ProxyKind kind) -> std::unique_ptr<ProxyConfigure> {
        if (kind != ProxyKind::kWeb) return nullptr;
        return std::make_unique<RecordingConfigure>(asked);
    });
    // The same id 1061 is the Writer box on tab 1; on tab 0 it is the web box.
    QCheckBox* web = View().Check(1061);
    ASSERT_TRUE(web->isEnabled());
    ASSERT_FALSE(web->isChecked());
    Click(web);
    // Exactly one request, with 1 for switching on: the refusal leads neither to a retry nor to a
    // second call that switches off.
    EXPECT_EQ(asked, std::vector<int>{1});
    ASSERT_EQ(reporter_.messages.size(), 1u);
    EXPECT_EQ(reporter_.messages[0].text, "the port is taken");
    // The document's hint put the refused switch's state back on the page.
    EXPECT_FALSE(web->isChecked());
    EXPECT_TRUE(View().Polling());
}

TEST_F(RealDocumentWindowTest, SupportedApplicationsOpenInDialog152) {
    FakeOffice(temp_.path() / "lo", "7.4.7.2");
    Open(1);
    WindowDialogs dialogs(frame_.get());
    doc_->SetDialogs(&dialogs);
    // Registers the Writer add-in first, so that its row in the dialog can read as registered and
    // not just as detected.
    doc_->InstallWordAddins();
    std::vector<std::pair<QString, QString>> shown;
    // The dialog blocks OnControl in its own event loop, so nothing after that call could reach
    // it. A zero timer queued beforehand fires inside that loop, reads the rows and accepts the
    // dialog, which lets OnControl return.
    QTimer::singleShot(0, [&shown] {
        auto* dialog = dynamic_cast<CSupportedAppsDlg*>(QApplication::activeModalWidget());
        if (!dialog) return;
        for (int i = 0; i < dialog->List()->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = dialog->List()->topLevelItem(i);
            shown.emplace_back(item->text(0), item->text(1) + " " + item->text(2));
        }
        dialog->accept();
    });
    View().OnControl(1036);
    // The document holds a plain pointer to a local object, so it is taken back before the test
    // ends; TearDown destroys the document only later.
    doc_->SetDialogs(nullptr);
    // Stays empty if the timer found another modal window or none, and guards the indexing below.
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown[0].second, QString::fromUtf8("検出 登録済"));
    EXPECT_TRUE(shown[0].first.startsWith(QStringLiteral("LibreOffice Writer")));
}

TEST_F(RealDocumentWindowTest, SettingsCommandsOpenTheDocumentsDialogsAndComponents) {
    Open(0);
    RecordingDialogs dialogs;
    std::vector<std::string> launched;
    doc_->SetDialogs(&dialogs);
    // Returning true reports a successful start, so the commands run their course without a real
    // component.
    doc_->SetComponentLauncher([&launched](const std::string& progID) {
        launched.push_back(progID);
        return true;
    });
    const struct {
        int command;
        const char* opened;    // the dialog the document opened, or none
        const char* launched;  // the component started, or none
    } cases[] = {
        {32824, "151 off", nullptr},
        {32773, "139", nullptr},
        {32823, "browse", nullptr},
        {32815, nullptr, "PiloTQWebConfigure.Application"},
        {32817, nullptr, "PiloTQMailConfigure.Application"},
        {32821, nullptr, "PiloTXPrefsEditor.Application"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        dialogs.opened.clear();
        launched.clear();
        frame_->OnCommand(c.command);
        // Both records are compared in every case, so a command that opens its dialog and also
        // starts a component fails. A null column becomes an empty list, since a std::string must
        // not be built from a null pointer.
        EXPECT_EQ(dialogs.opened, c.opened ? std::vector<std::string>{c.opened} : std::vector<std::string>{});
        EXPECT_EQ(launched, c.launched ? std::vector<std::string>{c.launched} : std::vector<std::string>{});
        // Each command has to leave the page's polling on, whether it opened a dialog or started a
        // component.
        EXPECT_TRUE(View().Polling());
    }
    dialogs.opened.clear();
    frame_->OnCommand(ID_APP_ABOUT);
    // The about text is built from string 132 at run time, so it stands outside the table of fixed
    // literals.
    EXPECT_EQ(dialogs.opened, std::vector<std::string>{"about " + LoadAddinString(132)});
    doc_->SetDialogs(nullptr);
}

}  // namespace
}  // namespace mv::addinsetup
