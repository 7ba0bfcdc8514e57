// Test main shared by every module: each test process gets a temporary folder
// and a registry of its own, so tests never see each other's state.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testsupport/temp_dir.h"

#if defined(__SANITIZE_THREAD__)
// Qt is not built with the thread checker: what its thread pools, its event
// queue and the image writers it calls hand between threads is ordered by
// locks the checker cannot see. Their own allocations, copies and wait
// conditions are left out; accesses made by our code are still watched.
// The X connection's reader thread allocates each event in libxcb and hands
// it to the main thread the same way, so a native event filter reading an
// event would otherwise be reported against that allocation. Qt's threads
// run glib's main loop, whose memory moves between threads likewise.
#define MV_THREAD_CHECKER_SUPPRESSIONS \
    "called_from_lib:libQt6Core.so.6\n"  \
    "called_from_lib:libQt6Gui.so.6\n"   \
    "called_from_lib:libQt6Widgets.so.6\n" \
    "called_from_lib:libpng16.so.16\n"   \
    "called_from_lib:libQt6XcbQpa.so.6\n" \
    "called_from_lib:libxcb.so.1\n"      \
    "called_from_lib:libglib-2.0.so.0\n" \
    "race:QWaitCondition::\n"            \
    "race:QThreadPool\n"

extern "C" const char* __tsan_default_suppressions() { return MV_THREAD_CHECKER_SUPPRESSIONS; }

namespace {

// The programs a test starts read the same list from a file.
void ShareThreadCheckerSuppressions(const std::filesystem::path& dir) {
    const auto file = dir / "thread_checker.supp";
    std::ofstream(file) << MV_THREAD_CHECKER_SUPPRESSIONS;
    const char* current = std::getenv("TSAN_OPTIONS");
    const std::string options = (current ? std::string(current) + " " : std::string()) + "suppressions=" + file.string();
    setenv("TSAN_OPTIONS", options.c_str(), 1);
}

}  // namespace
#endif

int main(int argc, char** argv) {
    ::testing::InitGoogleMock(&argc, argv);
    const auto& dir = mv::testing::ProcessTempDir();
    const auto registry = dir / "registry";
    std::filesystem::create_directories(registry);
    setenv("MEROVANCE_REGISTRY", registry.c_str(), 1);
    // Servers this test starts meet it here, never another test's.
    setenv("MEROVANCE_COM_RUNTIME", (dir / "com").c_str(), 1);
#if defined(__SANITIZE_THREAD__)
    ShareThreadCheckerSuppressions(dir);
#endif
    const int result = RUN_ALL_TESTS();
    // Children forked by a test must not remove the folder their parent still uses.
    if (!std::getenv("MV_KEEP_TEST_DIRS")) {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    return result;
}
