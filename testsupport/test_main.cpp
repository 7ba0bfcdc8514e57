// Test main shared by every module: each test process gets a temporary folder
// and a registry of its own, so tests never see each other's state.

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testsupport/temp_dir.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleMock(&argc, argv);
    const auto& dir = mv::testing::ProcessTempDir();
    const auto registry = dir / "registry";
    std::filesystem::create_directories(registry);
    setenv("MEROVANCE_REGISTRY", registry.c_str(), 1);
    // Servers this test starts meet it here, never another test's.
    setenv("MEROVANCE_COM_RUNTIME", (dir / "com").c_str(), 1);
    const int result = RUN_ALL_TESTS();
    // Children forked by a test must not remove the folder their parent still uses.
    if (!std::getenv("MV_KEEP_TEST_DIRS")) {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    return result;
}
