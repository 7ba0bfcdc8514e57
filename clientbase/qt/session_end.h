#pragma once
// The end of the desktop session, asked of a program on its main thread.
// Two roads lead here: the session manager's request to save before the
// session ends, and SIGTERM, which is how the desktop ends programs that
// take no part in session management. The answer only matters to the
// session manager: false asks it to cancel the end.

#include <functional>

#include <QObject>

class QSocketNotifier;

namespace mv::client {

class SessionEndWatcher final : public QObject {
    Q_OBJECT

public:
    // One watcher per process: it takes SIGTERM over until it is destroyed
    // (the earlier action comes back then). Needs a QGuiApplication.
    explicit SessionEndWatcher(std::function<bool()> queryEndSession, QObject* parent = nullptr);
    ~SessionEndWatcher() override;

    SessionEndWatcher(const SessionEndWatcher&) = delete;
    SessionEndWatcher& operator=(const SessionEndWatcher&) = delete;

    // What both roads call; public for the session manager's road of tests.
    bool QueryEndSession();

private:
    void OnSignalByte();

    std::function<bool()> queryEndSession_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace mv::client
