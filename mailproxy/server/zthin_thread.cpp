/*
 * Runs one worker thread around a stop flag and two flags guarded by lock_: Wake sets woken_,
 * ThreadProc clears it before one DoWork pass, and finished_ tells Stop that OnStop has returned.
 */
#include "mailproxy/server/zthin_thread.h"

namespace mv::mail {

ZThinThread::~ZThinThread() {
    if (thread_.joinable()) {
        // A thread cannot join itself, and destroying a joinable std::thread ends the process, so
        // it is detached here.
        if (thread_.get_id() == std::this_thread::get_id()) {
            thread_.detach();
        } else {
            thread_.join();
        }
    }
}

void ZThinThread::Start() {
    stop_.store(false, std::memory_order_release);
    {
        std::lock_guard<std::mutex> guard(lock_);
        finished_ = false;
        woken_ = false;
    }
    thread_ = std::thread([this] { ThreadProc(); });
}

void ZThinThread::RequestStop() { stop_.store(true, std::memory_order_release); }

void ZThinThread::Wake() {
    std::lock_guard<std::mutex> guard(lock_);
    woken_ = true;
    changed_.notify_all();
}

bool ZThinThread::Finished() const {
    std::lock_guard<std::mutex> guard(lock_);
    return finished_;
}

void ZThinThread::Stop() {
    // The flag goes up before the wake-up, so the woken thread leaves its loop without another
    // pass.
    RequestStop();
    Wake();
    {
        std::unique_lock<std::mutex> guard(lock_);
        changed_.wait(guard, [this] { return finished_; });
    }
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void ZThinThread::ThreadProc() {
    OnStart();
    while (!StopRequested()) {
        {
            std::unique_lock<std::mutex> guard(lock_);
            changed_.wait(guard, [this] { return woken_; });
            // Wakes made before this point merge into one pass.
            woken_ = false;
        }
        if (StopRequested()) break;
        DoWork();
    }
    OnStop();
    std::lock_guard<std::mutex> guard(lock_);
    finished_ = true;
    changed_.notify_all();
}

}  // namespace mv::mail
