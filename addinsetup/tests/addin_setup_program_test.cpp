// The PiloAddinSetup program as a real process.

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "addinsetup/component_list.h"
#include "addinsetup/tests/addinsetup_test_support.h"
#include "testsupport/built_programs.h"
#include "testsupport/process_tools.h"

namespace mv::addinsetup {
namespace {

using namespace mv::addinsetup::testing;
using namespace std::chrono_literals;

const std::string kClassId = "{DB648A90-9141-42AD-BA01-FAF281B13FEC}";

TEST(AddinSetupProgramTest, RegistrationRunsEndWithSuccess) {
    EXPECT_EQ(mv::testing::RunBuiltProgram("PiloAddinSetup", {"/RegServer"}), 0);
    std::string server;
    EXPECT_TRUE(ReadBoundedString(HKEY_CLASSES_ROOT, "CLSID\\" + kClassId + "\\LocalServer32", nullptr, 4096, server));
    EXPECT_EQ(server, mv::testing::BuiltFile("PiloAddinSetup"));
    EXPECT_EQ(mv::testing::RunBuiltProgram("PiloAddinSetup", {"-UnregServer"}), 0);
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "CLSID\\" + kClassId));
}

// A second start shows the first and ends with failure, also with a
// registration switch, which then registers nothing.
TEST(AddinSetupProgramTest, SecondStartHandsOverToTheFirst) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    unsetenv("DISPLAY");
    ASSERT_EQ(mv::testing::RunBuiltProgram("PiloAddinSetup", {"/RegServer"}), 0);
    const pid_t first = mv::testing::SpawnBuiltProgram("PiloAddinSetup", {"-Embedding"});
    ASSERT_GT(first, 0);
    ASSERT_TRUE(mv::testing::WaitUntilClassOffered(kClassId, true, 20s));
    RegDeleteTreeA(HKEY_CLASSES_ROOT, ("CLSID\\" + kClassId).c_str());
    EXPECT_NE(mv::testing::RunBuiltProgram("PiloAddinSetup", {"/RegServer"}), 0);
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "CLSID\\" + kClassId));
    // Shown by the hand-over, the first instance keeps running.
    EXPECT_EQ(mv::testing::WaitForExit(first, 300ms), -1);
}

}  // namespace
}  // namespace mv::addinsetup
