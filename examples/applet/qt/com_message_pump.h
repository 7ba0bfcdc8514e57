#pragma once
// COM calls into a single-threaded apartment arrive through its thread's
// message queue. A Qt program's main thread runs Qt's event loop instead of
// the platform's message loop; the pump dispatches the platform queue's
// messages from Qt's loop, so incoming calls run on the main thread between
// Qt's own events.

#include <QObject>
#include <QTimer>

namespace mv::applet {

class ComMessagePump {
public:
    // Starts pumping the calling thread's queue every `intervalMs` of Qt's loop.
    explicit ComMessagePump(int intervalMs = 2);
    ~ComMessagePump();
    ComMessagePump(const ComMessagePump&) = delete;
    ComMessagePump& operator=(const ComMessagePump&) = delete;

    // Dispatches what waits in the queue now; WM_QUIT ends Qt's loop.
    static void PumpOnce();

private:
    QTimer timer_;
};

}  // namespace mv::applet
