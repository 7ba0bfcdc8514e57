// The program's window host in-process, offscreen: its frame is the main
// window with the window's dialogs attached to the document, and a client's
// Show brings a hidden or minimised window forward.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include "addinsetup/addin_setup_app.h"
#include "addinsetup/program/qt_addin_setup_host.h"
#include "addinsetup/window/addin_dialogs.h"
#include "addinsetup/window/addin_setup_view.h"
#include "clientbase/qt/tests/qt_test_support.h"

namespace mv::addinsetup {
namespace {

// Builds the whole window for each test, offscreen and in this process, with the application and
// its host pointing at each other.
class QtAddinSetupHostTest : public mv::client::testing::QtTest {
protected:
    void SetUp() override {
        QtTest::SetUp();
        host_.SetApp(&app_);
        ASSERT_TRUE(host_.CreateMainWindow());
    }
    void TearDown() override {
        // The window has to go before the base class takes down the Qt side of the test.
        host_.DestroyMainWindow();
        QtTest::TearDown();
    }

    QtAddinSetupHost host_;
    // One object fills both constructor parameters. Members are built in declaration order, so
    // host_ must stay above app_.
    CPiloAddinSetupApp app_{host_, host_};
};

TEST_F(QtAddinSetupHostTest, SupportedApplicationsOpenOverTheFrame) {
    CMainFrame* frame = host_.Frame();
    ASSERT_NE(frame, nullptr);
    bool opened = false;
    QWidget* owner = nullptr;
    // OnControl returns only after the modal dialog closes, so the look at it is queued beforehand
    // and runs inside the dialog's own event loop. Rejecting the dialog there lets the test go on;
    // if another widget or none is modal, opened stays false.
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<CSupportedAppsDlg*>(QApplication::activeModalWidget());
        if (!dialog) return;
        opened = true;
        owner = dialog->parentWidget();
        dialog->reject();
    });
    frame->View()->NextPage(false);
    ASSERT_EQ(frame->View()->CurrentTab(), 1);
    frame->View()->OnControl(1036);
    ASSERT_TRUE(opened);
    EXPECT_EQ(owner, frame);
}

TEST_F(QtAddinSetupHostTest, ShowBringsTheWindowForward) {
    CMainFrame* frame = host_.Frame();
    frame->hide();
    app_.ShowMainWindow();
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(app_.UserControl());
    frame->showMinimized();
    app_.ShowMainWindow();
    EXPECT_FALSE(frame->isMinimized());
    EXPECT_TRUE(frame->isVisible());
    // The window system activates a window asynchronously, so the test waits up to 2000 ms for it.
    EXPECT_TRUE(QTest::qWaitForWindowActive(frame, 2000));
}

}  // namespace
}  // namespace mv::addinsetup
