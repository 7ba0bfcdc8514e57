#pragma once
// The mail proxy process's server module: it ends the main loop at once when
// the last lock goes (see LoopEndingModule). It also counts the warning boxes
// that are open, during which the proxy may not be stopped.

#include <atomic>

#include "platform/atl/server/loop_ending_module.h"

namespace mv::mail {

using atl::MainLoop;
using atl::MessageLoop;

class MailProxyModule final : public atl::LoopEndingModule {
public:
    static MailProxyModule& Instance();

    // The end of the session: the loop ends whatever the lock count.
    void EndSession() {
        if (MainLoop* loop = Loop()) loop->Quit();
    }

    void WarningOpened() { warnings_.fetch_add(1, std::memory_order_acq_rel); }
    void WarningClosed() { warnings_.fetch_sub(1, std::memory_order_acq_rel); }
    bool WarningOpen() const { return warnings_.load(std::memory_order_acquire) > 0; }

private:
    MailProxyModule() = default;
    std::atomic<int> warnings_{0};
};

}  // namespace mv::mail
