#include "touch/call_queue.h"

#include <QCoreApplication>
#include <QEvent>

namespace mv::touch {
namespace {

QEvent::Type CallEventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

}  // namespace

void CallQueue::Post(std::function<void()> call) {
    // The event is made and posted under the lock too: the receiving thread
    // takes the lock before it looks at any event.
    std::lock_guard hold(mutex_);
    calls_.push_back(std::move(call));
    // One event per call: the calls keep their place among the thread's other events.
    QCoreApplication::postEvent(this, new QEvent(CallEventType()));
}

bool CallQueue::event(QEvent* event) {
    std::function<void()> call;
    {
        std::lock_guard hold(mutex_);
        if (event->type() != CallEventType()) return QObject::event(event);
        if (calls_.empty()) return true;
        call = std::move(calls_.front());
        calls_.pop_front();
    }
    call();
    return true;
}

}  // namespace mv::touch
