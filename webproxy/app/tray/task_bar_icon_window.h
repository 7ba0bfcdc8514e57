#pragma once
// The proxy's only user interface: the notification-area icon (tip
// "ホームページ翻訳") on the main thread's Qt event loop. A left or right click
// opens menu 105 (settings only) for the browser types "IE", "NC6" and
// "NC6M", else menu 104, where the user picks how new pages are displayed.

#include <memory>
#include <string>

#include <QObject>

#include "platform/win32/types.h"
#include "webproxy/app/http_proxy_translation_app.h"

class QMenu;
class QSystemTrayIcon;

namespace mv::webproxy {

inline constexpr int kTrayIconId = 103;
inline constexpr int kTrayCallbackMessage = 1224;
inline constexpr int kMouseLeftButtonDown = 513;
inline constexpr int kMouseRightButtonDown = 516;
inline constexpr int kMenuFull = 104;
inline constexpr int kMenuSettingsOnly = 105;
inline constexpr int kCommandShowEveryPageUntranslated = 105;
inline constexpr int kCommandShowEveryPageInterlinear = 106;
inline constexpr int kCommandShowEveryPageJapanese = 107;
inline constexpr int kCommandShowSettings = 108;

class TaskBarIconWindow final : public QObject, public TaskBarIconHost {
public:
    // Made on the main thread, which runs the Qt event loop.
    TaskBarIconWindow();
    ~TaskBarIconWindow() override;

    // From any thread: the icon is (re)added on the main thread.
    void RefreshIcon(bool dhtmlEnabled) override;
    void RemoveIcon() override;

    // The icon's callback: acts on a button-down of icon 103 only.
    void OnTrayIcon(int iconId, int mouseMessage);
    void OnCommand(int commandId);

    // Menu 104 or 105 for the stored settings, with its method checked.
    std::unique_ptr<QMenu> LoadMenuForSettings();
    // The menu opened by OnTrayIcon (none until then); for tests.
    static void SetMenuHook(void (*hook)(QMenu* menu));

    bool HasIcon() const { return icon_ != nullptr; }

private:
    void ShowIcon(bool dhtmlEnabled);
    void HideIcon();

    QSystemTrayIcon* icon_ = nullptr;
};

}  // namespace mv::webproxy
