#pragma once
// A preference key's values kept in memory. Every read asks only the key's
// last write time (one query on a handle kept open) and reads the values
// again when it moved or the key cannot be had, so a change made by any
// process applies to the very next read. A key watcher would not do: its
// notice comes later than a request sent right after the write.

#include <cstdint>
#include <mutex>
#include <string>
#include <utility>

#include "platform/win32/registry.h"

namespace mv::webproxy {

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

    // The values as stored now. Safe from several threads.
    Values Get() {
        std::lock_guard lock(mutex_);
        // The time is taken before the values: a write in between only costs one more read.
        const std::int64_t written = written_.Now();
        if (written < 0 || written != readAt_) {
            values_ = read_();
            readAt_ = written;
        }
        return values_;
    }

private:
    std::mutex mutex_;
    KeyWriteTime written_;
    Reader read_;
    std::int64_t readAt_ = -1;
    Values values_{};
};

}  // namespace mv::webproxy
