// The touch window's applet object and application: the members as a client
// calls them, the close request, the settings reset, registration through
// the real program, and a touch request translated by the real engine.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>

#include <cstdlib>
#include <memory>

#include "examples/applet/tests/applet_test_support.h"
#include "examples/applet/registry_helpers.h"
#include "examples/applet/version_strings.h"
#include "interfaces/touch.h"
#include "interfaces/touch_dispatch.h"
#include "platform/com/apartment.h"
#include "platform/com/bstr.h"
#include "platform/win32/codepage.h"
#include "testsupport/built_programs.h"
#include "touch/com_pilo_touch.h"
#include "touch/result_view.h"
#include "touch/tests/touch_test_engines.h"
#include "touch/touch_app.h"
#include "touch/touch_process.h"

namespace mv::touch {
namespace {

using applet::testing::KeyExists;
using applet::testing::WriteDword;
using applet::testing::WriteString;
using testing::EngineScript;
using testing::ScriptedEngineRegistration;

const std::string kMainFrameKey = std::string(kTouchProfileKey) + "\\MainFrame";

class TouchAppTest : public testing::TouchQtTest {
protected:
    void SetUp() override {
        TouchQtTest::SetUp();
        FrameEnvironment environment;
        // Fixed pointer and screen values keep the popup's place independent of the display the
        // test runs on.
        environment.cursorPosition = [] { return QPoint(100, 100); };
        environment.workArea = [] { return QRect(0, 0, 800, 600); };
        app = std::make_unique<CPiloTouchApp>(environment);
        app->SetEndApplication([this] { ++ends; });
        // Set before the factory runs, so that the object it makes holds its lock on this
        // application.
        CPiloTouchApp::SetInstance(app.get());
        ASSERT_EQ(S_OK, MakePiloTouchFactory()->CreateInstance(nullptr, IID_IPiloTouch,
                                                               touch.ReleaseAndGetVoidAddressOf()));
    }
    void TearDown() override {
        // The client goes first, since its release unlocks the application. The window then goes
        // while the application is still the instance, and the instance is cleared before its
        // object is deleted.
        touch.Reset();
        app->DestroyWindow();
        CPiloTouchApp::SetInstance(nullptr);
        app.reset();
        registration_.reset();
        TouchQtTest::TearDown();
    }
    void ScriptEngine0() {
        registration_ = std::make_unique<ScriptedEngineRegistration>(script, "PiloEngine.TranslationEngine",
                                                                     "PiloEJTransPref.EJPreferences");
    }
    void Settle(int ms = 60000) {
        QElapsedTimer timer;
        timer.start();
        // Serves events at least once, so a request just queued can start before the state is
        // looked at. The loop stops when there is no window, or when it is idle with no run.
        // Running out of time is not reported; the checks that follow must show it.
        do {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        } while (app->Frame() && (app->Frame()->State() != kIdle || app->Frame()->IsRunning()) &&
                 timer.elapsed() < ms);
    }
    std::string ViewText() const { return app->Frame()->View()->toPlainText().toStdString(); }

