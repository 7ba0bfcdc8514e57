#pragma once
// One offscreen application for the applet's Qt test program.

#include <cstdlib>

#include <QApplication>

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

}  // namespace mv::applet::testing
