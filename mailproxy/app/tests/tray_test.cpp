// The tray icon, its menu and the warning boxes, with real Qt widgets
// offscreen; the poll's clock is the test calling the tick.

#include <gtest/gtest.h>

#include <QAction>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QMenu>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <chrono>
#include <thread>

#include "clientbase/qt/window_utilities.h"
#include "interfaces/mailproxy.h"
#include "interfaces/mailproxy_dispatch.h"
#include "mailproxy/app/com_pilo_mail_proxy.h"
#include "mailproxy/app/mail_proxy_module.h"
#include "mailproxy/app/tests/addin_manager_double.h"
#include "mailproxy/app/tray/end_session_window.h"
#include "mailproxy/app/tray/warning_box.h"
#include "mailproxy/mail/mail_messages.h"
#include "mailproxy/translate/mail_proxy_prefs.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "mailproxy/app/tests/loopback_probe.h"
#include "platform/com/apartment.h"
#include "platform/com/running_objects.h"
#include "platform/win32/codepage.h"

namespace mv::mail {
namespace {

using namespace std::chrono_literals;

using testing::Accepts;
std::uint16_t FreePort() { return testing::FreePort(31000); }

// The test helpers of the client framework pull in its engine interfaces,
// which clash with the mail proxy's own engine family: these are small
// copies of the two that are needed.
void SaveScreenshot(QWidget* widget, const std::string& name) {
    // Without MV_BINARY_DIR the pictures go to a screenshots folder under the current directory.
    // Existing folders are no error, so repeated calls simply add or replace files.
    const char* build = std::getenv("MV_BINARY_DIR");
    const std::filesystem::path folder = std::filesystem::path(build ? build : ".") / "screenshots";
    std::filesystem::create_directories(folder);
    const QString path = QString::fromStdString((folder / (name + ".png")).string());
    EXPECT_TRUE(widget->grab().save(path)) << path.toStdString();
}

// Calls `act` with the next modal dialog once it is on screen (null after
// five seconds without one).
void WhenModalShows(std::function<void(QDialog*)> act) {
    // A modal box blocks its caller in a nested event loop, so the check has to come from a timer
    // that this loop keeps firing. Call this before the code that opens the box. As a child of
    // qApp, the timer cannot outlive the application.
    auto* timer = new QTimer(qApp);
    // Shared because the lambda runs long after this function has returned and still needs the
    // clock.
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(timer, &QTimer::timeout, [timer, started, act] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible()) {
            // Stopped before the wait below: qWait runs the event loop, where a timer still
            // ticking every 10 ms would enter this lambda again and call `act` twice.
            timer->stop();
            timer->deleteLater();
            QTest::qWait(20);  // let it lay out and paint once
            act(dialog);
        } else if (started->elapsed() > 5000) {
            timer->stop();
            timer->deleteLater();
            act(nullptr);
        }
    });
    timer->start(10);
}

class QtTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before the QApplication is constructed, because that is when Qt picks its
        // platform plugin.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // QApplication keeps references to argc and argv for its whole life, so they have to
        // outlast this method.
        static int argc = 1;
        static char name[] = "mv_mailproxy_tray_tests";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
    }
    // Derived fixtures must destroy their widgets before calling this, as widgets need a living
    // QApplication.
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QApplication> app_;
};

// The running proxy as the tray sees it through the running object table.
class FakeRunningProxy final : public atl::DispatchObject<atl::DispatchImpl<IPiloMailProxy>> {
public:
    HRESULT GetVersion(BSTR*, BSTR*, BSTR*) override { return E_NOTIMPL; }
    HRESULT get_Running(LONG* running) override {
        *running = running_;
        return S_OK;
    }
    // Records the value and counts the call, so a test can tell a single stop request from a
    // repeated one.
    HRESULT put_Running(LONG running) override {
        running_ = running;
        ++runningSet;
        return S_OK;
    }
    HRESULT IsTranslating(LONG* translating) override {
        *translating = translating_;
        return S_OK;
    }
    HRESULT HaveTranslateMail(LONG* waiting) override {
        *waiting = waiting_;
        return S_OK;
    }
    HRESULT GarbageCollection() override {
        ++collections;
        return S_OK;
    }

    // Starts at 1, so a later 0 proves that somebody asked the proxy to stop.
    std::atomic<LONG> running_{1};
    LONG translating_ = 0;
    LONG waiting_ = 0;
    int collections = 0;
    std::atomic<int> runningSet{0};
};

