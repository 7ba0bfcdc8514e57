/*
 * Each callback method passes through one recording step that appends under a shared mutex and
 * wakes waiters, so a test thread can block on progress while another thread delivers the calls.
 * To stop a search at a known point, call Hold before starting it, then WaitUntilPreSearch, then
 * Let. The entered and done flags are never cleared, so on a second search with the same object
 * both waits return at once.
 */
#pragma once
// A search callback for tests: records every call as a short line with the
// thread it came on, answers PreSearch with a set interval, and can hold the
// worker inside PreSearch until the test lets it go.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "interfaces/exmengine.h"
#include "interfaces/exmengine_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/com/bstr.h"
#include "platform/win32/codepage.h"

namespace mv::examples::testing {

class RecordingCallback final : public atl::DispatchObject<atl::DispatchImpl<IEWExmSearchCallback>> {
public:
    HRESULT PreSearch(LONG lCount, LONG* lProgressCount) override {
        Record("Pre " + std::to_string(lCount));
        // Taken only after Record has returned, because Record locks the same non-recursive mutex
        // and would deadlock under it.
        std::unique_lock lock(mutex_);
        entered_ = true;
        changed_.notify_all();
        // Waiting releases the mutex, so Let can get in to clear the flag. On timeout the result
        // is ignored and the search goes on.
        changed_.wait_for(lock, std::chrono::seconds(10), [this] { return !hold_; });
        *lProgressCount = interval_;
        return S_OK;
    }
    HRESULT NotifyCount(LONG lProgressCount) override {
        Record("N " + std::to_string(lProgressCount));
        return S_OK;
    }
    HRESULT Done(LONG lFinishType) override {
        Record("Done " + std::to_string(lFinishType));
        return S_OK;
    }
    HRESULT FoundData(BSTR bstrID, BSTR bstrTitleJ, BSTR, LONG lDataType) override {
        // A null BSTR stands for an empty string, but constructing a u16string from a null pointer
        // is undefined.
        const std::u16string id = bstrID ? bstrID : u"";
        const std::u16string titleJ = bstrTitleJ ? bstrTitleJ : u"";
        // ID "7", title "A" and type 1 give "7 A 1".
        Record(ToNarrow(id, CP_UTF8) + " " + ToNarrow(titleJ, CP_UTF8) + " " + std::to_string(lDataType));
        return S_OK;
    }

    void SetInterval(LONG interval) { interval_ = interval; }
    // PreSearch waits until Let() (at most ten seconds).
    void Hold() {
        std::lock_guard lock(mutex_);
        hold_ = true;
    }
    void Let() {
        std::lock_guard lock(mutex_);
        hold_ = false;
        changed_.notify_all();
    }
    bool WaitUntilPreSearch(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        std::unique_lock lock(mutex_);
        // Returns true at once if PreSearch was already entered, false on timeout.
        return changed_.wait_for(lock, limit, [this] { return entered_; });
    }
    bool WaitUntilDone(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [this] { return done_; });
    }
    bool IsDone() {
        std::lock_guard lock(mutex_);
        return done_;
    }

    std::vector<std::string> Calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    // The hits alone, without progress and the ends.
    std::vector<std::string> Hits() {
        std::vector<std::string> hits;
        for (const std::string& c : Calls())
            if (c.rfind("Pre ", 0) != 0 && c.rfind("N ", 0) != 0 && c.rfind("Done ", 0) != 0) hits.push_back(c);
        return hits;
    }
    std::vector<std::thread::id> Threads() {
        std::lock_guard lock(mutex_);
        return threads_;
    }

private:
    void Record(const std::string& call) {
        std::lock_guard lock(mutex_);
        calls_.push_back(call);
        threads_.push_back(std::this_thread::get_id());
        // Set under the same lock as the append, so whoever sees the flag also finds the Done line
        // in Calls.
        if (call.rfind("Done ", 0) == 0) done_ = true;
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> calls_;
    // Runs parallel to calls_: entry i is the thread that made call i.
    std::vector<std::thread::id> threads_;
    LONG interval_ = 1000;
    bool hold_ = false;
    bool entered_ = false;
    bool done_ = false;
};

}  // namespace mv::examples::testing
