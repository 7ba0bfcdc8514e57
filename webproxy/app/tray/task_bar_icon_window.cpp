/*
 * Shows the notification-area icon and turns clicks on it into commands. Refresh and remove
 * requests may come from COM threads; they are passed to the thread that owns this object, where
 * the icon is replaced or taken away, so icon_ needs no lock. A click goes through OnTrayIcon,
 * which has a menu built from the stored settings and hands the chosen action's id to OnCommand,
 * which stores the display method or opens the add-in manager's settings.
 */
#include "webproxy/app/tray/task_bar_icon_window.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QThread>

#include "addinsetup/client/addin_manager_client.h"
#include "clientbase/qt/window_utilities.h"
#include "interfaces/applet.h"
#include "platform/com/activation.h"
#include "webproxy/app/tray/browser_registry.h"
#include "webproxy/app/tray/translation_mark_icon.h"
#include "webproxy/prefs/proxy_pref_files.h"

namespace mv::webproxy {

namespace {

void (*menuHook)(QMenu*) = nullptr;

// Icons 101 (dynamic pages on) and 102: a disc with the mark of translation.
QIcon TrayIcon(bool dhtmlEnabled) {
    return TranslationMarkIcon(dhtmlEnabled ? QColor(0xD0, 0x60, 0x10) : QColor(0x20, 0x60, 0xC0));
}

QAction* AddCommand(QMenu* menu, int id, const char* text) {
    QAction* action = menu->addAction(QString::fromUtf8(text));
    // The id travels with the action, and OnTrayIcon reads it back to know which command was
    // chosen.
    client::SetCommandId(action, id);
    return action;
}


}  // namespace

TaskBarIconWindow::TaskBarIconWindow() { setObjectName("TaskBarIconWindow"); }

// Hides directly, since a queued call would be dropped together with the object. The object must
// therefore be destroyed on its own thread.
TaskBarIconWindow::~TaskBarIconWindow() { HideIcon(); }

void TaskBarIconWindow::RefreshIcon(bool dhtmlEnabled) {
    if (QThread::currentThread() == thread()) {
        ShowIcon(dhtmlEnabled);
        return;
    }
    // The caller does not wait, and may hold the Running lock. Calls queued from one thread run in
    // their order, so a refresh followed by a remove ends with no icon.
    QMetaObject::invokeMethod(this, [this, dhtmlEnabled] { ShowIcon(dhtmlEnabled); }, Qt::QueuedConnection);
}

void TaskBarIconWindow::RemoveIcon() {
    if (QThread::currentThread() == thread()) {
        HideIcon();
        return;
    }
    QMetaObject::invokeMethod(this, [this] { HideIcon(); }, Qt::QueuedConnection);
}

void TaskBarIconWindow::ShowIcon(bool dhtmlEnabled) {
    // The old icon goes first, so repeated refreshes leave one icon and not several.
    HideIcon();
    icon_ = client::AddTrayIcon(this, TrayIcon(dhtmlEnabled), QString::fromUtf8("ホームページ翻訳"));
    // Qt reports kinds of activation, not mouse messages, so the two that matter are mapped to
    // button-down codes; double and middle clicks are ignored.
    QObject::connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) OnTrayIcon(kTrayIconId, kMouseLeftButtonDown);
        if (reason == QSystemTrayIcon::Context) OnTrayIcon(kTrayIconId, kMouseRightButtonDown);
    });
}

void TaskBarIconWindow::HideIcon() {
    if (!icon_) return;
    client::RemoveTrayIcon(icon_);
    icon_ = nullptr;
}

std::unique_ptr<QMenu> TaskBarIconWindow::LoadMenuForSettings() {
    const std::string browser = CPiloBrowserRegistry::GetBrowserType();
    auto menu = std::make_unique<QMenu>();
    if (browser == "IE" || browser == "NC6" || browser == "NC6M") {
        menu->setObjectName("IDI_ICON_MENU_IE");
        menu->setProperty("menuId", kMenuSettingsOnly);
        AddCommand(menu.get(), kCommandShowSettings, "「設定」の表示...");
        return menu;
    }
    menu->setObjectName("IDI_ICON_MENU");
    menu->setProperty("menuId", kMenuFull);
    QAction* untranslated =
        AddCommand(menu.get(), kCommandShowEveryPageUntranslated, "翻訳を行う方法 - ボタンで翻訳（推奨）");
    QAction* interlinear =
        AddCommand(menu.get(), kCommandShowEveryPageInterlinear, "翻訳を行う方法 - 常に英和文で表示");
    QAction* japanese = AddCommand(menu.get(), kCommandShowEveryPageJapanese, "翻訳を行う方法 - 常に和文で表示");
    menu->addSeparator();
    AddCommand(menu.get(), kCommandShowSettings, "「設定」の表示...");
    const DWORD mode = ReadInitialPageTranslation();
    // A stored mode other than these three leaves nothing checked. Only the current method is made
    // checkable, and since the menu is built anew for each click, the mark follows the stored
    // setting.
    QAction* checked = mode == kDisplayUntranslated ? untranslated
                       : mode == kDisplayInterlinear ? interlinear
                       : mode == kDisplayJapanese    ? japanese
                                                     : nullptr;
    if (checked) {
        checked->setCheckable(true);
        checked->setChecked(true);
    }
    return menu;
}

void TaskBarIconWindow::SetMenuHook(void (*hook)(QMenu* menu)) { menuHook = hook; }

void TaskBarIconWindow::OnTrayIcon(int iconId, int mouseMessage) {
    if (iconId != kTrayIconId || (mouseMessage != kMouseLeftButtonDown && mouseMessage != kMouseRightButtonDown))
        return;
    std::unique_ptr<QMenu> menu;
    // Reading the browser type can throw, and an exception must not leave a Qt signal handler; the
    // click then has no effect.
    try {
        menu = LoadMenuForSettings();
    } catch (...) {
        return;  // the browser type could not be settled
    }
    // With a hook set the menu is not opened and no command runs from here. The menu is deleted on
    // return, so the hook must not keep the pointer.
    if (menuHook) {
        menuHook(menu.get());
        return;
    }
    // Blocks until the user chooses, and gives null when the menu is dismissed. The menu, which
    // owns the action, lives until the command has run.
    if (QAction* chosen = menu->exec(QCursor::pos())) OnCommand(client::CommandId(chosen));
}

void TaskBarIconWindow::OnCommand(int commandId) {
    // Command ids are numbered apart from menu ids: 105 here is the untranslated display, although
    // the settings-only menu is also 105.
    switch (commandId) {
        case kCommandShowEveryPageUntranslated:
            ServerPrefFile().WriteInt("InitialPageTranslation", kDisplayUntranslated);
            break;
        case kCommandShowEveryPageInterlinear:
            ServerPrefFile().WriteInt("InitialPageTranslation", kDisplayInterlinear);
            break;
        case kCommandShowEveryPageJapanese:
            ServerPrefFile().WriteInt("InitialPageTranslation", kDisplayJapanese);
            break;
        case kCommandShowSettings:
            addinsetup::ShowAddinManagerSettings();
            break;
        default:
            break;
    }
}

}  // namespace mv::webproxy
