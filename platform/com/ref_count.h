#pragma once
// The reference count of a COM object: interlocked, so AddRef and Release may
// run on any thread.

#include <atomic>

#include "platform/win32/types.h"

namespace mv {

class RefCount {
public:
    explicit RefCount(ULONG initial = 0) : count_(initial) {}
    RefCount(const RefCount&) = delete;
    RefCount& operator=(const RefCount&) = delete;

    // Both return the new count.
    ULONG Increment() { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }
    // The thread that sees 0 owns the destruction; the acquire/release pair
    // makes every other thread's writes visible to it.
    ULONG Decrement() { return count_.fetch_sub(1, std::memory_order_acq_rel) - 1; }
    ULONG Value() const { return count_.load(std::memory_order_relaxed); }

private:
    std::atomic<ULONG> count_;
};

}  // namespace mv
