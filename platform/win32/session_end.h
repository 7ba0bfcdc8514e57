#pragma once
// The end of the desktop session as this platform gives it: SIGTERM. The
// signal is taken on a thread of its own, so that the handler may call COM
// or post to a window; every other thread must keep it blocked, which
// BlockSessionEndSignal does for the calling thread and the threads it
// starts afterwards (call it first thing in main).

#include <atomic>
#include <functional>
#include <thread>

namespace mv {

void BlockSessionEndSignal();

class SessionEndWatcher {
public:
    // `endSession` runs on the watcher's thread, at most once.
    explicit SessionEndWatcher(std::function<void()> endSession);
    ~SessionEndWatcher();
    SessionEndWatcher(const SessionEndWatcher&) = delete;
    SessionEndWatcher& operator=(const SessionEndWatcher&) = delete;

private:
    std::function<void()> endSession_;
    std::atomic<bool> leaving_{false};
    std::thread thread_;
};

}  // namespace mv
