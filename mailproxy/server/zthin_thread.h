#pragma once
// The shape of every worker of the mail proxy: a start hook, one pass of work
// each time the thread is woken, a stop hook, a stop request any thread may
// make, and a stop that waits until the thread has ended.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace mv::mail {

class ZThinThread {
public:
    ZThinThread() = default;
    ZThinThread(const ZThinThread&) = delete;
    ZThinThread& operator=(const ZThinThread&) = delete;
    // Owners call Stop first; the destructor only joins a thread that has ended.
    virtual ~ZThinThread();

    // Clears the stop flag and starts the thread.
    void Start();
    // Sets the stop flag. Overrides close their socket first, so that a
    // thread blocked on it wakes up.
    virtual void RequestStop();
    // RequestStop, a wake-up, then waits until the thread has ended. Never
    // from the thread itself.
    void Stop();
    // Lets one more pass of DoWork run.
    void Wake();
    bool StopRequested() const { return stop_.load(std::memory_order_acquire); }
    bool Finished() const;

protected:
    virtual void OnStart() {}
    virtual void DoWork() = 0;
    virtual void OnStop() {}

private:
    void ThreadProc();

    std::atomic<bool> stop_{false};
    mutable std::mutex lock_;
    std::condition_variable changed_;
    bool woken_ = false;
    bool finished_ = true;
    std::thread thread_;
};

}  // namespace mv::mail
