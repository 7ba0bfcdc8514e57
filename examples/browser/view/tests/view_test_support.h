#pragma once
// What the main view's tests share: one offscreen application for the test
// program, and the folder the screenshots go to.

#include <cstdlib>
#include <filesystem>

#include <QApplication>

namespace mv::examples::testing {

inline void EnsureQApplication() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "mv_example_browser_view_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt's own globals may go first at exit.
    static auto* app = new QApplication(argc, argv);
    static_cast<void>(app);
}

inline std::filesystem::path ScreenshotFolder() {
    const char* binary = std::getenv("MV_BINARY_DIR");
    std::filesystem::path folder = std::filesystem::path(binary ? binary : ".") / "screenshots";
    std::filesystem::create_directories(folder);
    return folder;
}

}  // namespace mv::examples::testing
