#include "examples/applet/qt/com_message_pump.h"

#include <QCoreApplication>

#include "platform/win32/messages.h"

namespace mv::applet {
namespace {

// Bounded, so that Qt's own events are never starved by a busy queue.
constexpr int kMessagesPerTurn = 64;

}  // namespace

ComMessagePump::ComMessagePump() {
    // The queue exists before any call can be posted to it.
    MSG message;
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
    // Runs on the posting thread with the queues locked: only hands the news on.
    win32::SetQueueInputNotifier([this] { Schedule(); });
    // What arrived before the notifier was in place.
    Schedule();
}

ComMessagePump::~ComMessagePump() { win32::SetQueueInputNotifier({}); }

void ComMessagePump::Schedule() {
    if (scheduled_.exchange(true)) return;
    QMetaObject::invokeMethod(&receiver_, [this] { PumpOnce(); }, Qt::QueuedConnection);
}

void ComMessagePump::PumpOnce() {
    ++turns_;
    // Cleared first: a message posted from now on schedules the next turn.
    scheduled_ = false;
    MSG message;
    for (int i = 0; i < kMessagesPerTurn; ++i) {
        if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) return;
        if (message.message == WM_QUIT) {
            QCoreApplication::exit(static_cast<int>(message.wParam));
            return;
        }
        DispatchMessageA(&message);
    }
    // More wait than one turn takes; the rest after Qt's own events.
    Schedule();
}

}  // namespace mv::applet
