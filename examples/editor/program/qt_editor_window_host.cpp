/*
 * Owns the main frame through a plain pointer and lets the application object show, close and
 * discard it. A null pointer means there is no window, and the methods that use the frame check
 * for that first.
 */
#include "examples/editor/program/qt_editor_window_host.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace mv::examples {

QtEditorWindowHost::~QtEditorWindowHost() { DestroyMainWindow(); }

void QtEditorWindowHost::DestroyMainWindow() {
    delete frame_;
    frame_ = nullptr;
}

bool QtEditorWindowHost::CreateMainWindow() {
    if (!app_) return false;
    frame_ = new EditorMainFrame(*app_);
    return true;
}

void QtEditorWindowHost::BringMainWindowForward() {
    if (!frame_) return;
    if (frame_->isMinimized()) {
        frame_->showNormal();
    } else {
        frame_->show();
    }
    frame_->raise();
    frame_->activateWindow();
}

void QtEditorWindowHost::PostClose() {
    if (!frame_) return;
    EditorMainFrame* frame = frame_;
    // Queued, so the caller returns before the frame closes. With the frame as context, Qt drops
    // the call if the frame is deleted first.
    QMetaObject::invokeMethod(frame, [frame] { frame->CloseWithoutAsking(); }, Qt::QueuedConnection);
}

long QtEditorWindowHost::WindowNumber() const {
    return frame_ ? static_cast<long>(static_cast<std::uint32_t>(frame_->winId())) : 0;
}

void QtEditorWindowHost::DiscardMainWindow() {
    if (!frame_) return;
    frame_->hide();
    // Deletion waits for the event loop, as the frame's own code may still be running; the pointer
    // is cleared at once.
    frame_->deleteLater();
    frame_ = nullptr;
}

void QtEditorWindowHost::EndApplication() {
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
}

}  // namespace mv::examples
