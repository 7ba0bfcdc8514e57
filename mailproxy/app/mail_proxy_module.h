#pragma once
// The mail proxy process's server module: every reference to the server
// object and every LockServer(TRUE) holds a lock; when the count falls to
// zero the class objects are suspended and the main loop is told to end at
// once. It also counts the warning boxes that are open, during which the
// proxy may not be stopped.

#include <atomic>

#include "platform/atl/server/server_module.h"

namespace mv::mail {

// The main thread's loop: Run on the main thread, Quit from any thread.
class MainLoop {
public:
    virtual void Run() = 0;
    virtual void Quit() = 0;

protected:
    ~MainLoop() = default;
};

class MailProxyModule final : public atl::ServerModule {
public:
    static MailProxyModule& Instance();
    // The loop the last unlock ends; none while no loop runs.
    void SetMainLoop(MainLoop* loop) { loop_.store(loop, std::memory_order_release); }

    // The end of the session: the loop ends whatever the lock count.
    void EndSession() {
        if (MainLoop* loop = loop_.load(std::memory_order_acquire)) loop->Quit();
    }

    void WarningOpened() { warnings_.fetch_add(1, std::memory_order_acq_rel); }
    void WarningClosed() { warnings_.fetch_sub(1, std::memory_order_acq_rel); }
    bool WarningOpen() const { return warnings_.load(std::memory_order_acquire) > 0; }

protected:
    void OnLastUnlock() override;

private:
    MailProxyModule() = default;
    std::atomic<MainLoop*> loop_{nullptr};
    std::atomic<int> warnings_{0};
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

}  // namespace mv::mail
