// A translation window inside this process: the members the add-ins call by
// name, what it shows while they drive it, and its Stop button. Its helper
// upper-cases.

#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "clientbase/qt/tests/qt_test_support.h"
#include "interfaces/helper_dispatch.h"
#include "officeaddins/common/tests/recording_dispatch.h"
#include "officeaddins/common/tx_trans.h"
#include "officeaddins/transwindow/stopper_window.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/atl/server/class_factory.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/bstr.h"
#include "platform/com/guid.h"
#include "platform/com/variant.h"
#include "platform/win32/sync.h"
#include "testsupport/stub_helper.h"

namespace mv::officeaddins {
namespace {

// The translating helper: each paragraph upper-cased, whatever the pair.
class UpperHelper final : public mv::testing::StubXlateHelper {
public:
    // Accepts any pair, so the window's choice of direction can't make a translation fail here.
    HRESULT SetEnginePair(BSTR) override { return S_OK; }
    // The result is a new string detached from its wrapper, so the caller owns it and frees it.
    HRESULT SyncTranslate(BSTR source, BSTR* translated) override {
        std::u16string text(BstrView(source));
        for (char16_t& c : text)
            if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
        *translated = Bstr(text).Detach();
        return S_OK;
    }
};

// Finds the window through Qt's list of top-level widgets, since the clients give no access to it.
// Hidden windows are skipped, so null means that no run is being shown, even if a window object
// exists.
TransWindowWidget* ShownWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = dynamic_cast<TransWindowWidget*>(widget); window && window->isVisible()) return window;
    return nullptr;
}

// Runs the real StopperWindow in the test's own process, with only its helper replaced. The
// add-ins' clients reach the window by ProgID, and the test can look at its widget directly.
class TransWindowWidgetTest : public client::testing::QtTest {
protected:
    void SetUp() override {
        QtTest::SetUp();
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        // The client asks for the window by name, so the name must lead to the CLSID under which
        // the factory is registered next.
        testing::WriteProgIdClass(kEnglishToJapaneseWindow, CLSID_PiloTQStopper);
        ASSERT_EQ(S_OK, CoRegisterClassObject(CLSID_PiloTQStopper, MakeStopperFactory(0).Get(), CLSCTX_INPROC_SERVER,
                                              REGCLS_MULTIPLEUSE, &cookie_));
        // A new CLSID is put behind the helper's ProgID, so a lookup by that name gives
        // UpperHelper and not the installed helper with its engines.
        CLSID helper{};
        CoCreateGuid(&helper);
        testing::WriteProgIdClass(u"TenzoHelper.XlateHelper", helper);
        ASSERT_EQ(S_OK, CoRegisterClassObject(helper, atl::ClassFactory<UpperHelper>::Create().Get(),
                                              CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &helperCookie_));
    }
    // Both class objects are withdrawn before the apartment closes, and Qt's part goes last, the
    // reverse of SetUp.
    void TearDown() override {
        CoRevokeClassObject(helperCookie_);
        CoRevokeClassObject(cookie_);
        CoUninitialize();
        QtTest::TearDown();
    }
    DWORD cookie_ = 0;
    DWORD helperCookie_ = 0;
};

TEST_F(TransWindowWidgetTest, ShowsTitleAndProgressAndStopsOnTheButton) {
    ExcelTXTrans client;
    ASSERT_TRUE(client.CreateTransWindow(0));
    // A window that was only created stays hidden; ShowTransWindow is what brings it up.
    EXPECT_EQ(nullptr, ShownWindow());
    std::u16string title = u"英和翻訳", text = u"one.\r\ntwo.\r\nthree.", translated = u"kept";
    ASSERT_TRUE(client.ShowTransWindow(title, 0));
    EXPECT_EQ(1, client.SetTransRange(0, 100));
    EXPECT_EQ(1, client.SetTransPos(40));
    // The widget belongs to the window object, so this pointer is good only until
    // ReleaseTransWindow below.
    TransWindowWidget* window = ShownWindow();
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(QString::fromUtf8("英和翻訳"), window->windowTitle());
    EXPECT_EQ(40, window->Progress()->value());
    EXPECT_TRUE(window->StopButton()->isEnabled());

    // The user presses Stop while the text translates: the run ends with -1
    // before the engine is asked anything.
    QTimer::singleShot(0, [window] {
        // The picture is taken before the click, so it shows the window with the run still going.
        client::testing::SaveScreenshot(window, "trans_window_running");
        window->StopButton()->click();
    });
    // The click queued above runs only when events are processed, which nothing but this call does
    // here. The -1 therefore also shows that the window handles events while it translates,
    // without which its Stop button would be dead.
    EXPECT_EQ(-1, client.TranslateByTransWindow(text, translated));
    EXPECT_EQ(u"kept", translated);
    // Once pressed, the button is disabled, as the run is already marked as stopped.
    EXPECT_FALSE(window->StopButton()->isEnabled());
    // Progress calls are still accepted after a Stop; only the translation reports it.
    EXPECT_EQ(1, client.StepTransWindow());
    client.ReleaseTransWindow();
    // Letting go of the window without StopTransWindow takes it off the screen too.
    EXPECT_EQ(nullptr, ShownWindow());
}

