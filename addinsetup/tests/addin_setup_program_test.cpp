// The PiloAddinSetup program as a real process.

#include <gtest/gtest.h>

#include <signal.h>

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>
#include <cstdlib>
#include <string>

#include "addinsetup/component_list.h"
#include "addinsetup/program/qt_addin_setup_host.h"
#include "interfaces/addinsetup.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/remote/remote.h"
#include "addinsetup/tests/addinsetup_test_support.h"
#include "testsupport/built_programs.h"
#include "testsupport/process_tools.h"

namespace mv::addinsetup {
namespace {

using namespace mv::addinsetup::testing;
using namespace std::chrono_literals;

// Runs the built PiloAddinSetup as separate processes and judges it from outside, by exit codes,
// registry keys, and whether its COM class is offered. The tests begin with a /RegServer run,
// which writes the LocalServer32 path to the program. Where an instance is spawned directly, the
// test waits until the class is offered before it goes on. Automation calls go through
// CreateRemote, and releasing its pointer is part of what is tested.
const std::string kClassId = "{DB648A90-9141-42AD-BA01-FAF281B13FEC}";

TEST(AddinSetupProgramTest, RegistrationRunsEndWithSuccess) {
    EXPECT_EQ(mv::testing::RunBuiltProgram("PiloAddinSetup", {"/RegServer"}), 0);
    std::string server;
    // The registered path must be that of the very program that ran, and the unregistering run
    // must then take the whole class key away.
    EXPECT_TRUE(ReadBoundedString(HKEY_CLASSES_ROOT, "CLSID\\" + kClassId + "\\LocalServer32", nullptr, 4096, server));
    EXPECT_EQ(server, mv::testing::BuiltFile("PiloAddinSetup"));
    EXPECT_EQ(mv::testing::RunBuiltProgram("PiloAddinSetup", {"-UnregServer"}), 0);
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "CLSID\\" + kClassId));
}

// A second start shows the first and ends with failure, also with a
// registration switch, which then registers nothing.
TEST(AddinSetupProgramTest, SecondStartHandsOverToTheFirst) {
    // Set before the program is spawned: with Qt's offscreen platform and no DISPLAY it needs no
    // desktop to create its windows.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    unsetenv("DISPLAY");
    ASSERT_EQ(mv::testing::RunBuiltProgram("PiloAddinSetup", {"/RegServer"}), 0);
    const pid_t first = mv::testing::SpawnBuiltProgram("PiloAddinSetup", {"-Embedding"});
    ASSERT_GT(first, 0);
    // Without this wait the second start could come before the first instance is up, and would
    // then register instead of handing over.
    ASSERT_TRUE(mv::testing::WaitUntilClassOffered(kClassId, true, 20s));
    // The earlier /RegServer run left this key. It is deleted so that finding it absent below
    // proves that the second start wrote nothing.
    RegDeleteTreeA(HKEY_CLASSES_ROOT, ("CLSID\\" + kClassId).c_str());
    EXPECT_NE(mv::testing::RunBuiltProgram("PiloAddinSetup", {"/RegServer"}), 0);
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "CLSID\\" + kClassId));
    // Shown by the hand-over, the first instance keeps running.
    EXPECT_EQ(mv::testing::WaitForExit(first, 300ms), -1);
}

// CLSCTX_LOCAL_SERVER asks for the object in a server process, not in the test's own. A failure is
// recorded here but does not stop the caller, so callers assert the pointer before they use it.
ComPtr<IPiloAddinSetup2> CreateRemote() {
    ComPtr<IPiloAddinSetup2> object;
    EXPECT_EQ(CoCreateInstance(CLSID_CPiloAddinSetup, nullptr, CLSCTX_LOCAL_SERVER, IID_IPiloAddinSetup2,
                               object.ReleaseAndGetVoidAddressOf()),
              S_OK);
    return object;
}

