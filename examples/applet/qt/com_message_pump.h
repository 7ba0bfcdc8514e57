#pragma once
// COM calls into a single-threaded apartment arrive through its thread's
// message queue. A Qt program's main thread runs Qt's event loop instead of
// the platform's message loop; the pump dispatches the platform queue's
// messages from Qt's loop, so incoming calls run on the main thread between
// Qt's own events. It runs only when something was posted or sent to the
// queue: an idle program sleeps.

#include <atomic>

#include <QObject>

namespace mv::applet {

class ComMessagePump {
public:
    // Pumps the calling thread's queue whenever input reaches it.
    ComMessagePump();
    ~ComMessagePump();
    ComMessagePump(const ComMessagePump&) = delete;
    ComMessagePump& operator=(const ComMessagePump&) = delete;

    // How many times the pump has run, so the idle behaviour can be checked.
    int Turns() const { return turns_; }

private:
    void Schedule();
    void PumpOnce();

    QObject receiver_;
    // One turn waits in Qt's queue at most, however many messages arrive.
    std::atomic<bool> scheduled_{false};
    int turns_ = 0;
};

}  // namespace mv::applet
