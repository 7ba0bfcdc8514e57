/*
 * Keeps a tray icon in step with a mail proxy that is looked up afresh through the running object
 * table on each poll, so the window holds no proxy pointer between ticks. A timer drives the icon
 * choice, and a tray click builds a short-lived menu whose chosen entry goes through OnCommand. At
 * session end a helper thread stops the proxy while this thread keeps dispatching events, then the
 * icon goes. Timer, icon and animation state are used without locks, so the methods belong on the
 * main thread.
 */
#include "mailproxy/app/tray/end_session_window.h"

#include <atomic>
#include <thread>

#include <QCoreApplication>
#include <QCursor>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>

#include "clientbase/qt/window_utilities.h"
#include "interfaces/mailproxy.h"
#include "addinsetup/client/addin_manager_client.h"
#include "mailproxy/mail/mail_messages.h"
#include "platform/com/apartment.h"
#include "platform/com/com_ptr.h"
#include "platform/com/running_objects.h"
#include "platform/win32/codepage.h"

namespace mv::mail {

namespace {

// The function-local static is built on first use and shared by the whole process.
std::function<void(QMenu*)>& MenuHook() {
    static std::function<void(QMenu*)> hook;
    return hook;
}

// GetActiveObject finds an instance that is already registered and does not start one. The result
// is null when there is none, so callers test it before use.
ComPtr<IPiloMailProxy> RunningProxy() {
    ComPtr<IUnknown> active;
    ComPtr<IPiloMailProxy> proxy;
    if (SUCCEEDED(GetActiveObject(CLSID_ComPiloMailProxy, nullptr, active.ReleaseAndGetAddressOf())))
        active->QueryInterface(IID_IPiloMailProxy, proxy.ReleaseAndGetVoidAddressOf());
    return proxy;
}

// The cut counts UTF-16 units, after the conversion from Shift_JIS; a missing resource gives an
// empty tip.
QString TrayTip() {
    std::string tip;
    if (!LoadResourceString(IDS_TRAY_TIP, tip)) return {};
    // The tray's record holds 63 characters and a terminator.
    return QString::fromStdU16String(ToWide(tip, CP_SJIS)).left(63);
}

}  // namespace

QIcon CEndSessionWindow::TrayIcon(int id) {
    // An envelope; the animation frames add an arrow of translation (209)
    // or a waiting mark (210) on a lit envelope (211).
    QPixmap pixmap(32, 32);
    // A new QPixmap has undefined contents, so it is cleared before drawing.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Every id but the idle one gets the lit envelope; kIconFrame is that envelope without a mark.
    const bool lit = id != kIconIdle;
    painter.setPen(QPen(lit ? QColor(0x20, 0x50, 0xA0) : QColor(0x70, 0x70, 0x70), 2));
    painter.setBrush(lit ? QColor(0xE8, 0xF0, 0xFF) : QColor(0xF0, 0xF0, 0xF0));
    painter.drawRect(3, 8, 26, 17);
    painter.drawLine(3, 8, 16, 18);
    painter.drawLine(29, 8, 16, 18);
    if (id == kIconTranslating) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xE0, 0x70, 0x10));
        const QPointF arrow[] = {{18, 22}, {30, 22}, {30, 18}, {32, 25}, {30, 32}, {30, 28}, {18, 28}};
        painter.drawPolygon(arrow, 7);
    } else if (id == kIconWaiting) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x20, 0xA0, 0x40));
        painter.drawEllipse(20, 19, 12, 12);
    }
    return QIcon(pixmap);
}

CEndSessionWindow::CEndSessionWindow() {
    setObjectName("Pop3ProxyServer");
    icon_ = client::AddTrayIcon(this, TrayIcon(kIconIdle), TrayTip());
    // Qt's Context reason is mapped to the right-button message OnTrayIcon expects; other
    // activations are ignored.
    QObject::connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Context) OnTrayIcon(kTrayIconId, kMouseRightButtonDown);
    });
    timer_ = new QTimer(this);
    timer_->setObjectName(QString::number(kTrayTimerId));
    timer_->setInterval(kTrayPollMilliseconds);
    QObject::connect(timer_, &QTimer::timeout, this, [this] { OnTimer(); });
    timer_->start();
}

