#include "platform/net/worker_pool.h"

#include <chrono>
#include <thread>

namespace mv::net {

WorkerPool::~WorkerPool() {
    std::unique_lock lock(mutex_);
    stopping_ = true;
    work_.notify_all();
    ended_.wait(lock, [this] { return workers_ == 0; });
}

WorkerPool& WorkerPool::Shared() {
    static WorkerPool* pool = new WorkerPool();
    return *pool;
}

void WorkerPool::Run(std::function<void()> task) {
    std::unique_lock lock(mutex_);
    tasks_.push_back(std::move(task));
    if (tasks_.size() <= idle_) {
        // Woken after the unlock, the worker does not wait for this thread's lock.
        lock.unlock();
        work_.notify_one();
        return;
    }
    try {
        std::thread([this] { WorkerLoop(); }).detach();
        ++workers_;
    } catch (...) {
        tasks_.pop_back();
        throw;
    }
}

void WorkerPool::WorkerLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idle_;
        const bool woken = work_.wait_for(lock, std::chrono::milliseconds(idleMilliseconds_),
                                          [this] { return !tasks_.empty() || stopping_; });
        --idle_;
        if (!woken || tasks_.empty()) break;
        std::function<void()> task = std::move(tasks_.front());
        tasks_.pop_front();
        lock.unlock();
        try {
            task();
        } catch (...) {
            // A task's failure is its own.
        }
        task = nullptr;
        lock.lock();
    }
    --workers_;
    // Notified under the lock: the destructor may free the pool right after.
    ended_.notify_all();
}

std::size_t WorkerPool::Workers() const {
    std::lock_guard lock(mutex_);
    return workers_;
}

std::size_t WorkerPool::IdleWorkers() const {
    std::lock_guard lock(mutex_);
    return idle_;
}

}  // namespace mv::net