// Fixture with a fake proxy that stays unregistered until a test calls Register, so that both
// cases, with and without a running proxy, can be tried. Each test creates its own window.
class MailTrayTest : public QtTest {
protected:
    void SetUp() override {
        QtTest::SetUp();
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        fake_ = ComPtr<FakeRunningProxy>(new FakeRunningProxy());
    }
    void TearDown() override {
        // Teardown runs against the order of setup: the table gives up its reference while COM is
        // still initialised, and the window goes while the QApplication still exists. The menu
        // hook is static and may capture a test's locals by reference, so it must not survive the
        // test.
        Revoke();
        window_.reset();
        CEndSessionWindow::SetMenuHook(nullptr);
        fake_.Reset();
        CoUninitialize();
        QtTest::TearDown();
    }
    void Register() {
        // A strong registration makes the table hold its own reference to the fake until Revoke
        // hands the cookie back.
        ASSERT_EQ(S_OK, RegisterActiveObject(static_cast<IPiloMailProxy*>(fake_.Get()), CLSID_ComPiloMailProxy,
                                             ACTIVEOBJECT_STRONG, &cookie_));
    }
    // A zero cookie means nothing is registered, so tests may revoke early and TearDown can still
    // call this again.
    void Revoke() {
        if (cookie_) RevokeActiveObject(cookie_, nullptr);
        cookie_ = 0;
    }
    // Runs the poll by hand and collects the icon id after each tick, so a test can compare a
    // whole animation sequence at once.
    std::vector<int> Ticks(int count) {
        std::vector<int> shown;
        for (int i = 0; i < count; ++i) {
            window_->OnTimer();
            shown.push_back(window_->CurrentIcon());
        }
        return shown;
    }

    ComPtr<FakeRunningProxy> fake_;
    DWORD cookie_ = 0;
    std::unique_ptr<CEndSessionWindow> window_ = nullptr;
};

TEST_F(MailTrayTest, TheIconFollowsTheRunningProxyEveryTick) {
    window_ = std::make_unique<CEndSessionWindow>();
    ASSERT_TRUE(window_->HasIcon());
    EXPECT_TRUE(window_->Icon()->isVisible());
    EXPECT_EQ(QString::fromUtf8("メール英和翻訳"), window_->Icon()->toolTip());
    EXPECT_TRUE(window_->TimerRunning());
    EXPECT_EQ(500, window_->TimerInterval());
    EXPECT_EQ(kIconIdle, window_->CurrentIcon());

    // No running proxy: idle.
    EXPECT_EQ((std::vector<int>{212, 212}), Ticks(2));
    Register();
    EXPECT_EQ((std::vector<int>{212, 212}), Ticks(2));
    // Only the two ticks after Register reach the fake; the two before it found no proxy.
    EXPECT_EQ(2, fake_->collections);

    fake_->translating_ = 1;
    // While translating, 211 and 209 alternate, with 211 on the odd ticks of the animation.
    EXPECT_EQ((std::vector<int>{211, 209, 211, 209, 211}), Ticks(5));
    // Translated mails waiting: the counter goes on from where it was.
    fake_->translating_ = 0;
    fake_->waiting_ = 1;
    // These are ticks six to nine of the same count, so the even sixth shows 210. Had the counter
    // restarted, 211 would come first.
    EXPECT_EQ((std::vector<int>{210, 211, 210, 211}), Ticks(4));
    // Translating wins over waiting.
    fake_->translating_ = 1;
    // Tick ten is even and shows 209 although `waiting_` is still 1; tick eleven is the shared
    // frame 211 again.
    EXPECT_EQ((std::vector<int>{209, 211}), Ticks(2));
    fake_->translating_ = 0;
    fake_->waiting_ = 0;
    EXPECT_EQ((std::vector<int>{212, 212}), Ticks(2));
    // One collection request per tick with a registered proxy, whatever its state: 15 in all.
    EXPECT_EQ(2 + 5 + 4 + 2 + 2, fake_->collections);

    fake_->waiting_ = 1;
    Ticks(1);
    Revoke();
    // The fake still reports waiting mail, but it is no longer in the table. The icon must drop to
    // idle on the very next tick rather than keep the last known state.
    EXPECT_EQ((std::vector<int>{212}), Ticks(1));

    // The four pictures differ.
    const int ids[] = {kIconIdle, kIconFrame, kIconWaiting, kIconTranslating};
    for (int a : ids) {
        for (int b : ids) {
            if (a == b) continue;
            EXPECT_NE(CEndSessionWindow::TrayIcon(a).pixmap(32, 32).toImage(),
                      CEndSessionWindow::TrayIcon(b).pixmap(32, 32).toImage())
                << a << " " << b;
        }
    }
}

