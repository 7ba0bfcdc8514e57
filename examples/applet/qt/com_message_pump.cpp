#include "examples/applet/qt/com_message_pump.h"

#include <QCoreApplication>

#include "platform/win32/messages.h"

namespace mv::applet {

ComMessagePump::ComMessagePump(int intervalMs) {
    // The queue exists before any call can be posted to it.
    MSG message;
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
    timer_.setInterval(intervalMs);
    QObject::connect(&timer_, &QTimer::timeout, &PumpOnce);
    timer_.start();
}

ComMessagePump::~ComMessagePump() { timer_.stop(); }

void ComMessagePump::PumpOnce() {
    MSG message;
    // Bounded, so that Qt's own events are never starved by a busy queue.
    for (int i = 0; i < 64 && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE); ++i) {
        if (message.message == WM_QUIT) {
            QCoreApplication::exit(static_cast<int>(message.wParam));
            return;
        }
        DispatchMessageA(&message);
    }
}

}  // namespace mv::applet
