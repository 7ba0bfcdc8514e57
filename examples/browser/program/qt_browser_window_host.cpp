/*
 * Carries the application object's window requests to the Qt main frame, which it owns. Sent
 * commands run before the call returns, while posted ones wait in the event queue; without a frame
 * both do nothing.
 */
#include "examples/browser/program/qt_browser_window_host.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace mv::examples {

namespace {
// Window numbers of this process; 0 means no window.
long nextWindowNumber = 1;
}

QtBrowserWindowHost::~QtBrowserWindowHost() = default;

bool QtBrowserWindowHost::CreateMainWindow() {
    if (!app_) return false;
    frame_ = std::make_unique<BrowserMainFrame>(*app_);
    // Numbers go up with each frame made, so a later frame in the same process does not get an
    // earlier one's number.
    windowNumber_ = nextWindowNumber++;
    return true;
}

void QtBrowserWindowHost::BringMainWindowForward() {
    if (!frame_) return;
    if (frame_->isMinimized()) {
        frame_->showNormal();
    } else {
        frame_->show();
    }
    frame_->raise();
    frame_->activateWindow();
}

void QtBrowserWindowHost::SendCommand(UINT command) {
    if (frame_) frame_->OnCommand(command);
}

void QtBrowserWindowHost::PostCommand(UINT command) {
    if (!frame_) return;
    BrowserMainFrame* frame = frame_.get();
    // The frame is also the context object: Qt drops the queued call if the frame is destroyed
    // first, so the captured pointer is not used afterwards.
    QMetaObject::invokeMethod(frame, [frame, command] { frame->OnCommand(command); }, Qt::QueuedConnection);
}

void QtBrowserWindowHost::PostClose() {
    if (!frame_) return;
    BrowserMainFrame* frame = frame_.get();
    QMetaObject::invokeMethod(frame, [frame] { frame->close(); }, Qt::QueuedConnection);
}

void QtBrowserWindowHost::EndApplication() {
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
}

}  // namespace mv::examples
