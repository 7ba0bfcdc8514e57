/*
 * Shows warnings on the application's thread, whichever thread raises them. A call on that thread
 * runs the box directly; another thread queues the work and sleeps on a condition variable until
 * its box closes or waiting is abandoned. One mutex guards the abandoned flag and the completion
 * flags.
 */
#include "mailproxy/app/tray/warning_box.h"

#include <condition_variable>
#include <memory>
#include <mutex>

#include <QApplication>
#include <QMessageBox>
#include <QThread>

#include "mailproxy/app/mail_proxy_module.h"
#include "platform/win32/codepage.h"

namespace mv::mail {

namespace {

std::mutex g_lock;
std::condition_variable g_changed;
bool g_abandoned = false;  // under g_lock

std::function<void(QMessageBox*)>& ShownHook() {
    static std::function<void(QMessageBox*)> hook;
    return hook;
}

bool Abandoned() {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_abandoned;
}

// Must run without g_lock held: exec runs a nested event loop, in which another queued warning may
// take that lock.
void ExecBox(const QString& text) {
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8("警告"), text, QMessageBox::Ok);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.setObjectName("WarningBox");
    if (ShownHook()) ShownHook()(&box);
    box.exec();
}

}  // namespace

void ShowWarningBox(const std::string& text) {
    const QString shown = QString::fromStdU16String(ToWide(text, CP_SJIS));
    MailProxyModule::Instance().WarningOpened();
    QCoreApplication* application = QCoreApplication::instance();
    // Queuing and waiting here would block the very thread that has to show the box.
    if (application && QThread::currentThread() == application->thread()) {
        ExecBox(shown);
    } else if (application && !Abandoned()) {
        // Shared ownership keeps the flag alive if the waiter leaves on abandonment before the
        // queued lambda runs.
        auto done = std::make_shared<bool>(false);
        QMetaObject::invokeMethod(
            application,
            [shown, done] {
                // Checked again because abandonment may come between queuing and running.
                if (!Abandoned()) ExecBox(shown);
                std::lock_guard<std::mutex> guard(g_lock);
                *done = true;
                g_changed.notify_all();
            },
            Qt::QueuedConnection);
        std::unique_lock<std::mutex> guard(g_lock);
        g_changed.wait(guard, [&] { return *done || g_abandoned; });
    }
    MailProxyModule::Instance().WarningClosed();
}

void AbandonWarningBoxes() {
    std::lock_guard<std::mutex> guard(g_lock);
    g_abandoned = true;
    g_changed.notify_all();
}

void ResumeWarningBoxes() {
    std::lock_guard<std::mutex> guard(g_lock);
    g_abandoned = false;
}

void SetWarningBoxShownHook(std::function<void(QMessageBox*)> hook) { ShownHook() = std::move(hook); }

}  // namespace mv::mail
