// The applet object over the application, in one process with the doubles:
// what Command does with its texts and pair, GetHwnd before and after the
// window, Quit, and the error information it claims.

#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>

#include "clientbase/qt/beep.h"
#include "clientbase/qt/dictionary_credit_label.h"
#include "clientbase/ui/dictionary_credit.h"
#include "examples/applet/version_strings.h"
#include "dictviewer/ctx_popup.h"
#include "dictviewer/tests/viewer_fixture.h"
#include "dictviewer/tzpopup2_app.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "testsupport/built_programs.h"

namespace mv::dictviewer::testing {
namespace {

using Calls = std::vector<std::string>;

// Drives the applet object as a COM client would, with doubles for the helper and the control that
// record their calls as strings. Each test reads that record, the frame's state and the number of
// beeps.
class AppletObjectTest : public ViewerFixture {
protected:
    void SetUp() override {
        ViewerFixture::SetUp();
        cookies.push_back(InstallHelperDouble());
        cookies.push_back(InstallControlDouble());
        app = std::make_unique<CTZPopup2App>();
        CTZPopup2App::SetInstance(app.get());
        client::SetBeepHandler([this](client::BeepKind) { ++beeps; });
        applet = MakeComObject<CTXPopup>();
    }
    // The applet goes first, while the application still exists. The beep handler captures this
    // fixture and must be cleared before it dies, and the class objects are revoked only after the
    // window that used them is gone.
    void TearDown() override {
        applet.Reset();
        client::SetBeepHandler({});
        CTZPopup2App::SetInstance(nullptr);
        app->DestroyMainWindow();
        app.reset();
        for (DWORD cookie : cookies) CoRevokeClassObject(cookie);
        ViewerFixture::TearDown();
    }

    // A null pointer is passed on as a default Bstr and u"" as one built from empty text, so both
    // forms can be tested. The result is that of the call itself; Drain then runs the posted
    // commands, so their effects can be checked on return.
    HRESULT Command(const char16_t* text, const char16_t* pair) {
        Bstr t = text ? Bstr(std::u16string_view(text)) : Bstr();
        Bstr p = pair ? Bstr(std::u16string_view(pair)) : Bstr();
        const HRESULT result = static_cast<ITenzoDictViewer*>(applet.Get())->Command(0, t.Get(), p.Get());
        Drain();
        return result;
    }
    // Empties the record as it reads it, so the next check sees only calls made since.
    Calls TakeCalls() { return std::exchange(State().calls, {}); }
    CMainFrame& Frame() { return *app->MainFrame(); }

