#include "engine/translator/sentence_workers.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace mv {

namespace {

// More threads than this gain little: a batch rarely holds more sentences
// that parse for long.
constexpr unsigned kMostThreads = 8;

struct Batch {
    Batch(std::size_t n, const std::function<void(std::size_t)>& t) : count(n), task(t) {}
    const std::size_t count;
    const std::function<void(std::size_t)>& task;
    std::atomic<std::size_t> next{0};
    std::size_t done = 0;  // under the pool's lock
    std::condition_variable finished;
};

// Whether the machine has processors to spare: the system's load over the
// last minute below their number, read at most once a second. On a machine
// busy with other work, helpers only share the run's time among more
// threads, and cost more than they save.
bool ProcessorsToSpare(unsigned processors) {
    using Clock = std::chrono::steady_clock;
    static std::atomic<Clock::rep> readAt{0};
    static std::atomic<bool> spare{true};
    const Clock::rep now = Clock::now().time_since_epoch().count();
    const Clock::rep last = readAt.load(std::memory_order_relaxed);
    const Clock::rep second = std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)).count();
    if (last != 0 && now - last < second) return spare.load(std::memory_order_relaxed);
    readAt.store(now, std::memory_order_relaxed);
    double load = 0.0;
    if (FILE* file = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(file, "%lf", &load) != 1) load = 0.0;
        std::fclose(file);
    }
    spare.store(load < static_cast<double>(processors), std::memory_order_relaxed);
    return spare.load(std::memory_order_relaxed);
}

class SentenceWorkerPool {
public:
    static SentenceWorkerPool& Instance() {
        // Never destroyed: a worker may still be waiting on it as the process ends.
        static SentenceWorkerPool* pool = new SentenceWorkerPool();
        return *pool;
    }

    void Run(std::size_t count, const std::function<void(std::size_t)>& task) {
        auto batch = std::make_shared<Batch>(count, task);
        if (most_ > 0 && ProcessorsToSpare(most_ + 1)) {
            {
                std::lock_guard lock(lock_);
                queue_.push_back(batch);
                StartWorkers(std::min<std::size_t>(count - 1, most_));
            }
            ready_.notify_all();
        }
        Work(*batch);
        std::unique_lock lock(lock_);
        batch->finished.wait(lock, [&] { return batch->done == batch->count; });
        const auto queued = std::find(queue_.begin(), queue_.end(), batch);
        if (queued != queue_.end()) queue_.erase(queued);
    }

private:
    // A worker idle this long ends, so that a process at rest runs no threads of ours.
    static constexpr auto kIdleEnd = std::chrono::seconds(2);

    SentenceWorkerPool() : most_(std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads) - 1) {}

    // Under lock_.
    void StartWorkers(std::size_t wanted) {
        while (live_ < wanted) {
            try {
                std::thread([this] { WorkerLoop(); }).detach();
                ++live_;
            } catch (...) {
                return;  // fewer helpers; the callers do the rest
            }
        }
    }

    void Work(Batch& batch) {
        std::size_t ran = 0;
        for (std::size_t i; (i = batch.next.fetch_add(1)) < batch.count; ++ran) batch.task(i);
        if (ran == 0) return;
        std::lock_guard lock(lock_);
        batch.done += ran;
        if (batch.done == batch.count) batch.finished.notify_all();
    }

    void WorkerLoop() {
        for (;;) {
            std::shared_ptr<Batch> batch;
            {
                std::unique_lock lock(lock_);
                if (!ready_.wait_for(lock, kIdleEnd, [&] { return !queue_.empty(); })) {
                    --live_;
                    return;
                }
                batch = queue_.front();
                if (batch->next.load() >= batch->count) {
                    queue_.pop_front();
                    continue;
                }
            }
            Work(*batch);
        }
    }

    std::mutex lock_;
    std::condition_variable ready_;
    std::deque<std::shared_ptr<Batch>> queue_;
    const std::size_t most_;  // helpers beside the caller
    std::size_t live_ = 0;    // under lock_
};

}  // namespace

void ForEachOnSentenceWorkers(std::size_t count, const std::function<void(std::size_t)>& task) {
    // A run of one sentence starts no threads.
    if (count <= 1) {
        if (count == 1) task(0);
        return;
    }
    SentenceWorkerPool::Instance().Run(count, task);
}

}  // namespace mv
