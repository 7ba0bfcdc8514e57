// The tray icon's menus and commands, with real Qt widgets offscreen.

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <thread>

#include "clientbase/qt/tests/qt_test_support.h"
#include "clientbase/qt/window_utilities.h"
#include "platform/win32/registry.h"
#include "webproxy/app/tray/browser_registry.h"
#include "webproxy/app/tray/task_bar_icon_window.h"
#include "webproxy/prefs/proxy_pref_files.h"

namespace mv::webproxy {
namespace {

// Stores the value with its terminating null, as REG_SZ expects, so "NC4" takes 4 bytes.
// RegCreateKeyExA also opens the key when it already exists. A failed ASSERT returns from this
// helper only; the calling test carries on.
void SetBrowserType(const char* type) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, kProxyV4Key, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                                             nullptr));
    RegSetValueExA(key, "BrowserType", 0, REG_SZ, reinterpret_cast<const BYTE*>(type), std::strlen(type) + 1);
    RegCloseKey(key);
}

// One recorded menu. A checked value of 0 means no item was checked; if several were, the last one
// would win.
struct Shown {
    int menuId = 0;
    std::vector<int> commands;
    int checked = 0;
};
// Replaced as a whole each time a menu is recorded and not reset by SetUp, so it describes the
// latest menu, not necessarily the latest click. menusShown tells whether a click opened one.
Shown lastShown;
int menusShown = 0;

void RecordMenu(QMenu* menu) {
    ++menusShown;
    lastShown = Shown{menu->property("menuId").toInt(), {}, 0};
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) continue;
        lastShown.commands.push_back(client::CommandId(action));
        if (action->isChecked()) lastShown.checked = client::CommandId(action);
    }
    client::testing::SaveScreenshot(menu, "webproxy_tray_menu_" + std::to_string(lastShown.menuId));
}

class TrayTest : public client::testing::QtTest {
protected:
    void SetUp() override {
        QtTest::SetUp();
        // The hook is in place before the window exists and is removed only after the window is
        // gone.
        TaskBarIconWindow::SetMenuHook(&RecordMenu);
        menusShown = 0;
        window_ = std::make_unique<TaskBarIconWindow>();
    }
    void TearDown() override {
        window_.reset();
        TaskBarIconWindow::SetMenuHook(nullptr);
        QtTest::TearDown();
    }
    std::unique_ptr<TaskBarIconWindow> window_;
};

TEST_F(TrayTest, WithoutABrowserTypeIEIsWrittenAndTheSettingsMenuShown) {
    window_->OnTrayIcon(kTrayIconId, kMouseLeftButtonDown);
    EXPECT_EQ(1, menusShown);
    EXPECT_EQ(kMenuSettingsOnly, lastShown.menuId);
    EXPECT_EQ(std::vector<int>{kCommandShowSettings}, lastShown.commands);
    // Nothing in this test has written the value yet, so "IE" is here as a result of the click
    // above.
    EXPECT_EQ("IE", CPiloBrowserRegistry::GetBrowserType());
    for (const char* type : {"NC6", "NC6M"}) {
        SetBrowserType(type);
        window_->OnTrayIcon(kTrayIconId, kMouseRightButtonDown);
        EXPECT_EQ(kMenuSettingsOnly, lastShown.menuId) << type;
    }
}

TEST_F(TrayTest, OtherBrowserTypesShowTheFullMenuWithTheStoredMethodChecked) {
    // The mode is a letter stored as its character code, so 'E' is written as 69. 'H' belongs to
    // no menu item, hence checked is 0.
    const struct {
        const char* browser;
        DWORD mode;
        int checked;
    } cases[] = {
        {"ie", 'E', kCommandShowEveryPageUntranslated},
        {"NC4", 'B', kCommandShowEveryPageInterlinear},
        {"ie", 'J', kCommandShowEveryPageJapanese},
        {"ie", 'H', 0},
    };
    for (const auto& c : cases) {
        SetBrowserType(c.browser);
        // The window already exists since SetUp, so the click has to pick up the browser type and
        // mode as they are at that moment.
        ServerPrefFile().WriteInt("InitialPageTranslation", static_cast<LONG>(c.mode));
        window_->OnTrayIcon(kTrayIconId, kMouseLeftButtonDown);
        EXPECT_EQ(kMenuFull, lastShown.menuId) << c.browser;
        // Compares order as well as content; separators are absent because RecordMenu skips them.
        EXPECT_EQ((std::vector<int>{105, 106, 107, 108}), lastShown.commands);
        EXPECT_EQ(c.checked, lastShown.checked) << c.browser << " " << static_cast<char>(c.mode);
    }
    // 'H' checked nothing; choosing 107 stores 'J' and the next click shows it.
    window_->OnCommand(kCommandShowEveryPageJapanese);
    // The loop left 'H' stored, so reading 'J' shows that the command itself wrote it.
    EXPECT_EQ(DWORD{'J'}, ReadInitialPageTranslation());
    // lastShown still holds the 'H' menu until another click records a new one.
    window_->OnTrayIcon(kTrayIconId, kMouseLeftButtonDown);
    EXPECT_EQ(kCommandShowEveryPageJapanese, lastShown.checked);
    window_->OnCommand(kCommandShowEveryPageInterlinear);
    EXPECT_EQ(DWORD{'B'}, ReadInitialPageTranslation());
    window_->OnCommand(kCommandShowEveryPageUntranslated);
    EXPECT_EQ(DWORD{'E'}, ReadInitialPageTranslation());
}

TEST_F(TrayTest, OtherMessagesDoNothingAndSettingsWithoutTheManagerAreSilent) {
    const int before = menusShown;
    window_->OnTrayIcon(kTrayIconId, 512);   // mouse move
    window_->OnTrayIcon(kTrayIconId, 514);   // left button up
    window_->OnTrayIcon(kTrayIconId, 515);   // double click
    // A button message that does open the menu, but with an icon id other than kTrayIconId.
    window_->OnTrayIcon(104, kMouseLeftButtonDown);
    EXPECT_EQ(before, menusShown);
    // Passes simply by returning.
    window_->OnCommand(kCommandShowSettings);  // no add-in manager registered
}

TEST_F(TrayTest, TheIconIsRefreshedFromOtherThreadsOnTheEventLoop) {
    EXPECT_FALSE(window_->HasIcon());
    std::thread([this] { window_->RefreshIcon(true); }).join();
    // join() only guarantees that the call has returned on the other thread. The icon work is
    // carried out by this thread's event loop, so it must run before HasIcon is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(window_->HasIcon());
    // Passing false keeps an icon that is already there; RemoveIcon is what takes it away.
    window_->RefreshIcon(false);
    EXPECT_TRUE(window_->HasIcon());
    window_->RemoveIcon();
    EXPECT_FALSE(window_->HasIcon());
}

}  // namespace
}  // namespace mv::webproxy
