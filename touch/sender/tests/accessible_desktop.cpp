/*
 * Builds a private desktop for tests: a virtual display, a session bus and the accessibility
 * launcher, in that order because each later step needs the earlier ones. Child processes are
 * owned by StartedProgram, which ends them on destruction. A failed step records its reason in
 * problem_ and leaves the rest unstarted. The display and bus addresses are put into this
 * process's environment, so code under test and later children find them, and are removed at the
 * end.
 */
#include "touch/sender/tests/accessible_desktop.h"

#include <gio/gio.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <thread>

#include "testsupport/temp_dir.h"

// POSIX leaves the declaration of this variable to the program.
extern char** environ;

namespace mv::testing {

using namespace std::chrono_literals;

namespace {

// Whether `name` has an owner on the bus at `address`, asked until `limit`
// passes: the accessibility bus is found by that name, and a program that
// asks before the launcher has claimed it goes on without accessibility.
bool WaitForBusName(const std::string& address, const char* name, std::chrono::milliseconds limit) {
    GError* error = nullptr;
    // Opens a connection of its own to the given address instead of the shared session one, so it
    // can be closed here without affecting other users.
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    g_clear_error(&error);
    if (!bus) return false;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool owned = false;
    while (!owned && std::chrono::steady_clock::now() < deadline) {
        GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", "NameHasOwner",
                                                      g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"),
                                                      G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
        // A failed query is not final; the loop asks again until the deadline.
        g_clear_error(&error);
        if (reply) {
            gboolean has = FALSE;
            g_variant_get(reply, "(b)", &has);
            g_variant_unref(reply);
            owned = has;
        }
        if (!owned) std::this_thread::sleep_for(50ms);
    }
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    return owned;
}

}  // namespace

// Starts the program with a copy of the current environment plus the extra entries. The first
// argument must be a path, since posix_spawn does not search PATH.
StartedProgram::StartedProgram(std::vector<std::string> arguments, const std::vector<std::string>& extraEnvironment) {
    std::vector<std::string> environment;
    for (char** at = environ; *at; ++at) environment.emplace_back(*at);
    environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
    std::vector<char*> argv, envp;
    // The pointers refer into the strings of both vectors, so these must be complete before this
    // point and stay unchanged until the spawn.
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
}

StartedProgram::~StartedProgram() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    // Gives the program about two seconds (100 times 20 ms) to end after SIGTERM. The loop also
    // stops once waitpid has collected it.
    for (int i = 0; i < 100 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i) std::this_thread::sleep_for(20ms);
    // Zero means that the child is still running. If the loop has already collected it, waitpid
    // returns -1 here and no SIGKILL is sent.
    if (waitpid(pid_, nullptr, WNOHANG) == 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

// Asking also collects a child that has ended; later calls then get an error from waitpid and
// still answer false.
bool StartedProgram::Running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

bool WaitForFile(const std::filesystem::path& path, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const auto ready = [&] {
        std::error_code error;
        const auto status = std::filesystem::status(path, error);
        if (error || !std::filesystem::exists(status)) return false;
        // A regular file must have content, since it may exist before its writer has filled it.
        // Others, such as the bus's socket, are ready once they exist.
        return !std::filesystem::is_regular_file(status) || std::filesystem::file_size(path, error) > 0;
    };
    while (!ready()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

AccessibleDesktop::AccessibleDesktop() {
    const char* bus = "/usr/bin/dbus-daemon";
    const char* launcher = "/usr/libexec/at-spi-bus-launcher";
    for (const char* program : {bus, launcher})
        if (!std::filesystem::exists(program)) {
            problem_ = std::string(program) + " is missing (tools/setup installs it)";
            return;
        }
    if (Display().empty()) {
        problem_ = "Xvfb did not start";
        return;
    }
    // The socket lies in the process's own temporary directory, which keeps this bus apart from
    // the user's session bus.
    const std::string busPath = (ProcessTempDir() / "session_bus").string();
    const std::string busAddress = "unix:path=" + busPath;
    bus_ = std::make_unique<StartedProgram>(
        std::vector<std::string>{bus, "--session", "--nofork", "--address=" + busAddress});
    if (!WaitForFile(busPath, 20s)) {
        problem_ = "the session bus did not start";
        return;
    }
    // Set before the launcher starts, because StartedProgram copies the environment at that
    // moment.
    setenv("DISPLAY", Display().c_str(), 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", busAddress.c_str(), 1);
    accessibility_ = std::make_unique<StartedProgram>(std::vector<std::string>{launcher, "--launch-immediately"});
    // The name must have an owner and the launcher must still be running; either one missing
    // counts as a failed start.
    if (!WaitForBusName(busAddress, "org.a11y.Bus", 60s) || !accessibility_->Running())
        problem_ = "the accessibility bus did not start";
}

AccessibleDesktop::~AccessibleDesktop() {
    // The launcher is a client of the session bus, so it ends first.
    accessibility_.reset();
    bus_.reset();
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("DISPLAY");
}

// Reads pairs of numbers separated by white space and stops at the first incomplete one: "10 20
// 30" gives one point. A file that cannot be opened gives an empty list.
std::vector<ScreenPoint> ReadScreenPoints(const std::filesystem::path& file) {
    std::vector<ScreenPoint> points;
    std::ifstream in(file);
    for (ScreenPoint point; in >> point.x >> point.y;) points.push_back(point);
    return points;
}

}  // namespace mv::testing
