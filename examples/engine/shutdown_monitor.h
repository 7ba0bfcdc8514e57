#pragma once
// The engine server's shutdown monitor: a thread that ends the server once
// it has stayed unused for a whole step (one second in the program). The
// module signals it whenever its lock count falls to zero; the monitor then
// waits step after step while signals keep coming, and when a step passes
// without one and the count is still zero it calls `shutdown` (which posts
// WM_QUIT to the main thread) and ends. The step is a constructor argument
// so that tests need not wait a second.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace mv::examples {

class ShutdownMonitor {
public:
    using LockCount = std::function<long()>;
    using Shutdown = std::function<void()>;

    ShutdownMonitor(LockCount lockCount, Shutdown shutdown,
                    std::chrono::milliseconds step = std::chrono::milliseconds(1000));
    // Stops the thread if it still runs.
    ~ShutdownMonitor();
    ShutdownMonitor(const ShutdownMonitor&) = delete;
    ShutdownMonitor& operator=(const ShutdownMonitor&) = delete;

    // The lock count fell to zero: activity marked, the event signalled.
    void Signal();
    // Whether `shutdown` has been called.
    bool ShutDown() const;

private:
    void Run();

    LockCount lockCount_;
    Shutdown shutdown_;
    const std::chrono::milliseconds step_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool signalled_ = false;  // the auto-reset event
    bool activity_ = false;
    bool stopping_ = false;
    bool shutDown_ = false;
    std::thread thread_;
};

}  // namespace mv::examples
