/*
 * Ties the popup's life to the program's. Requests reach the window through its queue or its idle
 * pass, never by closing it inside the call. The end callback runs when the last lock goes and no
 * user-controlled window remains, or when the window goes and no lock is held.
 */
#include "touch/touch_app.h"

#include <QApplication>
#include <QMetaObject>

namespace mv::touch {
namespace {
CPiloTouchApp* g_instance = nullptr;
}

CPiloTouchApp* CPiloTouchApp::Instance() { return g_instance; }
void CPiloTouchApp::SetInstance(CPiloTouchApp* app) { g_instance = app; }

CPiloTouchApp::~CPiloTouchApp() { DestroyWindow(); }

void CPiloTouchApp::DestroyWindow() {
    // Cleared first, because the delete fires the destroyed handler at once and would otherwise
    // end the application from here.
    endApplication_ = nullptr;
    delete frame_.data();
}

bool CPiloTouchApp::PrepareWindow(bool show) {
    if (frame_) return true;
    auto* frame = new CMainFrame(environment_);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->SetIdleHandler([this] { return OnIdle(); });
    frame_ = frame;
    // The program lives until its window is gone and no client holds an object.
    QObject::connect(frame, &QObject::destroyed, [this] {
        if (locks_ == 0 && endApplication_) endApplication_();
    });
    if (show) frame->show();
    return true;
}

void CPiloTouchApp::TouchRequest(const std::string& text) {
    if (!frame_) {
        PrepareWindow(false);
        // From now on the user has the program: the last COM release no longer ends it.
        userControl_ = true;
    }
    if (!frame_) return;
    frame_->SetHandedText(text);
    frame_->PostCommand(ID_TOUCH_REQUEST);
}

void CPiloTouchApp::RequestClose() {
    if (!frame_) return;
    if (!frame_->IsUiBusy() && frame_->State() == kIdle) {
        // Queued because closing deletes the frame, which may still be in use by the caller; the
        // QPointer covers a frame gone before delivery.
        QMetaObject::invokeMethod(frame_.data(), [frame = frame_] { if (frame) frame->close(); }, Qt::QueuedConnection);
        return;
    }
    closeRequest_ = true;
    frame_->WakeIdle();
}

bool CPiloTouchApp::OnIdle() {
    if (closeRequest_) {
        closeRequest_ = false;
        if (frame_)
            QMetaObject::invokeMethod(frame_.data(), [frame = frame_] { if (frame) frame->close(); },
                                      Qt::QueuedConnection);
        return false;
    }
    return frame_ ? frame_->StepTranslation() : false;
}

void CPiloTouchApp::UnlockApp() {
    // Under user control an open window outlasts the last lock, and its destroyed handler ends the
    // program later.
    if (--locks_ == 0 && (!userControl_ || !frame_) && endApplication_) endApplication_();
}

}  // namespace mv::touch
