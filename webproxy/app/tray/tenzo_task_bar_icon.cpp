/*
 * Shows the multilingual proxy's icon, which has a tip but no menu. Requests from other threads
 * are queued to the thread that owns the object, and each showing replaces the icon before it.
 */
#include "webproxy/app/tray/tenzo_task_bar_icon.h"

#include <QSystemTrayIcon>
#include <QThread>

#include "clientbase/appbase/ui_language.h"
#include "clientbase/qt/window_utilities.h"
#include "webproxy/app/tray/translation_mark_icon.h"

namespace mv::webproxy {

namespace {

// The tip's room, its terminator included.
constexpr std::size_t kTipBytes = 64;

// Icon 121.
QIcon TrayIcon() { return TranslationMarkIcon(QColor(0x20, 0x90, 0x50)); }

}  // namespace

std::string TenzoTrayTip(int language) {
    std::string tip = language == client::kUILanguageJapanese ? "マルチリンガル ホームページ翻訳" : "TenzoWebProxy";
    // Strictly less, to leave a byte for the terminator: 63 bytes fit, 64 do not. The Japanese tip
    // takes 46 bytes in UTF-8.
    if (tip.size() < kTipBytes) return tip;
    // The cut steps back over UTF-8 continuation bytes so as not to split a character: if one
    // fills bytes 62 to 64, end moves from 63 to 62 and the whole character is dropped.
    std::size_t end = kTipBytes - 1;
    while (end > 0 && (static_cast<unsigned char>(tip[end]) & 0xC0) == 0x80) --end;
    return tip.substr(0, end);
}

TenzoTaskBarIcon::TenzoTaskBarIcon() { setObjectName("TaskBarIconWindow"); }

TenzoTaskBarIcon::~TenzoTaskBarIcon() { HideIcon(); }

// The argument is ignored because this icon has a single image.
void TenzoTaskBarIcon::RefreshIcon(bool) {
    if (QThread::currentThread() == thread()) {
        ShowIcon();
        return;
    }
    QMetaObject::invokeMethod(this, [this] { ShowIcon(); }, Qt::QueuedConnection);
}

void TenzoTaskBarIcon::RemoveIcon() {
    if (QThread::currentThread() == thread()) {
        HideIcon();
        return;
    }
    QMetaObject::invokeMethod(this, [this] { HideIcon(); }, Qt::QueuedConnection);
}

QString TenzoTaskBarIcon::Tip() const { return icon_ ? icon_->toolTip() : QString(); }

void TenzoTaskBarIcon::ShowIcon() {
    // The tip is made again after this, so a changed interface language appears at the next
    // refresh.
    HideIcon();
    // No menu and no handler: a click does nothing.
    icon_ = client::AddTrayIcon(this, TrayIcon(), QString::fromStdString(TenzoTrayTip(client::CurrentUILanguage())));
}

void TenzoTaskBarIcon::HideIcon() {
    if (!icon_) return;
    client::RemoveTrayIcon(icon_);
    icon_ = nullptr;
}

}  // namespace mv::webproxy
