#pragma once
// The multilingual proxy's notification-area icon: icon 121 with a tip in
// the user-interface language and no menu; clicking it does nothing. The
// application object shows it again or removes it at every Running put.

#include <string>

#include <QObject>

#include "webproxy/app/http_proxy_translation_app.h"

class QSystemTrayIcon;

namespace mv::webproxy {

// "TenzoWebProxy", "マルチリンガル ホームページ翻訳" or "TenzoWebProxy" by the
// language (0, 1, any other), cut to 63 bytes on a character boundary.
std::string TenzoTrayTip(int language);

class TenzoTaskBarIcon final : public QObject, public TaskBarIconHost {
public:
    // Made on the main thread, which runs the Qt event loop.
    TenzoTaskBarIcon();
    ~TenzoTaskBarIcon() override;

    // From any thread: done on the main thread.
    void RefreshIcon(bool unused) override;
    void RemoveIcon() override;

    bool HasIcon() const { return icon_ != nullptr; }
    QString Tip() const;

private:
    void ShowIcon();
    void HideIcon();

    QSystemTrayIcon* icon_ = nullptr;
};

}  // namespace mv::webproxy