CEndSessionWindow::~CEndSessionWindow() { RemoveIcon(); }

bool CEndSessionWindow::TimerRunning() const { return timer_ && timer_->isActive(); }

int CEndSessionWindow::TimerInterval() const { return timer_ ? timer_->interval() : 0; }

void CEndSessionWindow::OnTimer() {
    LONG translating = 0;
    LONG waiting = 0;
    // Failures of the poll show the idle icon.
    if (ComPtr<IPiloMailProxy> proxy = RunningProxy()) {
        if (FAILED(proxy->IsTranslating(&translating))) translating = 0;
        if (FAILED(proxy->HaveTranslateMail(&waiting))) waiting = 0;
        proxy->GarbageCollection();
    }
    int chosen = kIconIdle;
    if (translating) {
        // The counter's parity alternates plain and marked frames: 0 gives 211, 1 gives 209, 2
        // gives 211 again, so a full cycle takes two ticks, or one second. Translating takes
        // precedence over waiting.
        chosen = animation_++ % 2 == 0 ? kIconFrame : kIconTranslating;
    } else if (waiting) {
        chosen = animation_++ % 2 == 0 ? kIconFrame : kIconWaiting;
    }
    // Redrawing is skipped while the choice stays the same, as on idle ticks.
    if (chosen != shownIcon_ && icon_) {
        icon_->setIcon(TrayIcon(chosen));
        shownIcon_ = chosen;
    }
}

std::unique_ptr<QMenu> CEndSessionWindow::LoadTipsMenu() {
    auto menu = std::make_unique<QMenu>();
    menu->setObjectName("IDR_TIPSMENU");
    menu->setProperty("menuId", kMenuTips);
    QAction* settings = menu->addAction(QString::fromUtf8("「設定」の表示..."));
    client::SetCommandId(settings, kCommandShowSettings);
    return menu;
}

void CEndSessionWindow::SetMenuHook(std::function<void(QMenu*)> hook) { MenuHook() = std::move(hook); }

void CEndSessionWindow::OnTrayIcon(int iconId, int mouseMessage) {
    if (iconId != kTrayIconId || mouseMessage != kMouseRightButtonDown) return;
    std::unique_ptr<QMenu> menu = LoadTipsMenu();
    if (MenuHook()) {
        // The hook borrows the menu, which is destroyed when this method returns.
        MenuHook()(menu.get());
        return;
    }
    menu->activateWindow();
    // exec blocks in a nested event loop and returns null when the menu is dismissed without a
    // choice.
    if (QAction* chosen = menu->exec(QCursor::pos())) OnCommand(client::CommandId(chosen));
}

void CEndSessionWindow::OnCommand(int commandId) {
    if (commandId == kCommandShowSettings) addinsetup::ShowAddinManagerSettings();
}

void CEndSessionWindow::OnEndSession() {
    // Stopping waits for the server thread, which may need this thread to
    // show a warning: events are dispatched meanwhile.
    std::atomic<bool> done{false};
    // The thread joins its own apartment, and the proxy pointer is released at the end of the if
    // statement, before CoUninitialize. Capturing done by reference works because join comes
    // before it leaves scope.
    std::thread stopping([&done] {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        if (ComPtr<IPiloMailProxy> proxy = RunningProxy()) proxy->put_Running(0);
        CoUninitialize();
        done.store(true, std::memory_order_release);
        // Posted after done is set, so the loop woken by this event sees the flag; without it
        // WaitForMoreEvents could sleep on.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] {}, Qt::QueuedConnection);  // wakes the wait
    });
    while (!done.load(std::memory_order_acquire))
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    stopping.join();
    RemoveIcon();
}

// Clearing icon_ makes a second call harmless, as when the destructor follows OnEndSession.
void CEndSessionWindow::RemoveIcon() {
    if (timer_) timer_->stop();
    if (!icon_) return;
    client::RemoveTrayIcon(icon_);
    icon_ = nullptr;
}

}  // namespace mv::mail
