/*
 * Checks that InputRefresh runs its callback once after a burst of key events and stays idle
 * without input, although the callback itself changes a widget.
 */
#include <QCoreApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QKeyEvent>
#include <QTimer>
#include <gtest/gtest.h>

#include "examples/applet/qt/input_refresh.h"
#include "examples/applet/qt/tests/qt_test_application.h"

namespace mv::applet {
namespace {

using testing::SpinEventLoop;

TEST(InputRefreshTest, RunsOnceAfterInputAndSleepsOtherwise) {
    testing::EnsureQApplication();
    QLineEdit field;
    field.show();
    SpinEventLoop(5);
    // The refresh changes a widget, as the real ones do; that is no news.
    InputRefresh refresh([&field] { field.setToolTip(field.text()); });
    SpinEventLoop(100);
    EXPECT_EQ(refresh.Runs(), 0);
    // sendEvent delivers at once, so all six events are handled before the loop spins again. The
    // single run therefore finds the complete text, "abc".
    for (const char* letter : {"a", "b", "c"}) {
        const auto key = static_cast<Qt::Key>(Qt::Key_A + (letter[0] - 'a'));
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString::fromLatin1(letter));
        QCoreApplication::sendEvent(&field, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString::fromLatin1(letter));
        QCoreApplication::sendEvent(&field, &release);
    }
    SpinEventLoop(20);
    EXPECT_EQ(refresh.Runs(), 1);
    EXPECT_EQ(field.toolTip(), "abc");
    // The tooltip set by that run must not count as input, or each refresh would start another.
    SpinEventLoop(100);
    EXPECT_EQ(refresh.Runs(), 1);
}

}  // namespace
}  // namespace mv::applet
