// The proxies' configuration applets as programs: registration, the mutex
// held while open (the add-in manager then leaves the switch alone), one
// applet of a kind at a time, and the mail port edited.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "addinsetup/addin_setup_doc.h"
#include "addinsetup/running_check.h"
#include "addinsetup/standins/configure_applet.h"
#include "addinsetup/tests/addinsetup_test_support.h"
#include "engine/server/tests/program_test_support.h"
#include "examples/applet/applet_reporter.h"

namespace mv::addinsetup {
namespace {

using namespace std::chrono_literals;
using mv::testing::BuiltProgramPath;

// Runs the built configuration program as a separate process and watches it through its named
// mutex, its exit codes and /proc. One test registers the program, opens the mail applet through
// the document object, and checks that while the applet holds its mutex a second start is refused
// and the document reports it as running; ending the process clears that state. The other reads
// and stores the proxy ports. The applet starts and ends in its own time, so the mutex is polled
// for about ten seconds at most.
bool WaitForMutex(const char* name, bool present) {
    for (int i = 0; i < 200; ++i) {
        if ((CPiloAddinSetupDoc::IsInstanceRunning(name) != 0) == present) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

// This process's child whose program file has that name; 0 when none.
pid_t ChildRunning(const std::string& name) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string field, comm, state;
        pid_t parent = 0;
        // If the process has gone meanwhile, the read fails and parent stays 0, which never equals
        // getpid().
        stat >> field >> comm >> state >> parent;
        if (parent != getpid()) continue;
        // The leading slash makes the whole file name match, not just its ending.
        if (ProcessImage(entry.path().string()).ends_with("/" + name)) return static_cast<pid_t>(std::stoi(pid));
    }
    return 0;
}

TEST(ConfigureAppletTest, OpenAppletHoldsItsMutexAndBlocksTheSwitch) {
    // Inherited by the applet, which then needs no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string program = BuiltProgramPath("PiloTQConfigure");
    ASSERT_EQ(0, mv::testing::RunProgram(program, "/RegServer"));
    std::string server;
    ASSERT_TRUE(FindProgIDServer("PiloTQMailConfigure.Application", server));
    EXPECT_EQ(server, program);
    EXPECT_TRUE(IsProgIDServerPresent(std::string("PiloTQWebConfigure.Application")));

    CPiloAddinSetupDoc::Setup setup;
    setup.places = HostPlaces{};
    CPiloAddinSetupDoc doc(std::move(setup));
    mv::applet::testing::RecordingReporter reporter;
    EXPECT_EQ(doc.GetMailTranslationState() & 1u, 1u);
    // Brought up by its ProgID, with its registration's switch.
    doc.ShowMailConfiguration();
    // The applet is a process of its own, so its mutex may appear only some time after the call
    // above; the checks that follow need it held.
    ASSERT_TRUE(WaitForMutex("PiloTQPop3Configure", true));
    EXPECT_FALSE(CPiloAddinSetupDoc::IsInstanceRunning("PiloTQWebConfigure"));
    EXPECT_EQ(mv::testing::RunProgram(program, "-mail"), 1);
    EXPECT_EQ(doc.IsMailConfigureRunning(), 1);
    ASSERT_EQ(reporter.messages.size(), 1u);
    EXPECT_EQ(reporter.messages[0].text, LoadAddinString(20030));
    EXPECT_EQ(doc.IsWebConfigureRunning(), 0);

    // Ended: the switch is free again.
    const pid_t applet = ChildRunning("PiloTQConfigure");
    ASSERT_GT(applet, 0);
    kill(applet, SIGTERM);
    // Reaps the child, so it has fully ended before the mutex is checked.
    waitpid(applet, nullptr, 0);
    EXPECT_TRUE(WaitForMutex("PiloTQPop3Configure", false));
    EXPECT_EQ(doc.IsMailConfigureRunning(), 0);

    ASSERT_EQ(0, mv::testing::RunProgram(program, "/UnregServer"));
    EXPECT_FALSE(IsProgIDServerPresent(std::string("PiloTQMailConfigure.Application")));
}

TEST(ConfigureAppletTest, PortsShownAndStored) {
    unsetenv("MEROVANCE_WEBPROXY_FIRST_PORT");
    EXPECT_EQ(StoredProxyPort(AppletKind::kWeb), 8080);
    EXPECT_EQ(StoredProxyPort(AppletKind::kMail), 110);
    StoreProxyPort(AppletKind::kMail, 11110);
    EXPECT_EQ(StoredProxyPort(AppletKind::kMail), 11110);
    StoreProxyPort(AppletKind::kWeb, 9000);
    // A stored web port is not read back: after 9000 the answer is still 8080, while mail returned
    // its stored 11110.
    EXPECT_EQ(StoredProxyPort(AppletKind::kWeb), 8080);
}

}  // namespace
}  // namespace mv::addinsetup
