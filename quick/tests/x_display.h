#pragma once
// A virtual X display of a test's own (Xvfb), and what a window manager
// would do to the windows of a program shown on it.

#include <sys/types.h>

#include <chrono>
#include <string>

namespace mv::testing {

class VirtualDisplay {
public:
    // Starts Xvfb on a free display number; Name() is empty when it failed.
    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // ":N", the value for DISPLAY.
    const std::string& Name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

// A real program (xclip) owning the display's primary selection with these
// bytes, offered as `target` only, for as long as this object lives.
class SelectionOwner {
public:
    SelectionOwner(const std::string& display, const std::string& bytes, const std::string& target = "UTF8_STRING");
    ~SelectionOwner();
    SelectionOwner(const SelectionOwner&) = delete;
    SelectionOwner& operator=(const SelectionOwner&) = delete;
    // Whether it took the selection.
    bool Owns() const { return owns_; }

private:
    pid_t pid_ = -1;
    bool owns_ = false;
};

// A client that takes the primary selection and never answers for it.
class SilentSelectionOwner {
public:
    explicit SilentSelectionOwner(const std::string& display);
    ~SilentSelectionOwner();
    SilentSelectionOwner(const SilentSelectionOwner&) = delete;
    SilentSelectionOwner& operator=(const SilentSelectionOwner&) = delete;
    bool Owns() const { return owns_; }

private:
    void* display_ = nullptr;
    bool owns_ = false;
};

// The top-level window of the process that is mapped (viewable), waiting up
// to `limit`; 0 when there is none.
unsigned long WaitForShownWindow(const std::string& display, pid_t pid, std::chrono::milliseconds limit);
// Whether the window is mapped now.
bool WindowShown(const std::string& display, unsigned long window);
// Asks the window to close, as a window manager's close button does.
bool RequestWindowClose(const std::string& display, unsigned long window);

}  // namespace mv::testing