    std::unique_ptr<CTZPopup2App> app;
    ComPtr<CTXPopup> applet;
    std::vector<DWORD> cookies;
    int beeps = 0;
};

TEST_F(AppletObjectTest, TheFirstCommandMakesTheWindowAndLooksUpEvenNothing) {
    // Starts at -1 so that the 0 expected below must have been written by GetHwnd.
    LONG window = -1;
    ASSERT_EQ(S_OK, applet->GetHwnd(&window));
    EXPECT_EQ(window, 0) << "no window before the first Command";
    EXPECT_EQ(S_OK, Command(nullptr, nullptr));
    ASSERT_NE(nullptr, app->MainFrame());
    EXPECT_TRUE(Frame().isVisible());
    EXPECT_TRUE(app->UserControl());
    // Look-ups in an existing window record a single attach, as the tests below show; the
    // additional one here comes with the making of the window. The look-up runs although its text
    // is empty.
    EXPECT_EQ(TakeCalls(), (Calls{"attach:English to Japanese", "attach:English to Japanese", "lookup:"}));
    ASSERT_EQ(S_OK, applet->GetHwnd(&window));
    EXPECT_NE(window, 0);
}

// The two refusals differ: a pair that isn't installed answers S_OK with a beep, while a failing
// locator returns its HRESULT without one. Neither touches the pair or the waiting text, and
// neither starts a look-up.
TEST_F(AppletObjectTest, ThePairOfACommandIsValidatedFirst) {
    struct Case {
        const char* name;
        const char16_t* pair;
        HRESULT locatorResult;
        HRESULT expected;
        int beeps;
        std::string pairAfter;
        Calls calls;
    };
    const Case cases[] = {
        {"installed", u"Japanese to English", S_OK, S_OK, 0, "Japanese to English",
         {"attach:Japanese to English", "lookup:word"}},
        {"missing pair keeps the current one", nullptr, S_OK, S_OK, 0, "English to Japanese",
         {"attach:English to Japanese", "lookup:word"}},
        {"not installed", u"English to Korean", S_OK, S_OK, 1, "English to Japanese", {}},
        {"locator failing", u"Japanese to English", E_ACCESSDENIED, E_ACCESSDENIED, 0, "English to Japanese", {}},
    };
    // Makes the window and ends its first look-up, so the additional attach and the busy state
    // don't leak into the first row.
    ASSERT_EQ(S_OK, Command(u"", nullptr));
    State().callback->LookupFinished();
    Drain();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without validation, so the reset doesn't depend on the locator result that the previous
        // row set.
        Frame().SelectEnginePair("English to Japanese", false);
        Frame().SetSourceText(u"before");
        TakeCalls();
        beeps = 0;
        State().locatorResult = c.locatorResult;
        EXPECT_EQ(Command(u" word ", c.pair), c.expected);
        EXPECT_EQ(beeps, c.beeps);
        EXPECT_EQ(Frame().GetEnginePair(), c.pairAfter);
        EXPECT_EQ(TakeCalls(), c.calls);
        // "before" marks a Command that stored nothing. After a look-up the waiting text is empty,
        // as the look-up has used it up. The blanks around " word " are gone by then, hence
        // "lookup:word" in the table.
        EXPECT_EQ(Frame().GetSourceText(), c.calls.empty() ? u"before" : u"");
        // Only rows that started a look-up have one to finish. Each row must end idle, or the next
        // one's look-up would be dropped.
        if (State().callback && !c.calls.empty()) State().callback->LookupFinished();
        Drain();
        ASSERT_FALSE(Frame().IsBusy());
    }
}

TEST_F(AppletObjectTest, ACommandWhileBusyStoresPairAndTextButDropsItsLookUp) {
    ASSERT_EQ(S_OK, Command(u"first", nullptr));
    // The double doesn't finish a look-up by itself, so the frame stays busy until the test calls
    // LookupFinished.
    ASSERT_TRUE(Frame().IsBusy());
    TakeCalls();
    // What a second start does: Command with no texts.
    EXPECT_EQ(S_OK, Command(nullptr, nullptr));
    EXPECT_EQ(S_OK, Command(u"second", u"Japanese to English"));
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_EQ(Frame().GetEnginePair(), "Japanese to English");
    EXPECT_EQ(Frame().GetSourceText(), u"second");
    LONG result = -1;
    // Quit reports success because it doesn't wait for the outcome; the refusal and its beep come
    // when the close runs in Drain.
    ASSERT_EQ(S_OK, applet->Quit(&result));
    EXPECT_EQ(result, 0);
    Drain();
    EXPECT_TRUE(Frame().isVisible()) << "a busy viewer refuses to close";
    EXPECT_EQ(beeps, 1);
    State().callback->LookupFinished();
    Drain();
    ASSERT_EQ(S_OK, Command(nullptr, nullptr));
    // The pair stored while busy is used now. The text "second" isn't looked up, as the null text
    // of this Command has replaced it.
    EXPECT_EQ(TakeCalls(), (Calls{"attach:Japanese to English", "lookup:"}));
}

TEST_F(AppletObjectTest, QuitClosesAnIdleViewerAndErrorInfoIsClaimedForBothInterfaces) {
    ASSERT_EQ(S_OK, Command(u"", nullptr));
    State().callback->LookupFinished();
    Drain();
    EXPECT_EQ(S_OK, applet->InterfaceSupportsErrorInfo(IID_ITenzoDictViewer));
    EXPECT_EQ(S_OK, applet->InterfaceSupportsErrorInfo(IID_ITenzoAppletInterface));
    // S_FALSE is the answer for an interface without error information, so this checks that the
    // object doesn't simply agree to everything.
    EXPECT_EQ(S_FALSE, applet->InterfaceSupportsErrorInfo(IID_IDispatch));
    ComPtr<ITenzoAppletInterface> asApplet;
    EXPECT_EQ(S_OK, applet->QueryInterface(IID_ITenzoAppletInterface, asApplet.ReleaseAndGetVoidAddressOf()));
    LONG result = -1;
    ASSERT_EQ(S_OK, asApplet->Quit(&result));
    Drain();
    // Unlike the busy case, the close is accepted here, and the application no longer holds a
    // frame, so GetHwnd returns to 0.
    EXPECT_EQ(nullptr, app->MainFrame()) << "closed and gone";
    LONG window = -1;
    ASSERT_EQ(S_OK, applet->GetHwnd(&window));
    EXPECT_EQ(window, 0);
}

TEST_F(AppletObjectTest, TheAboutBoxNamesTheVersionAndTheDictionaryCreditAndHelpOpensTheProgramsChmFile) {
    EXPECT_EQ(AboutBoxText(mv::testing::BuiltFile("TenzoDictViewer")), "マルチリンガル 翻訳辞書ビューワ (1, 0, 0, 1)");
    // A program file that doesn't exist has no version to read, and the text falls back to the
    // title alone.
    EXPECT_EQ(AboutBoxText("/nowhere/TenzoDictViewer"), "マルチリンガル 翻訳辞書ビューワ");
    ASSERT_EQ(S_OK, Command(u"", nullptr));
    std::string shown;
    std::string credit;
    // Set up before the command, since the about box is modal and OnCommand returns only once
    // accept() has closed it. The texts are copied out and compared afterwards.
    client::testing::WhenModalShows([&](QDialog* dialog) {
        ASSERT_NE(nullptr, dialog);
        EXPECT_EQ(dialog->windowTitle().toStdString(), "バージョン情報");
        if (auto* text = dialog->findChild<QLabel*>("control1001")) shown = text->text().toStdString();
        if (auto* text = dialog->findChild<QLabel*>(client::kDictionaryCreditLabel)) credit = text->text().toStdString();
        client::testing::SaveScreenshot(dialog, "dictviewer_about_box");
        dialog->accept();
    });
    Frame().OnCommand(ID_APP_ABOUT);
    EXPECT_EQ(shown, AboutBoxText(applet::ProgramFilePath()));
    EXPECT_EQ(credit, client::kDictionaryCredit);

    std::string opened;
    // Catches the path instead of opening a help viewer. The opener refers to a local string, so
    // it has to be cleared before the test ends.
    CTZPopup2App::SetHelpOpener([&](const std::string& path) {
        opened = path;
        return true;
    });
    Frame().OnCommand(ID_HELP);
    CTZPopup2App::SetHelpOpener({});
    EXPECT_EQ(opened, applet::ProgramFilePath() + ".chm");
}

TEST(AppletHelp, TheHelpFileIsTheProgramWithTheChmExtension) {
    EXPECT_EQ(CTZPopup2App::HelpFilePath("/opt/tenzo/bin/TenzoDictViewer"), "/opt/tenzo/bin/TenzoDictViewer.chm");
    // Only an extension of the file name is replaced; the dot in the directory "tenzo.d" doesn't
    // count. A name without an extension gets ".chm" added, as in the line above.
    EXPECT_EQ(CTZPopup2App::HelpFilePath("/opt/tenzo.d/TenzoDictViewer.exe"), "/opt/tenzo.d/TenzoDictViewer.chm");
}

}  // namespace
}  // namespace mv::dictviewer::testing
