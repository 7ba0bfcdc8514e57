#pragma once
// Calls handed from other threads (the engine's, the sentence-end worker's)
// to the thread of a window, run there in the order they were posted. The
// calls themselves travel under a lock of ours, so that what they captured
// is ordered between the threads for every checker, not only through the
// event queue's own locking.

#include <QObject>

#include <deque>
#include <functional>
#include <mutex>

namespace mv::touch {

class CallQueue final : public QObject {
public:
    explicit CallQueue(QObject* parent = nullptr) : QObject(parent) {}

    // From any thread: the call runs on this object's thread.
    void Post(std::function<void()> call);

protected:
    bool event(QEvent* event) override;

private:
    std::mutex mutex_;
    std::deque<std::function<void()>> calls_;
};

}  // namespace mv::touch
