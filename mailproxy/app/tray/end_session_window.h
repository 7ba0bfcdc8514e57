#pragma once
// The proxy's tray icon on the main thread's Qt event loop. Every 500 ms it
// asks the running proxy whether mails are being translated or wait to be
// fetched (and lets it collect finished sessions), and animates the icon
// accordingly; a right click opens menu 201, whose one item opens the
// add-in manager's settings. The end of the desktop session stops the proxy
// and removes the icon.

#include <functional>
#include <memory>

#include <QIcon>
#include <QObject>

class QMenu;
class QSystemTrayIcon;
class QTimer;

namespace mv::mail {

inline constexpr int kTrayIconId = 101;
inline constexpr int kTrayCallbackMessage = 1250;
inline constexpr int kMouseRightButtonDown = 516;
inline constexpr int kTrayTimerId = 1123;
inline constexpr int kTrayPollMilliseconds = 500;
inline constexpr int kMenuTips = 201;
inline constexpr int kCommandShowSettings = 32771;
inline constexpr int kIconIdle = 212;
inline constexpr int kIconFrame = 211;
inline constexpr int kIconWaiting = 210;
inline constexpr int kIconTranslating = 209;

class CEndSessionWindow final : public QObject {
public:
    // Made on the main thread: adds the icon (tip: string 101) and starts
    // the poll.
    CEndSessionWindow();
    ~CEndSessionWindow() override;

    // One tick of the poll; the timer calls it, tests call it as their clock.
    void OnTimer();
    // The icon's callback: a right button press on icon 101 opens menu 201.
    void OnTrayIcon(int iconId, int mouseMessage);
    void OnCommand(int commandId);
    // The end of the desktop session: the running proxy is set to 0, the
    // icon removed and the poll stopped.
    void OnEndSession();

    // Menu 201 ("IDR_TIPSMENU").
    static std::unique_ptr<QMenu> LoadTipsMenu();
    // Called with the menu instead of opening it; for tests.
    static void SetMenuHook(std::function<void(QMenu*)> hook);
    // The picture of icon 209 to 212.
    static QIcon TrayIcon(int id);

    bool HasIcon() const { return icon_ != nullptr; }
    bool TimerRunning() const;
    int TimerInterval() const;
    // The icon last given to the tray (212 at the start).
    int CurrentIcon() const { return shownIcon_; }
    QSystemTrayIcon* Icon() const { return icon_; }

private:
    void RemoveIcon();

    QSystemTrayIcon* icon_ = nullptr;
    QTimer* timer_ = nullptr;
    int shownIcon_ = kIconIdle;
    unsigned animation_ = 0;
};

}  // namespace mv::mail
