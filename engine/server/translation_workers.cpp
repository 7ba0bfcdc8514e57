#include "engine/server/translation_workers.h"

#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/com/apartment.h"
#include "platform/com/error_info.h"

namespace mv {

namespace {

// More idle workers than this end after their run: a burst of runs leaves no
// crowd of threads behind it.
constexpr std::size_t kMaxIdleWorkers = 16;

// What the workers share; each holds it too, so that one still busy when the
// pool goes finds it there.
struct PoolState {
    struct Worker {
        std::thread thread;
        std::condition_variable wake;
        std::function<void()> job;
        std::function<void()> finished;
        bool busy = false;
        bool ended = false;
    };

    std::mutex mutex;
    std::list<std::shared_ptr<Worker>> workers;
    // Idle workers, the last one to finish on top: its caches are the warmest.
    std::vector<Worker*> idle;
    bool closing = false;

    static void Loop(const std::shared_ptr<PoolState>& state, Worker& self) {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        std::unique_lock lock(state->mutex);
        for (;;) {
            self.wake.wait(lock, [&] { return self.job || state->closing; });
            if (!self.job) break;
            std::function<void()> job = std::move(self.job);
            std::function<void()> finished = std::move(self.finished);
            self.job = nullptr;
            self.finished = nullptr;
            self.busy = true;
            lock.unlock();
            job();
            job = nullptr;
            // A thread's error object would otherwise outlive its run and
            // show in the next one, as it did not while each run had a thread.
            SetErrorInfo(0, nullptr);
            lock.lock();
            self.busy = false;
            const bool stays = !state->closing && state->idle.size() < kMaxIdleWorkers;
            if (stays) state->idle.push_back(&self);
            // Told once the worker can be had again, so that the caller's next
            // run finds it.
            lock.unlock();
            if (finished) finished();
            lock.lock();
            if (!stays) break;
        }
        self.ended = true;
        lock.unlock();
        CoUninitialize();
    }

    // Under mutex: joins the workers that have left their loop.
    void ReapEnded() {
        for (auto it = workers.begin(); it != workers.end();) {
            if (!(*it)->ended) {
                ++it;
                continue;
            }
            (*it)->thread.join();
            it = workers.erase(it);
        }
    }
};

class WorkerPool {
public:
    bool Run(std::function<void()> job, std::function<void()> finished) {
        std::lock_guard guard(state_->mutex);
        state_->ReapEnded();
        if (!state_->idle.empty()) {
            PoolState::Worker* worker = state_->idle.back();
            state_->idle.pop_back();
            worker->job = std::move(job);
            worker->finished = std::move(finished);
            worker->wake.notify_one();
            return true;
        }
        try {
            auto worker = std::make_shared<PoolState::Worker>();
            worker->job = std::move(job);
            worker->finished = std::move(finished);
            worker->thread = std::thread([state = state_, worker] { PoolState::Loop(state, *worker); });
            state_->workers.push_back(std::move(worker));
            return true;
        } catch (const std::system_error&) {
            return false;
        }
    }

    // Idle workers are let go and waited for. A busy one is left to end by
    // itself: its run holds the module, and waiting could hang the exit of a
    // client that did not wait for its run.
    ~WorkerPool() {
        std::list<std::shared_ptr<PoolState::Worker>> ending;
        {
            std::lock_guard guard(state_->mutex);
            state_->closing = true;
            state_->idle.clear();
            ending.swap(state_->workers);
            for (const auto& worker : ending) {
                if (worker->busy || worker->job) worker->thread.detach();
                worker->wake.notify_one();
            }
        }
        for (const auto& worker : ending)
            if (worker->thread.joinable()) worker->thread.join();
    }

private:
    std::shared_ptr<PoolState> state_ = std::make_shared<PoolState>();
};

WorkerPool& Pool() {
    static WorkerPool pool;
    return pool;
}

}  // namespace

bool RunOnTranslationWorker(std::function<void()> job, std::function<void()> finished) {
    return Pool().Run(std::move(job), std::move(finished));
}

}  // namespace mv
