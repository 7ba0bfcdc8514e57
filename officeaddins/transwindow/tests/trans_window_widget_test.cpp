// A translation window inside this process: what it shows while the add-in
// drives it, and its Stop button.

#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "clientbase/qt/tests/qt_test_support.h"
#include "officeaddins/common/tests/recording_dispatch.h"
#include "officeaddins/common/tx_trans.h"
#include "officeaddins/transwindow/stopper_window.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/win32/sync.h"

namespace mv::officeaddins {
namespace {

TransWindowWidget* ShownWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = dynamic_cast<TransWindowWidget*>(widget); window && window->isVisible()) return window;
    return nullptr;
}

class TransWindowWidgetTest : public client::testing::QtTest {
protected:
    void SetUp() override {
        QtTest::SetUp();
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        testing::WriteProgIdClass(kEnglishToJapaneseWindow, CLSID_PiloTQStopper);
        ASSERT_EQ(S_OK, CoRegisterClassObject(CLSID_PiloTQStopper, MakeStopperFactory(0).Get(), CLSCTX_INPROC_SERVER,
                                              REGCLS_MULTIPLEUSE, &cookie_));
    }
    void TearDown() override {
        CoRevokeClassObject(cookie_);
        CoUninitialize();
        QtTest::TearDown();
    }
    DWORD cookie_ = 0;
};

TEST_F(TransWindowWidgetTest, ShowsTitleAndProgressAndStopsOnTheButton) {
    ExcelTXTrans client;
    ASSERT_TRUE(client.CreateTransWindow(0));
    EXPECT_EQ(nullptr, ShownWindow());
    std::u16string title = u"英和翻訳", text = u"one.\r\ntwo.\r\nthree.", translated = u"kept";
    ASSERT_TRUE(client.ShowTransWindow(title, 0));
    EXPECT_EQ(1, client.SetTransRange(0, 100));
    EXPECT_EQ(1, client.SetTransPos(40));
    TransWindowWidget* window = ShownWindow();
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(QString::fromUtf8("英和翻訳"), window->windowTitle());
    EXPECT_EQ(40, window->Progress()->value());
    EXPECT_TRUE(window->StopButton()->isEnabled());

    // The user presses Stop while the text translates: the run ends with -1
    // before the engine is asked anything.
    QTimer::singleShot(0, [window] {
        client::testing::SaveScreenshot(window, "trans_window_running");
        window->StopButton()->click();
    });
    EXPECT_EQ(-1, client.TranslateByTransWindow(text, translated));
    EXPECT_EQ(u"kept", translated);
    EXPECT_FALSE(window->StopButton()->isEnabled());
    EXPECT_EQ(1, client.StepTransWindow());
    client.ReleaseTransWindow();
    EXPECT_EQ(nullptr, ShownWindow());
}

TEST_F(TransWindowWidgetTest, TheEnglishWindowNeverHoldsTheJapaneseWindowsMutex) {
    OutlookTXTrans client;
    ASSERT_TRUE(client.CreateTransWindow(0));
    std::u16string title = u"英和翻訳";
    ASSERT_TRUE(client.ShowTransWindow(title, 3));
    HANDLE mutex = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, kJapaneseToEnglishMutex);
    EXPECT_EQ(nullptr, mutex);
    if (mutex) CloseHandle(mutex);
    EXPECT_TRUE(client.StopTransWindow());
    EXPECT_EQ(nullptr, ShownWindow());
}

}  // namespace
}  // namespace mv::officeaddins