TEST_F(TransWindowWidgetTest, TheEnglishWindowNeverHoldsTheJapaneseWindowsMutex) {
    OutlookTXTrans client;
    ASSERT_TRUE(client.CreateTransWindow(0));
    std::u16string title = u"英和翻訳";
    ASSERT_TRUE(client.ShowTransWindow(title, 3));
    // Asked while the run is open, because before or after it the mutex would be missing in either
    // direction.
    HANDLE mutex = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, kJapaneseToEnglishMutex);
    EXPECT_EQ(nullptr, mutex);
    // Closed even though finding it is a failure, so the handle doesn't keep the mutex alive for
    // later tests.
    if (mutex) CloseHandle(mutex);
    EXPECT_TRUE(client.StopTransWindow());
    // Stopping hides the window although the client still holds the object.
    EXPECT_EQ(nullptr, ShownWindow());
}

TEST_F(TransWindowWidgetTest, TheClientsRunsReachTheWindow) {
    {
        SCOPED_TRACE("the mail add-ins' run, bilingual");
        OutlookTXTrans client;
        ASSERT_TRUE(client.CreateTransWindow(0));
        std::u16string title = u"英和翻訳", text = u"a pen.\r\nan apple.", translated;
        EXPECT_TRUE(client.ShowTransWindow(title, 17));
        EXPECT_TRUE(client.SetTransOutputMode(3));
        EXPECT_EQ(client.TranslateByTransWindow(text, translated), 1);
        // Two paragraphs, each followed by its upper-cased form; the \r\n between the last pair is
        // added, since the source ends without one.
        EXPECT_EQ(translated, u"a pen.\r\nA PEN.\r\nan apple.\r\nAN APPLE.");
        TransWindowWidget* window = ShownWindow();
        ASSERT_NE(nullptr, window);
        EXPECT_EQ(QString::fromUtf8("英和翻訳"), window->windowTitle());
        EXPECT_EQ(17, window->Progress()->maximum());
        // The 17 given as the length becomes the bar's maximum, and the finished translation fills
        // the bar to it.
        EXPECT_EQ(17, window->Progress()->value());
        EXPECT_TRUE(client.StopTransWindow());
        EXPECT_EQ(nullptr, ShownWindow());
        client.ReleaseTransWindow();
    }
    {
        SCOPED_TRACE("the spreadsheet's progress, and the user's Stop");
        ExcelTXTrans client;
        ASSERT_TRUE(client.CreateTransWindow(0));
        std::u16string title = u"英和翻訳", text = u"x", translated = u"kept";
        EXPECT_TRUE(client.ShowTransWindow(title, 0));
        // The run was opened with length 0, so the spreadsheet sets its own range before stepping.
        EXPECT_EQ(client.SetTransRange(0, 36), 1);
        EXPECT_EQ(client.SetTransStep(4), 1);
        EXPECT_EQ(client.StepTransWindow(), 1);
        TransWindowWidget* window = ShownWindow();
        ASSERT_NE(nullptr, window);
        // One step of 4 from the lower bound 0. The later SetTransPos(9) sets the value outright,
        // giving 9 and not 13.
        EXPECT_EQ(4, window->Progress()->value());
        EXPECT_EQ(client.SetTransPos(9), 1);
        EXPECT_EQ(36, window->Progress()->maximum());
        EXPECT_EQ(9, window->Progress()->value());
        // Pressed before any translation is under way: the run remembers the stop, and the next
        // call returns -1 without touching the caller's text.
        window->StopButton()->click();
        EXPECT_EQ(client.TranslateByTransWindow(text, translated), -1);
        EXPECT_EQ(translated, u"kept");
    }
}

// Talks to the window's IDispatch straight from its factory, because the clients offer no way to
// send a wrong name, count or type.
TEST_F(TransWindowWidgetTest, BadCallsAreRefused) {
    ComPtr<IDispatch> object;
    ASSERT_EQ(S_OK, MakeStopperFactory(0)->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&object)));
    std::u16string name = u"Translate";
    LPOLESTR names[] = {name.data()};
    DISPID id = 0;
    EXPECT_EQ(object->GetIDsOfNames(IID_NULL, names, 1, 0, &id), DISP_E_UNKNOWNNAME);
    name = u"SetRange";
    ASSERT_EQ(object->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    Variant one(LONG{1});
    // One argument for a member that takes two; the count is refused before any value is looked
    // at.
    DISPPARAMS params{&one, nullptr, 1, 0};
    EXPECT_EQ(object->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr),
              DISP_E_BADPARAMCOUNT);
    Variant words(u"many"), lower(LONG{0});
    // The array holds plain VARIANTs that nothing here clears; the string stays with `words`,
    // which must live until Invoke returns.
    VARIANT both[] = {words, lower};  // last argument first: upper "many"
    DISPPARAMS typed{both, nullptr, 2, 0};
    UINT wrong = 0;
    EXPECT_EQ(object->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &typed, nullptr, nullptr, &wrong),
              DISP_E_TYPEMISMATCH);
    // The unknown id decides the answer, whatever the arguments are.
    EXPECT_EQ(object->Invoke(99, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
}

}  // namespace
}  // namespace mv::officeaddins