// Started by COM: no window until Show; the all-at-once runs write their
// status, make their recorded call and end the instance with the release.
TEST(AddinSetupProgramTest, AutomationAcrossProcesses) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    unsetenv("DISPLAY");
    // Install-all installs for real: into a home of the test's own.
    mv::testing::TempDir home;
    setenv("HOME", home.path().c_str(), 1);
    // HOME alone is not enough: a set XDG_CONFIG_HOME takes precedence over ~/.config, and
    // CHROME_CONFIG_HOME could lead the browser's files elsewhere, so the one is redirected and
    // the other removed.
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    unsetenv("CHROME_CONFIG_HOME");
    ASSERT_EQ(mv::testing::RunBuiltProgram("PiloAddinSetup", {"/RegServer"}), 0);
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    com::SetLocalServersRunApart(true);
    {
        // The braces decide when the instance ends: the pointer is released at the closing one,
        // and the wait that follows relies on it.
        auto setup = CreateRemote();
        ASSERT_TRUE(setup);
        // Starts at -1 so that the 0 expected below must have been written by the call; after Show
        // the variable starts at 0 for the same reason.
        LONG window = -1;
        EXPECT_EQ(setup->GetHwnd(&window), S_OK);
        EXPECT_EQ(window, 0);
        LONG status = 0;
        EXPECT_EQ(setup->AddAddinAll(&status), S_OK);
        EXPECT_EQ(status, 1);
    }
    // Waits until the class is gone, so that the next CreateRemote gets a new instance and not the
    // one that is ending.
    EXPECT_TRUE(mv::testing::WaitUntilClassOffered(kClassId, false, 20s));
    std::string call;
    EXPECT_TRUE(ReadBoundedString(HKEY_CURRENT_USER, kRecordedCallsKey, "InstallAll", 64, call));
    {
        auto setup = CreateRemote();
        ASSERT_TRUE(setup);
        LONG status = 0;
        EXPECT_EQ(setup->RemovAddinAll(&status), S_OK);
        EXPECT_EQ(status, 1);
    }
    EXPECT_TRUE(mv::testing::WaitUntilClassOffered(kClassId, false, 20s));
    EXPECT_TRUE(ReadBoundedString(HKEY_CURRENT_USER, kRecordedCallsKey, "RemoveAll", 64, call));
    // The same three numbers as in RemoveAll(0, 1, 1): no messages, but both add-ins and settings.
    // For InstallAll only the presence of a record is checked.
    EXPECT_EQ(call, "0,1,1");
    {
        auto setup = CreateRemote();
        ASSERT_TRUE(setup);
        EXPECT_EQ(setup->Show(), S_OK);
        LONG window = 0;
        EXPECT_EQ(setup->GetHwnd(&window), S_OK);
        EXPECT_NE(window, 0);
    }
    // Shown, the window outlives its client.
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(mv::testing::ClassOffered(kClassId));
    CoUninitialize();
    // The shown instance does not end with its client, so the test has to end it. COM started it,
    // so there is no pid from a spawn and the instances are looked up by program name.
    for (pid_t pid : mv::testing::ProgramInstancesOfThisRuntime("PiloAddinSetup")) kill(pid, SIGKILL);
}

// The desktop's end of the session (SIGTERM) saves the window's place and ends the program.
TEST(AddinSetupProgramTest, SessionEndSavesThePositionAndEnds) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    unsetenv("DISPLAY");
    ASSERT_EQ(mv::testing::RunBuiltProgram("PiloAddinSetup", {"/RegServer"}), 0);
    const pid_t program = mv::testing::SpawnBuiltProgram("PiloAddinSetup", {"/StartMenu"});
    ASSERT_GT(program, 0);
    ASSERT_TRUE(mv::testing::WaitUntilClassOffered(kClassId, true, 20s));
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    com::SetLocalServersRunApart(true);
    LONG window = 0;
    {
        // The spawned program already offers the class, so this pointer is meant to reach it and
        // not start another; the window handle then shows that /StartMenu opened a window.
        auto setup = CreateRemote();
        ASSERT_TRUE(setup);
        EXPECT_EQ(setup->GetHwnd(&window), S_OK);
    }
    // The client is released and COM closed before the signal, so the program's end comes from
    // SIGTERM and not from a lost client.
    CoUninitialize();
    EXPECT_NE(window, 0);
    kill(program, SIGTERM);
    // The key is checked only after the exit, because the position is saved on the way out.
    EXPECT_EQ(mv::testing::WaitForExit(program, 10s), 0);
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "Software\\Merovance\\PiloAddinSetup\\WindowPosition"));
}

}  // namespace
}  // namespace mv::addinsetup