TEST_F(MailTrayTest, ARightClickOpensMenu201WhoseItemCallsTheAddinManagerOnce) {
    window_ = std::make_unique<CEndSessionWindow>();
    int menus = 0;
    std::vector<std::pair<int, QString>> items;
    // The hook captures locals of this test by reference; TearDown clears it.
    CEndSessionWindow::SetMenuHook([&](QMenu* menu) {
        ++menus;
        EXPECT_EQ(kMenuTips, menu->property("menuId").toInt());
        items.clear();
        for (QAction* action : menu->actions()) items.emplace_back(client::CommandId(action), action->text());
        menu->adjustSize();
        SaveScreenshot(menu, "mailproxy_tray_menu_201");
    });
    window_->OnTrayIcon(kTrayIconId, 513);  // left button
    window_->OnTrayIcon(kTrayIconId, 512);  // mouse move
    // The right message with a foreign icon id: both have to match before a menu opens.
    window_->OnTrayIcon(102, kMouseRightButtonDown);
    EXPECT_EQ(0, menus);
    window_->OnTrayIcon(kTrayIconId, kMouseRightButtonDown);
    // Fatal, as are the size checks, because the lines below index into `items`.
    ASSERT_EQ(1, menus);
    ASSERT_EQ(1u, items.size());
    EXPECT_EQ(kCommandShowSettings, items[0].first);
    EXPECT_EQ(QString::fromUtf8("「設定」の表示..."), items[0].second);

    // Without an add-in manager nothing happens.
    window_->OnCommand(kCommandShowSettings);
    {
        // The installation lasts only for this block, so the same command can be tried before,
        // during and after it.
        testing::AddinManagerInstallation manager;
        window_->OnCommand(32768);  // the log menu's command is not handled
        EXPECT_EQ(0, testing::AddinManagerDouble().made);
        window_->OnCommand(kCommandShowSettings);
        EXPECT_EQ(1, testing::AddinManagerDouble().made);
        EXPECT_EQ(1, testing::AddinManagerDouble().shown);
        EXPECT_EQ(1, testing::AddinManagerDouble().windowAsked);
    }
    window_->OnCommand(kCommandShowSettings);
}

TEST_F(MailTrayTest, TheEndOfTheSessionStopsTheProxyAndRemovesTheIcon) {
    window_ = std::make_unique<CEndSessionWindow>();
    Register();
    window_->OnEndSession();
    // Exactly one call to put_Running, and the next line shows that its value was 0.
    EXPECT_EQ(1, fake_->runningSet.load());
    EXPECT_EQ(0, fake_->running_.load());
    EXPECT_FALSE(window_->HasIcon());
    EXPECT_FALSE(window_->TimerRunning());
    // Without a running proxy it only removes the icon.
    Revoke();
    auto second = std::make_unique<CEndSessionWindow>();
    second->OnEndSession();
    EXPECT_FALSE(second->HasIcon());
    // The count is still 1, so the second window did not reach the revoked proxy.
    EXPECT_EQ(1, fake_->runningSet.load());
}

// Values copied out of a message box while it is open, since the box is closed before the test
// looks at them.
struct ShownBox {
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool onTop = false;
    bool countedOpen = false;
};

// Closes the next box once it shows, after recording it and saving its picture.
void CloseNextBox(ShownBox& shown, const std::string& screenshot) {
    // `shown` is held by reference and must live until the box has closed; the name is copied
    // because this lambda runs after CloseNextBox has returned.
    WhenModalShows([&shown, screenshot](QDialog* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        // Also catches the null passed after five seconds without a dialog. The assertion leaves
        // only this lambda, not the test.
        ASSERT_NE(nullptr, box);
        shown.caption = box->windowTitle();
        shown.text = box->text();
        shown.icon = box->icon();
        shown.onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        // Has to be read before accept(), since the flag is expected to be clear again once
        // ShowWarningBox returns.
        shown.countedOpen = MailProxyModule::Instance().WarningOpen();
        SaveScreenshot(box, screenshot);
        box->accept();
    });
}

