#pragma once
// A desktop of a test's own with the accessibility stack running: a virtual
// display (Xvfb), a session bus and the accessibility bus on it. Programs
// started after it inherit both through the environment it sets.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "quick/tests/x_display.h"

namespace mv::testing {

// A program started with this process's environment and extra variables,
// ended (and waited for) with its owner.
class StartedProgram {
public:
    StartedProgram(std::vector<std::string> arguments, const std::vector<std::string>& extraEnvironment = {});
    ~StartedProgram();
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;
    pid_t Pid() const { return pid_; }
    bool Running() const;

private:
    pid_t pid_ = -1;
};

class AccessibleDesktop {
public:
    // Starts the display and the buses and points DISPLAY and
    // DBUS_SESSION_BUS_ADDRESS of this process at them.
    AccessibleDesktop();
    ~AccessibleDesktop();
    // Empty when the desktop runs, else what is missing or failed.
    const std::string& Problem() const { return problem_; }
    const std::string& Display() const { return display_.Name(); }

private:
    VirtualDisplay display_;
    std::string problem_;
    std::unique_ptr<StartedProgram> bus_, accessibility_;
};

// A socket once it exists; a plain file once it has content.
bool WaitForFile(const std::filesystem::path& path, std::chrono::milliseconds limit);

// Lines of "x y" that the test window wrote: the screen points of the
// characters it was asked for.
struct ScreenPoint {
    int x = 0;
    int y = 0;
};
std::vector<ScreenPoint> ReadScreenPoints(const std::filesystem::path& file);

}  // namespace mv::testing
