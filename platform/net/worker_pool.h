#pragma once
// Threads that are kept for the next task: a task runs at once on an idle
// worker or on a new thread (never queued behind another task), and a worker
// without work for a while ends. Saves making a thread (and its stack) for
// every connection or download.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace mv::net {

class WorkerPool {
public:
    explicit WorkerPool(unsigned idleMilliseconds = 10000) : idleMilliseconds_(idleMilliseconds) {}
    // Runs what was handed over and waits until every worker has ended.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Throws std::system_error when a needed thread cannot be made.
    void Run(std::function<void()> task);

    // The process's pool, never destroyed.
    static WorkerPool& Shared();

    std::size_t Workers() const;
    // Workers waiting for a task.
    std::size_t IdleWorkers() const;

private:
    void WorkerLoop();

    const unsigned idleMilliseconds_;
    mutable std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable ended_;
    std::deque<std::function<void()>> tasks_;
    std::size_t idle_ = 0;
    std::size_t workers_ = 0;
    bool stopping_ = false;
};

}  // namespace mv::net