TEST_F(MailTrayTest, WarningsAreErrorBoxesOnTopShownWholeFromAnyThread) {
    for (UINT id : {IDS_SERVER_NOT_FOUND, IDS_SETTINGS_CONFLICT}) {
        std::string text;
        ASSERT_TRUE(LoadResourceString(id, text));
        ShownBox shown;
        // Armed first, because ShowWarningBox does not return until the box is closed.
        CloseNextBox(shown, "mailproxy_warning_" + std::to_string(id));
        ShowWarningBox(text);
        EXPECT_EQ(QString::fromUtf8("警告"), shown.caption);
        // The resource text is in Shift_JIS, so it is converted to UTF-16 before it is compared
        // with what the box displays.
        EXPECT_EQ(QString::fromStdU16String(ToWide(text, CP_SJIS)), shown.text);
        EXPECT_EQ(QMessageBox::Critical, shown.icon);
        EXPECT_TRUE(shown.onTop);
        EXPECT_TRUE(shown.countedOpen);
        EXPECT_FALSE(MailProxyModule::Instance().WarningOpen());
    }

    // From another thread the box is shown on this one and the thread waits.
    std::string text;
    ASSERT_TRUE(LoadResourceString(IDS_SETTINGS_CONFLICT, text));
    ShownBox shown;
    CloseNextBox(shown, "mailproxy_warning_from_thread");
    std::atomic<bool> returned{false};
    // The worker blocks until its box is closed, and the box needs this thread's event loop.
    // Joining before the loop below has seen `returned` would deadlock.
    std::thread worker([&] {
        ShowWarningBox(text);
        returned = true;
    });
    while (!returned) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    worker.join();
    EXPECT_EQ(QMessageBox::Critical, shown.icon);
    EXPECT_TRUE(shown.countedOpen);

    // Once abandoned (the loop has ended), waiting threads return at once.
    AbandonWarningBoxes();
    std::thread late([&] { ShowWarningBox(text); });
    // No events are processed here, so a thread that still waited for a box would hang the test at
    // this join.
    late.join();
    // Lifts the abandoned state again, so that it does not carry over into later tests.
    ResumeWarningBoxes();
    EXPECT_FALSE(MailProxyModule::Instance().WarningOpen());
}

// The proxy's own object in this process: the mail server is the proxy
// itself, so the listener warns (107) before it binds.
TEST_F(MailTrayTest, StoppingWhileAWarningIsOpenAnswersOkAndTheProxyKeepsRunning) {
    const std::uint16_t port = FreePort();
    ProxyServerPrefs prefs;
    prefs.WriteInt(kProxyPortValue, port);
    prefs.WriteString(kMailServerAddressValue, "127.0.0.1");
    prefs.WriteInt(kMailServerPortValue, port);
    // Routes the proxy's warnings to the real box; taken out again at the end of the test.
    SetWarningBoxHook(ShowWarningBox);
    ComPtr<IClassFactory> factory = MakeMailProxyClassFactory();
    ComPtr<IPiloMailProxy> proxy;
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IPiloMailProxy, proxy.ReleaseAndGetVoidAddressOf()));

    HRESULT started = E_FAIL;
    // Starting runs on its own thread, with its own COM initialisation, because this thread must
    // keep processing events for the warning box to appear and be closed.
    std::thread starter([&] {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        started = proxy->put_Running(1);
        CoUninitialize();
    });
    bool checked = false;
    WhenModalShows([&](QDialog* box) {
        ASSERT_NE(nullptr, box);
        EXPECT_TRUE(MailProxyModule::Instance().WarningOpen());
        // The stop is answered with S_OK but has no effect while the warning is open: further down
        // the proxy listens and get_Running gives 1.
        EXPECT_EQ(S_OK, proxy->put_Running(0));
        EXPECT_FALSE(Accepts(port));  // it waits for the user before it listens
        checked = true;
        box->accept();
    });
    while (!checked) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    starter.join();
    // Read only after the join, so the starter thread has finished writing it. The initial E_FAIL
    // keeps a call that never completed from passing.
    EXPECT_EQ(S_OK, started);
    // Not stopped: it listens once the box is closed.
    bool listening = false;
    // The port may open a little after put_Running has returned, so this tries up to 300 times
    // with 10 ms pauses, about three seconds.
    for (int i = 0; i < 300 && !(listening = Accepts(port)); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(listening);
    LONG running = 0;
    EXPECT_EQ(S_OK, proxy->get_Running(&running));
    EXPECT_EQ(1, running);
    // The same call as during the warning, but with no box open it really stops the proxy and
    // closes the port.
    EXPECT_EQ(S_OK, proxy->put_Running(0));
    EXPECT_EQ(S_OK, proxy->get_Running(&running));
    EXPECT_EQ(0, running);
    EXPECT_FALSE(Accepts(port));
    SetWarningBoxHook(nullptr);
    proxy.Reset();
}

}  // namespace
}  // namespace mv::mail
