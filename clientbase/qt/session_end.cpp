/*
 * Brings SIGTERM and the session manager's commit request to one callback, run from the event
 * loop. For SIGTERM the handler has no object to work with, so it goes through a file-level pipe
 * whose notifier wakes the loop, and OnSignalByte empties the pipe and asks. The session manager's
 * request arrives as a Qt signal instead.
 */
#include "clientbase/qt/session_end.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <QGuiApplication>
#include <QSocketNotifier>
#if QT_CONFIG(sessionmanager)
#include <QSessionManager>
#endif

namespace mv::client {
namespace {

// The signal handler may only write a byte; the main thread's loop reads it.
int signalPipe[2] = {-1, -1};
struct sigaction previousAction;

void OnTerminate(int) {
    // write may change errno under the code that the signal interrupted.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(signalPipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

SessionEndWatcher::SessionEndWatcher(std::function<bool()> queryEndSession, QObject* parent)
    : QObject(parent), queryEndSession_(std::move(queryEndSession)) {
    // Non-blocking, so that the handler cannot hang on a full pipe and the read loop in
    // OnSignalByte ends on an empty one.
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &SessionEndWatcher::OnSignalByte);
        struct sigaction action = {};
        action.sa_handler = OnTerminate;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &action, &previousAction);
    }
#if QT_CONFIG(sessionmanager)
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
            if (!QueryEndSession()) manager.cancel();
        });
    }
#endif
}

SessionEndWatcher::~SessionEndWatcher() {
    if (!notifier_) return;
    // The old action comes back first: a SIGTERM after the close would write to a dead or reused
    // descriptor.
    sigaction(SIGTERM, &previousAction, nullptr);
    delete notifier_;
    close(signalPipe[0]);
    close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

bool SessionEndWatcher::QueryEndSession() { return queryEndSession_ ? queryEndSession_() : true; }

void SessionEndWatcher::OnSignalByte() {
    char bytes[16];
    bool signalled = false;
    while (read(signalPipe[0], bytes, sizeof bytes) > 0) signalled = true;
    if (signalled) QueryEndSession();
}

}  // namespace mv::client
