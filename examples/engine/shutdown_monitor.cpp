/*
 * Runs a thread that sleeps until signalled, then waits for a quiet step and a zero count before
 * it calls shutdown_, once at most; the flags it shares with its callers are kept under mutex_.
 */
#include "examples/engine/shutdown_monitor.h"

namespace mv::examples {

ShutdownMonitor::ShutdownMonitor(LockCount lockCount, Shutdown shutdown, std::chrono::milliseconds step)
    : lockCount_(std::move(lockCount)), shutdown_(std::move(shutdown)), step_(step) {
    thread_ = std::thread([this] { Run(); });
}

ShutdownMonitor::~ShutdownMonitor() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void ShutdownMonitor::Signal() {
    {
        std::lock_guard lock(mutex_);
        activity_ = true;
        signalled_ = true;
    }
    changed_.notify_all();
}

bool ShutdownMonitor::ShutDown() const {
    std::lock_guard lock(mutex_);
    return shutDown_;
}

void ShutdownMonitor::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return signalled_ || stopping_; });
        if (stopping_) return;
        signalled_ = false;
        // Quiet for a whole step: no signal came within it.
        for (;;) {
            activity_ = false;
            // Each signal restarts the step: with 1000 ms, signals at 0 and 600 let the wait run
            // out at 1600.
            if (!changed_.wait_for(lock, step_, [this] { return signalled_ || stopping_; })) break;
            if (stopping_) return;
            signalled_ = false;
        }
        // lockCount_ runs under mutex_, so it must not call Signal or ShutDown.
        if (activity_ || lockCount_() != 0) continue;
        shutDown_ = true;
        // Unlocked first, so that shutdown_ may call either of them.
        lock.unlock();
        shutdown_();
        return;
    }
}

}  // namespace mv::examples
