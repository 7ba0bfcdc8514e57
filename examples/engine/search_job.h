#pragma once
// One running search of an engine object: a worker thread in its own
// single-threaded apartment that runs the search over the store and reports
// to the caller's callback, marshalled to it. The job holds the store and the
// callback; the engine object holds the job, so a job outlives neither what
// it reads nor what it reports to. Cancelling sets a flag the worker reads
// between examples.

#include <atomic>
#include <memory>
#include <thread>

#include "examples/engine/example_search.h"
#include "interfaces/exmengine.h"
#include "platform/com/stream.h"

namespace mv::examples {

class SearchJob : public std::enable_shared_from_this<SearchJob> {
public:
    ~SearchJob();
    SearchJob(const SearchJob&) = delete;
    SearchJob& operator=(const SearchJob&) = delete;

    // Starts the worker; null when the callback cannot be marshalled or the
    // thread or its event cannot be made (no callback is made then).
    static std::shared_ptr<SearchJob> Start(std::shared_ptr<const ExampleStore> store, SearchParameters parameters,
                                            IEWExmSearchCallback* callback);

    void Cancel() { cancel_.store(true); }
    // True once the worker has called Done and let go of the callback.
    bool Finished() const { return finished_.load(); }
    // Cancels and waits for the worker to end. A wait on a thread with a
    // message queue dispatches its messages meanwhile, so that calls the
    // callback makes back into this apartment still run. On the worker's own
    // thread (a callback that ends its search) it only cancels.
    void CancelAndWait();

private:
    SearchJob(std::shared_ptr<const ExampleStore> store, SearchParameters parameters);
    void Work(IStream* marshalled);

    std::shared_ptr<const ExampleStore> store_;
    const SearchParameters parameters_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> finished_{false};
    HANDLE ended_ = nullptr;
    std::thread thread_;
};

// Reports a search to an IEWExmSearchCallback, texts turned from code page
// 932 into new BSTRs freed after each call; what the callback answers is
// not looked at, except PreSearch's interval.
class CallbackSink final : public SearchSink {
public:
    explicit CallbackSink(IEWExmSearchCallback* callback) : callback_(callback) {}
    std::int32_t PreSearch(std::int32_t count) override;
    void NotifyCount(std::int32_t progress) override;
    void FoundData(const std::string& id, const std::string& titleJ, const std::string& titleE,
                   std::int32_t dataType) override;
    void Done(std::int32_t finishType) override;

private:
    IEWExmSearchCallback* callback_;
};

}  // namespace mv::examples
