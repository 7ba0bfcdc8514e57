#pragma once
// The lock count of a COM server process: every live object that keeps the
// server up, and every LockServer(TRUE), holds one lock. When the count falls
// back to zero the module's OnLastUnlock runs (an executable server ends its
// message loop there).

#include <atomic>

#include "platform/win32/types.h"

namespace mv::atl {

class ServerModule {
public:
    // The first module made in a process becomes the current one until it is destroyed.
    ServerModule();
    virtual ~ServerModule();
    ServerModule(const ServerModule&) = delete;
    ServerModule& operator=(const ServerModule&) = delete;

    // Both return the new count; interlocked, callable from any thread.
    LONG Lock();
    LONG Unlock();
    LONG LockCount() const { return lock_count_.load(std::memory_order_acquire); }

    // The process's module, or null when none exists.
    static ServerModule* Current();

protected:
    // Runs on the thread whose Unlock brought the count from 1 to 0.
    virtual void OnLastUnlock() {}

private:
    std::atomic<LONG> lock_count_{0};
};

// One lock on the current module for the holder's lifetime (a member of
// every object that keeps the server alive). Without a module it holds nothing.
class ServerLock {
public:
    ServerLock();
    ~ServerLock();
    ServerLock(const ServerLock&) = delete;
    ServerLock& operator=(const ServerLock&) = delete;

private:
    ServerModule* module_;
};

}  // namespace mv::atl
