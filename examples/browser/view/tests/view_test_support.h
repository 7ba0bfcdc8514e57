#pragma once
// What the browser's window tests share: one offscreen application for the
// test program, the folder the screenshots go to, the engine program on the
// sample examples, and the wait for a search to end.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <QApplication>

#include "examples/applet/tests/applet_test_support.h"
#include "examples/browser/document/browser_document.h"
#include "platform/win32/messages.h"
#include "testsupport/built_programs.h"
#include "testsupport/process_tools.h"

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

// Registers the engine program and points it at the sample examples, with
// the user's files in `userRoot`. False when the registration failed.
inline bool UseSampleExamples(const std::filesystem::path& userRoot) {
    using applet::testing::WriteString;
    if (mv::testing::RunProgram({mv::testing::BuiltFile("PiloExampleEngine"), "/RegServer"}) != 0) return false;
    WriteString(HKEY_CURRENT_USER, "Software\\Merovance\\TenzoIP", "UserPathRoot", userRoot.string() + "/");
    WriteString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Merovance\\Application Data", "TenzoIP", "Data");
    const char* key = "SOFTWARE\\Merovance\\PiloExampleBrowser";
    WriteString(HKEY_LOCAL_MACHINE, key, "UserDictName", "PiloUserExamples.txt");
    WriteString(HKEY_LOCAL_MACHINE, key, "UserMemoName", "PiloExampleMemos.txt");
    WriteString(HKEY_LOCAL_MACHINE, key, "SysDictName", "PiloExamples.txt");
    return true;
}

// Pumps COM's and Qt's messages until the search has ended and the engine is
// ready for the next: it takes a new search once its worker has returned
// from the last call, a moment after the browser heard it.
inline bool PumpUntilSearchDone(const CPiloExampleBrowserDoc& document,
                                std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    using namespace std::chrono_literals;
    const auto pump = [] {
        MSG message;
        if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&message);
        else
            std::this_thread::sleep_for(1ms);
        QApplication::processEvents();
    };
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (document.IsSearching() && std::chrono::steady_clock::now() < deadline) pump();
    if (document.IsSearching()) return false;
    const auto settled = std::chrono::steady_clock::now() + 200ms;
    while (std::chrono::steady_clock::now() < settled) pump();
    return true;
}

}  // namespace mv::examples::testing
