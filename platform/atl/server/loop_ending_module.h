#pragma once
// The server module of a program that ends when it is no longer used: every
// reference to its objects and every LockServer(TRUE) holds a lock; when the
// count falls to zero the class objects are suspended and the main loop is
// told to end. There is no idle delay.

#include <atomic>

#include "platform/atl/server/server_module.h"

namespace mv::atl {

// The main thread's loop: Run on the main thread, Quit from any thread.
class MainLoop {
public:
    virtual void Run() = 0;
    virtual void Quit() = 0;

protected:
    ~MainLoop() = default;
};

class LoopEndingModule : public ServerModule {
public:
    // The loop the last unlock ends; none while no loop runs.
    void SetMainLoop(MainLoop* loop) { loop_.store(loop, std::memory_order_release); }

protected:
    void OnLastUnlock() override;
    MainLoop* Loop() const { return loop_.load(std::memory_order_acquire); }

private:
    std::atomic<MainLoop*> loop_{nullptr};
};

// The platform's message loop of the calling thread, ended by WM_QUIT.
class MessageLoop final : public MainLoop {
public:
    MessageLoop();
    void Run() override;
    void Quit() override;

private:
    unsigned long threadId_;
};

}  // namespace mv::atl
