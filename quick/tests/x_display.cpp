/*
 * Starts Xvfb and xclip as child processes and inspects or drives the resulting display through
 * Xlib. VirtualDisplay supplies the ":N" name that the rest takes, so it has to outlive everything
 * that connects to it. Constructors do not throw when a child or connection fails to start; they
 * leave an empty name or a false owns_ for the test to check. The free functions open a connection
 * of their own per call, while SilentSelectionOwner holds one for its whole life.
 */
#include "quick/tests/x_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "testsupport/temp_dir.h"

extern char** environ;

namespace mv::testing {
namespace {

using namespace std::chrono_literals;

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

DisplayPtr Open(const std::string& name) { return DisplayPtr(XOpenDisplay(name.c_str())); }

// The process id a client stored on the window, or -1.
long WindowPid(Display* display, Window window) {
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &left, &data) ==
            Success &&
        data && count == 1 && format == 32) {
        // Xlib delivers format 32 items as longs, which take 8 bytes on 64-bit systems, so the
        // value is read through unsigned long and not a 32-bit type.
        pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    }
    // Xlib can allocate data even for a property that fails the checks above, so the release does
    // not depend on them.
    if (data) XFree(data);
    return pid;
}

bool Viewable(Display* display, Window window) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

}  // namespace

VirtualDisplay::VirtualDisplay() {
    int channel[2];
    if (pipe(channel) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The read end first: when it is descriptor 3 itself, closing it after
    // the copy would close the copy.
    posix_spawn_file_actions_addclose(&actions, channel[0]);
    // Descriptor 3 is the one named after -displayfd below; the two must agree.
    posix_spawn_file_actions_adddup2(&actions, channel[1], 3);
    std::vector<std::string> arguments = {"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24",
                                          "-nolisten", "tcp", "-noreset"};
    // These pointers refer to the strings' own buffers, so the arguments must stay unchanged until
    // the spawn has returned.
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int started = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's write end closed, an Xvfb that exits early gives end of file at once
    // instead of a wait for the timeout.
    close(channel[1]);
    if (started != 0) {
        // The id is unspecified after a failed spawn; -1 keeps the destructor from signalling some
        // other process.
        pid_ = -1;
        close(channel[0]);
        return;
    }
    // Xvfb writes its display number once it accepts clients.
    std::string number;
    pollfd wait{channel[0], POLLIN, 0};
    // The 20 seconds apply to each byte, not to the whole number. Reading "99" and a line feed
    // gives the name ":99"; end of file or a timeout before the first digit leaves it empty.
    while (poll(&wait, 1, 20000) > 0) {
        char c = 0;
        if (read(channel[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(channel[0]);
    if (!number.empty()) name_ = ":" + number;
}

VirtualDisplay::~VirtualDisplay() {
    // kill() treats 0 and negative ids as process groups, so they must not reach it.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
}

namespace {

Window SelectionOwnerWindow(const std::string& name) {
    DisplayPtr display = Open(name);
    return display ? XGetSelectionOwner(display.get(), XA_PRIMARY) : None;
}

// Waits until the selection has an owner other than `before`.
bool WaitForNewOwner(const std::string& name, Window before) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
        const Window now = SelectionOwnerWindow(name);
        if (now != None && now != before) return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

}  // namespace

SelectionOwner::SelectionOwner(const std::string& display, const std::string& bytes, const std::string& target) {
    // Gives each owner in this process its own file, selection_1, selection_2 and so on, even when
    // several threads create them.
    static std::atomic<int> serial{0};
    const std::string file = (ProcessTempDir() / ("selection_" + std::to_string(++serial))).string();
    // The temporary stream is flushed and closed at the end of this statement, before xclip opens
    // the file.
    std::ofstream(file, std::ios::binary) << bytes;
    // Must be read before the spawn: afterwards it could already be xclip's own window, and the
    // wait would never see a change.
    const Window before = SelectionOwnerWindow(display);
    // -quiet keeps xclip in the foreground, so pid_ stays the process that holds the selection.
    std::vector<std::string> arguments = {"xclip", "-quiet", "-display", display, "-selection", "primary",
                                          "-target", target, "-in", file};
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // Runs after descriptor 1 was opened, so that errors go to /dev/null too.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const int started = posix_spawnp(&pid_, "xclip", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        pid_ = -1;
        return;
    }
    owns_ = WaitForNewOwner(display, before);
}

SelectionOwner::~SelectionOwner() {
    if (pid_ <= 0) return;
    // The X server drops a client's selection when its connection closes, so ending xclip also
    // releases the selection.
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
}

SilentSelectionOwner::SilentSelectionOwner(const std::string& name) {
    Display* display = XOpenDisplay(name.c_str());
    if (!display) return;
    display_ = display;
    // The window is never mapped and no code here reads events, so requests for the selection stay
    // unanswered.
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display, XA_PRIMARY, window, CurrentTime);
    XSync(display, False);
    // XSetSelectionOwner reports no result, so the server is asked who owns the selection now.
    owns_ = XGetSelectionOwner(display, XA_PRIMARY) == window;
}

SilentSelectionOwner::~SilentSelectionOwner() {
    if (display_) XCloseDisplay(static_cast<Display*>(display_));
}

unsigned long WaitForShownWindow(const std::string& name, pid_t pid, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    DisplayPtr display = Open(name);
    if (!display) return 0;
    // The body runs before the deadline is tested, so even a zero limit gets one look. Only direct
    // children of the root are examined; a window that a window manager put inside a frame would
    // not be found.
    do {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        Window found = 0;
        if (XQueryTree(display.get(), DefaultRootWindow(display.get()), &root, &parent, &children, &count)) {
            for (unsigned int i = 0; i < count && !found; ++i) {
                if (WindowPid(display.get(), children[i]) == pid && Viewable(display.get(), children[i])) {
                    found = children[i];
                }
            }
            if (children) XFree(children);
        }
        if (found) return found;
        std::this_thread::sleep_for(50ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return 0;
}

bool WindowShown(const std::string& name, unsigned long window) {
    DisplayPtr display = Open(name);
    return display && Viewable(display.get(), window);
}

bool RequestWindowClose(const std::string& name, unsigned long window) {
    DisplayPtr display = Open(name);
    if (!display) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display.get(), "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display.get(), "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created the window. A nonzero
    // result means it was sent, not that the window closed.
    const bool sent = XSendEvent(display.get(), window, False, NoEventMask, &event) != 0;
    XSync(display.get(), False);
    return sent;
}

}  // namespace mv::testing
