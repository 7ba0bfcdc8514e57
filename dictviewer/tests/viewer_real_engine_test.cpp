// The whole viewer in one process with the registered control, helper,
// locator and engine: a Command shows the entry, a double click on a word of
// the result is the next look-up; screenshots of the viewer with a result.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>

#include "clientbase/qt/tests/qt_test_support.h"
#include "dictviewer/ctx_popup.h"
#include "dictviewer/dictionary_view.h"
#include "dictviewer/tzpopup2_app.h"
#include "platform/com/apartment.h"
#include "platform/com/bstr.h"
#include "dictviewer/tests/viewer_fixture.h"

namespace mv::dictviewer::testing {
namespace {

class ViewerRealEngineTest : public client::testing::QtTest {
protected:
    void SetUp() override {
        QtTest::SetUp();
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        ASSERT_NO_FATAL_FAILURE(RegisterBuiltComponents());
        CTZPopup2App::SetInstance(&app);
        applet = MakeComObject<CTXPopup>();
    }
    void TearDown() override {
        applet.Reset();
        app.DestroyMainWindow();
        CTZPopup2App::SetInstance(nullptr);
        CoUninitialize();
        QtTest::TearDown();
    }

    // Turns the loop until the viewer is idle again.
    bool WaitIdle() {
        for (int i = 0; i < 3000; ++i) {
            QTest::qWait(10);
            if (app.MainFrame() && !app.MainFrame()->IsBusy()) return true;
        }
        return false;
    }
    QTextBrowser* Result() const { return app.MainFrame()->findChild<QTextBrowser*>("TransDictControlView"); }
    std::string Shown() const { return Result()->toPlainText().toStdString(); }

    CTZPopup2App app;
    ComPtr<CTXPopup> applet;
};

TEST_F(ViewerRealEngineTest, ACommandShowsTheEntryAndADoubleClickLooksTheWordUpNext) {
    Bstr dog(u"dog");
    Bstr pair(u"English to Japanese");
    ASSERT_EQ(S_OK, static_cast<ITenzoDictViewer*>(applet.Get())->Command(0, dog.Get(), pair.Get()));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.MainFrame()));
    ASSERT_TRUE(WaitIdle());
    ASSERT_NE(nullptr, Result());
    EXPECT_NE(Shown().find("犬"), std::string::npos) << Shown();
    client::testing::SaveScreenshot(app.MainFrame(), "dictviewer_viewer_dog");

    QTextBrowser* view = Result();
    const QTextCursor found = view->document()->find(QString::fromUtf8("犬"));
    ASSERT_FALSE(found.isNull());
    QTextCursor at(view->document());
    at.setPosition(found.selectionStart() + 1);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->cursorRect(at).center() - QPoint(4, 0));
    ASSERT_TRUE(WaitIdle());
    // The Japanese word leads to the English words it translates.
    EXPECT_EQ(Shown().rfind("dog\n", 0), 0u) << "the clicked word was looked up: " << Shown();
    EXPECT_EQ(Shown().find("見つかりませんでした"), std::string::npos) << Shown();
    EXPECT_EQ(Result()->parentWidget()->findChild<QLineEdit*>("TransDictControlInput")->text().toStdString(), "犬");

    app.MainFrame()->SelectEnginePair("Japanese to English", false);
    client::testing::SaveScreenshot(app.MainFrame(), "dictviewer_viewer_after_click");
}

// A sense that the dictionaries give twice is listed once, with its part of
// speech in Japanese.
TEST_F(ViewerRealEngineTest, EachSenseIsListedOnce) {
    Bstr park(u"park");
    Bstr pair(u"English to Japanese");
    ASSERT_EQ(S_OK, static_cast<ITenzoDictViewer*>(applet.Get())->Command(0, park.Get(), pair.Get()));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.MainFrame()));
    ASSERT_TRUE(WaitIdle());
    const std::string shown = Shown();
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < shown.size();) {
        const std::size_t end = std::min(shown.find('\n', start), shown.size());
        if (end > start) lines.push_back(shown.substr(start, end - start));
        start = end + 1;
    }
    ASSERT_GT(lines.size(), 1u) << shown;
    // Parts of speech in the viewer's Japanese.
    EXPECT_NE(shown.find("[名詞] 公園"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("[Noun]"), std::string::npos) << shown;
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(std::adjacent_find(lines.begin(), lines.end()), lines.end()) << shown;
}

// Started by the user, the viewer waits for a word typed into its field.
TEST_F(ViewerRealEngineTest, AUserStartedViewerLooksUpAWordTypedIntoIt) {
    app.SetCreateControlWithView(true);
    app.EnsureMainWindow();
    app.ActivateMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.MainFrame()));
    auto* input = app.MainFrame()->findChild<QLineEdit*>("TransDictControlInput");
    ASSERT_NE(nullptr, input);
    ASSERT_TRUE(QTest::qWaitFor([&] { return input->hasFocus(); }, 10000)) << "typing goes to the field at once";
    QTest::keyClicks(QApplication::focusWidget(), "looked");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Shown().find("見る") != std::string::npos; }, 30000)) << Shown();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Shown().rfind("look\n", 0), 0u) << "the base word: " << Shown();
    EXPECT_EQ(Shown().find("look\n", 1), std::string::npos) << "once: " << Shown();
    client::testing::SaveScreenshot(app.MainFrame(), "dictviewer_viewer_typed");
}

}  // namespace
}  // namespace mv::dictviewer::testing
