/*
 * Runs a handler on a thread of its own when SIGTERM arrives. The constructor blocks the signal
 * before starting that thread, which inherits the mask sigwait needs, and the destructor uses the
 * same signal to end the wait.
 */
#include "platform/win32/session_end.h"

#include <pthread.h>
#include <signal.h>

namespace mv {
namespace {

sigset_t SessionEndSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    return set;
}

}  // namespace

void BlockSessionEndSignal() {
    const sigset_t set = SessionEndSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

SessionEndWatcher::SessionEndWatcher(std::function<void()> endSession) : endSession_(std::move(endSession)) {
    BlockSessionEndSignal();
    thread_ = std::thread([this] {
        const sigset_t set = SessionEndSignals();
        int signal = 0;
        sigwait(&set, &signal);
        if (!leaving_.load()) endSession_();
    });
}

SessionEndWatcher::~SessionEndWatcher() {
    // Set before the signal is sent, so that the woken thread sees it and skips the handler.
    leaving_.store(true);
    // Wakes the watcher's wait; the signal is blocked everywhere else.
    pthread_kill(thread_.native_handle(), SIGTERM);
    thread_.join();
}

}  // namespace mv
