#pragma once
// A preference key's values kept in memory. Every read asks only the key's
// last write time (one query on a handle kept open) and reads the values
// again when it moved or the key cannot be had, so a change made by any
// process applies to the very next read. A key watcher would not do: its
// notice comes later than a request sent right after the write.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>

#include "platform/win32/registry.h"

namespace mv::webproxy {

// One request's reads of settings: within it each key is asked once, at its
// first read, and later reads of the request take what that one found. The
// next request asks again. Scopes are per thread.
class RequestSettingsScope {
public:
    RequestSettingsScope();
    ~RequestSettingsScope();
    RequestSettingsScope(const RequestSettingsScope&) = delete;
    RequestSettingsScope& operator=(const RequestSettingsScope&) = delete;

    // This thread's scope, unique in the process; 0 outside any.
    static std::uint64_t Current();

private:
    std::uint64_t outer_;
};

// The last write time of one key below HKEY_CURRENT_USER.
class KeyWriteTime {
public:
    explicit KeyWriteTime(std::string subKey) : subKey_(std::move(subKey)) {}
    ~KeyWriteTime();
    KeyWriteTime(const KeyWriteTime&) = delete;
    KeyWriteTime& operator=(const KeyWriteTime&) = delete;

    // The time now; -1 when the key cannot be opened or queried (it is
    // opened again next time).
    std::int64_t Now();

private:
    std::string subKey_;
    HKEY key_ = nullptr;
};

template <class Values>
class PrefKeySnapshot {
public:
    using Reader = Values (*)();
    PrefKeySnapshot(std::string subKey, Reader read) : written_(std::move(subKey)), read_(read) {}

    // The values as stored now (or, within a request, as they were at its
    // first read). Safe from several threads.
    Values Get() {
        const std::uint64_t scope = RequestSettingsScope::Current();
        std::lock_guard lock(mutex_);
        // Values read again since by another request are only newer.
        if (scope != 0 && std::find(checked_.begin(), checked_.end(), scope) != checked_.end()) return values_;
        // The time is taken before the values: a write in between only costs one more read.
        const std::int64_t written = written_.Now();
        if (written < 0 || written != readAt_) {
            values_ = read_();
            readAt_ = written;
        }
        if (scope != 0) checked_[nextChecked_++ % checked_.size()] = scope;
        return values_;
    }

private:
    std::mutex mutex_;
    KeyWriteTime written_;
    Reader read_;
    std::int64_t readAt_ = -1;
    Values values_{};
    // The scopes of the requests that asked lately (more than run at once).
    std::array<std::uint64_t, 64> checked_{};
    std::size_t nextChecked_ = 0;
};

}  // namespace mv::webproxy