    std::unique_ptr<CPiloTouchApp> app;
    ComPtr<IPiloTouch> touch;
    std::shared_ptr<EngineScript> script = std::make_shared<EngineScript>();
    applet::testing::RecordingReporter reporter;
    int ends = 0;

private:
    std::unique_ptr<ScriptedEngineRegistration> registration_;
};

TEST_F(TouchAppTest, MembersAsAClientCallsThem) {
    app->SetUserControl(false);  // started by COM
    EXPECT_EQ(app->Locks(), 1);
    // The start value -1 shows that the call itself writes the 0.
    LONG hwnd = -1;
    ASSERT_EQ(S_OK, touch->GetHwnd(&hwnd));
    EXPECT_EQ(hwnd, 0);

    // Show and other commands do nothing: no window is made.
    Bstr text(u"5\x01\x02\x03See the dog.");
    EXPECT_EQ(S_OK, touch->Show());
    EXPECT_EQ(S_OK, touch->Command(2, text.Get()));
    EXPECT_EQ(S_OK, touch->Command(7, text.Get()));
    EXPECT_EQ(S_OK, touch->Command(1, text.Get()));
    EXPECT_EQ(app->Frame(), nullptr);

    // A touch request makes the popup hidden and hands the work to it after the call.
    EXPECT_EQ(S_OK, touch->PanelCommand(0, text.Get()));
    ASSERT_NE(app->Frame(), nullptr);
    EXPECT_FALSE(app->Frame()->isVisible());
    // The touch request passed control to the user, which decides what the last release does
    // below.
    EXPECT_TRUE(app->UserControl());
    EXPECT_EQ(app->Frame()->HandedText(), "5\x01\x02\x03See the dog.");
    ASSERT_EQ(S_OK, touch->GetHwnd(&hwnd));
    EXPECT_NE(hwnd, 0);

    // The applet family on one table; neither the version interface nor the client helper.
    ComPtr<IUnknown> other;
    EXPECT_EQ(S_OK, touch->QueryInterface(IID_IAppletInterface, other.ReleaseAndGetVoidAddressOf()));
    EXPECT_EQ(S_OK, touch->QueryInterface(IID_IAppletInterface2, other.ReleaseAndGetVoidAddressOf()));
    EXPECT_EQ(E_NOINTERFACE, touch->QueryInterface(IID_IPiloVersion, other.ReleaseAndGetVoidAddressOf()));
    EXPECT_EQ(E_NOINTERFACE, touch->QueryInterface(IID_ITQClientHelper, other.ReleaseAndGetVoidAddressOf()));
    ComPtr<ISupportErrorInfo> errors;
    ASSERT_EQ(S_OK, touch->QueryInterface(IID_ISupportErrorInfo, errors.ReleaseAndGetVoidAddressOf()));
    EXPECT_EQ(S_OK, errors->InterfaceSupportsErrorInfo(IID_IPiloTouch));
    // The touch interface promises error information, but the applet interface does not, though
    // the same object answers for both.
    EXPECT_EQ(S_FALSE, errors->InterfaceSupportsErrorInfo(IID_IAppletInterface));

    // The user has control now: the last release does not end the program.
    errors.Reset();
    // Pointers from QueryInterface are further references to the same object, so they must be
    // released too before the lock count can drop to 0.
    other.Reset();
    touch.Reset();
    EXPECT_EQ(app->Locks(), 0);
    EXPECT_EQ(ends, 0);
}

TEST_F(TouchAppTest, TheLastReleaseEndsAProgramTheUserNeverTookOver) {
    app->SetUserControl(false);
    // The fixture holds the only reference, and the end is asked for within the release: no events
    // are served here.
    touch.Reset();
    EXPECT_EQ(ends, 1);
}

TEST_F(TouchAppTest, ACloseRequestDuringATranslationStopsItAtTheNextIdlePass) {
    // Translation mode, set before the request makes the window.
    WriteDword(HKEY_CURRENT_USER, kMainFrameKey, "AutoTrans", 1);
    // "See the dog." is 12 characters, so one end and one sentence cover the whole context.
    script->ends = {12};
    script->sentences = {{12, u"犬を見て。"}};
    ScriptEngine0();
    Bstr text(u"2\x01\x02\x03See the dog.");
    ASSERT_EQ(S_OK, touch->Command(0, text.Get()));
    QApplication::processEvents();  // command 113
    CMainFrame* frame = app->Frame();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(frame->isVisible());
    ASSERT_EQ(frame->State(), kRequested);
    // The engine starts in the idle passes; the close request waits for one.
    frame->StepTranslation();
    // Two passes by hand go from kRequested to a running engine. The test serves no events between
    // here and the close request, so the end of the run, which comes queued, cannot overtake it.
    frame->StepTranslation();
    ASSERT_TRUE(frame->IsRunning());
    ASSERT_EQ(S_OK, touch->Command(1, nullptr));
    Settle();
    ASSERT_NE(app->Frame(), nullptr);
    EXPECT_TRUE(app->Frame()->isVisible());
    // The request stopped the run and is then used up: the window stays, idle, with status -1.
    EXPECT_EQ(app->Frame()->Status(), -1);
    EXPECT_EQ(app->Frame()->State(), kIdle);
    // Idle now: a close request closes.
    ASSERT_EQ(S_OK, touch->Command(1, nullptr));
    // The local frame pointer must not be used from here on; app->Frame() tells whether a window
    // still exists.
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(app->Frame(), nullptr);
}

TEST_F(TouchAppTest, ATouchRequestIsTranslatedByTheRealEngine) {
    ASSERT_EQ(0, mv::testing::RunBuiltProgram("PiloEngine", {"/RegServer"}));
    ASSERT_EQ(0, mv::testing::RunBuiltProgram("PiloEJTransPref", {"/RegServer"}));
    // Both directions are registered because the search for sentence ends asks each engine, even
    // for English text.
    ASSERT_EQ(0, mv::testing::RunBuiltProgram("PiloJETransEngine", {"/RegServer"}));
    ASSERT_EQ(0, mv::testing::RunBuiltProgram("mvregsvr", {mv::testing::BuiltFile("libPiloJETransPref.so")}));
    WriteDword(HKEY_CURRENT_USER, kMainFrameKey, "AutoTrans", 1);
    // Character 9 is the d of dog, so only the first sentence may be translated: 犬 must show, and
    // 本, for the book of the second, must not.
    Bstr text(u"9\x01\x02\x03I have a dog. I read a good book every day.");
    ASSERT_EQ(S_OK, touch->Command(0, text.Get()));
    QApplication::processEvents();
    Settle(120000);
    const std::string shown = ViewText();
    EXPECT_NE(shown.find("犬"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("本"), std::string::npos) << shown;
    EXPECT_TRUE(reporter.messages.empty()) << reporter.messages.front().text;
}

TEST(TouchSettingsTest, OnlyAnotherRecordedMajorVersionResetsTheSettings) {
    const std::string program = mv::testing::BuiltFile("PiloTouch");
    std::string version, description;
    applet::ReadVersionStrings(program, version, description);
    // A new program version has to be entered here, and a new first number in the cases below too,
    // since their expected resets are measured against 5.
    ASSERT_EQ(version, "5, 0, 6, 1605");
    ASSERT_EQ(description, "タッチウィンドウ");
    const std::string versionKey = std::string(kTouchProfileKey) + "\\Settings";
    struct Case {
        const char* recorded;  // null: none
        bool reset;
    };
    // Only the first number counts: "5, 0, 1, 1" differs from the program's version but keeps the
    // settings, while 4 resets them. Text without a number, or no record at all, keeps them too.
    const Case cases[] = {{nullptr, false}, {"5, 0, 1, 1", false}, {"4, 0, 6, 1605", true}, {"garbage", false}};
    for (const Case& c : cases) {
        applet::DeleteRegistryKeyTree(HKEY_CURRENT_USER, kTouchProfileKey);
        // The value serves as a marker: a reset removes its key, and otherwise the key remains.
        WriteDword(HKEY_CURRENT_USER, kMainFrameKey, "PushPin", 0);
        if (c.recorded) WriteString(HKEY_CURRENT_USER, versionKey, "ProgramVersion", c.recorded);
        EXPECT_EQ(ResetTouchSettingsAfterUpgrade(program), c.reset) << (c.recorded ? c.recorded : "none");
        EXPECT_EQ(KeyExists(HKEY_CURRENT_USER, kMainFrameKey), !c.reset);
        std::string recorded;
        // The current version is recorded in each case, reset or not, so the next start finds no
        // difference.
        EXPECT_TRUE(applet::ReadRegistryString(HKEY_CURRENT_USER, versionKey, "ProgramVersion", recorded));
        EXPECT_EQ(recorded, version);
    }
}

TEST(TouchRegistrationTest, RegServerWritesTheScriptAndUnregServerRemovesIt) {
    ASSERT_EQ(0, mv::testing::RunBuiltProgram("PiloTouch", {"/RegServer"}));
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "PiloTouch.Application\\CLSID"));
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "CLSID\\{395E7E66-032A-4142-9A67-4E67F5ED290B}\\LocalServer32"));
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "AppID\\PiloTouch.EXE"));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, "Software\\Merovance\\Tenzo\\Component\\PiloTouch.Application"));
    std::string curVer;
    EXPECT_TRUE(applet::ReadRegistryString(HKEY_CLASSES_ROOT, "PiloTouch.Application\\CurVer", "", curVer));
    // CurVer leads from the program name without a version to the one with it.
    EXPECT_EQ(curVer, "PiloTouch.Application.4");
    ASSERT_EQ(0, mv::testing::RunBuiltProgram("PiloTouch", {"/UnregServer"}));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "PiloTouch.Application"));
    // Unregistering has to remove the component entry as well, not just the class keys.
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "Software\\Merovance\\Tenzo\\Component\\PiloTouch.Application"));
}

}  // namespace
}  // namespace mv::touch
