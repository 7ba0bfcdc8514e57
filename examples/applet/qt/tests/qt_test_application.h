#pragma once
// One offscreen application for the applet's Qt test program.

#include <cstdlib>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

namespace mv::applet::testing {

inline void EnsureQApplication() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "mv_applet_qt_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt's own globals may go first at exit.
    static auto* app = new QApplication(argc, argv);
    static_cast<void>(app);
}

// Turns Qt's loop `rounds` times through a zero-interval timer, which
// brings nothing else: what else runs meanwhile was woken by something.
inline void SpinEventLoop(int rounds) {
    QEventLoop loop;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (--rounds <= 0) loop.quit();
    });
    ticker.start();
    loop.exec();
}

}  // namespace mv::applet::testing
