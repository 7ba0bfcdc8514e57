#pragma once
// The engine process's server module: the lock count that every live engine,
// background translation, engine description and preferences object holds,
// and the shutdown when it falls back to zero: the class objects are
// suspended (new activations get a fresh server) and WM_QUIT goes to the
// thread that runs the server's message loop. There is no idle delay.
//
// Loaded into a client as a library (no message loop), the count only tells
// DllCanUnloadNow whether the library is still in use.

#include <atomic>

#include "platform/atl/server/server_module.h"
#include "platform/win32/types.h"

namespace mv {

class EngineServerModule final : public atl::ServerModule {
public:
    // The process's module, made on first use.
    static EngineServerModule& Instance();

    // The thread whose message loop the last unlock ends; 0 while no loop runs.
    void SetMainThreadId(DWORD threadId) { mainThreadId_.store(threadId, std::memory_order_release); }
    DWORD MainThreadId() const { return mainThreadId_.load(std::memory_order_acquire); }

protected:
    void OnLastUnlock() override;

private:
    EngineServerModule() = default;

    std::atomic<DWORD> mainThreadId_{0};
};

// One lock on the engine's module for the holder's lifetime: a member of every
// object that keeps the server up, declared first so that it goes last.
class EngineServerLock {
public:
    EngineServerLock() { EngineServerModule::Instance().Lock(); }
    ~EngineServerLock() { EngineServerModule::Instance().Unlock(); }
    EngineServerLock(const EngineServerLock&) = delete;
    EngineServerLock& operator=(const EngineServerLock&) = delete;
};

// Joins a COM apartment for the calling thread; the result is ignored.
void InitializeComApartment(void* reserved, DWORD apartmentFlags);
// Hides the process's class objects from new activations.
HRESULT SuspendClassObjects();

}  // namespace mv
