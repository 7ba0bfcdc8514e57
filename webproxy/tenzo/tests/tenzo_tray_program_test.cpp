// The TenzoWebProxy program's tray icon seen from outside, as a desktop sees
// it: the program runs on a virtual display with a session bus whose
// notification-area host is a stand-in, so Qt publishes the icon there as a
// status-notifier item with its tip.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "clientbase/appbase/shared_pref_files.h"
#include "interfaces/webserver.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/running_objects.h"
#include "quick/tests/x_display.h"
#include "testsupport/built_programs.h"
#include "testsupport/process_tools.h"
#include "testsupport/temp_dir.h"
#include "touch/sender/tests/accessible_desktop.h"
#include "webproxy/tenzo/tenzo_proxy_pref_files.h"
#include "webproxy/tests/test_http_server.h"

namespace mv::webproxy {
namespace {

using namespace std::chrono_literals;

// Starts the real program on a private X display and session bus, then asks the bus which tray
// items the program's process owns and what they show. The fixture brings up display, bus,
// notification host and COM registration in that order, since each later step relies on the
// earlier ones. The test steers the program from two sides: through stored preferences and through
// the Running property of its COM object. Because the icon comes and goes in another process, the
// helpers poll the bus.
constexpr char kJapaneseTip[] = "マルチリンガル ホームページ翻訳";

// Error output is folded into the result, so a failed call gives text without the words the
// callers search for, and they treat it as a plain no.
std::string Bus(const std::string& arguments) {
    return testing::Shell("dbus-send --session --print-reply " + arguments + " 2>&1");
}

bool HasOwner(const std::string& name) {
    return Bus("--dest=org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner string:" + name)
               .find("boolean true") != std::string::npos;
}

std::string ItemProperty(const std::string& connection, const std::string& property) {
    return Bus("--dest=" + connection +
               " /StatusNotifierItem org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierItem string:" +
               property);
}

// The program's connections to the bus that carry a status-notifier item
// (Qt gives each icon a connection of its own and removes the item's object
// when the icon is hidden).
std::vector<std::string> ItemsOf(pid_t program) {
    const std::string listing = Bus("--dest=org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.ListNames");
    std::vector<std::string> items;
    // Unique connection names begin with a colon, so searching for a quote followed by a colon
    // passes over well-known names, which would list a connection twice. For ":1.7" in quotes, the
    // copy starts at the colon and takes the four characters up to the closing quote.
    for (std::size_t at = listing.find("\":"); at != std::string::npos; at = listing.find("\":", at + 1)) {
        const std::string name = listing.substr(at + 1, listing.find('"', at + 1) - at - 1);
        const std::string owner = Bus("--dest=org.freedesktop.DBus /org/freedesktop/DBus "
                                      "org.freedesktop.DBus.GetConnectionUnixProcessID string:" + name);
        // The newline ends the number: without it, process 123 would also match a connection of
        // process 1234.
        if (owner.find("uint32 " + std::to_string(program) + "\n") == std::string::npos) continue;
        if (ItemProperty(name, "ToolTip").find("variant") != std::string::npos) items.push_back(name);
    }
    return items;
}

// Waits until the program has an item (or none); the names it then has.
std::vector<std::string> WaitForItems(pid_t program, bool shown) {
    std::vector<std::string> items = ItemsOf(program);
    // Goes on while the list is empty if an item is wanted, and while it is not empty if none is.
    // After 200 pauses of 25 ms it gives up and returns the last list, so callers must check the
    // result themselves.
    for (int i = 0; i < 200 && items.empty() == shown; ++i) {
        std::this_thread::sleep_for(25ms);
        items = ItemsOf(program);
    }
    return items;
}

class TenzoTrayProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (display_.Name().empty()) GTEST_SKIP() << "Xvfb did not start";
        const std::string busPath = (mv::testing::ProcessTempDir() / "session_bus").string();
        // With --nofork the daemon stays the very process that was started, so dropping bus_ can
        // end it.
        bus_ = std::make_unique<mv::testing::StartedProgram>(std::vector<std::string>{
            "/usr/bin/dbus-daemon", "--session", "--nofork", "--address=unix:path=" + busPath});
        // The socket's file shows that the daemon is listening. The variables set next are
        // inherited by the watcher, the proxy and each dbus-send, so they must be in place before
        // any of those start.
        ASSERT_TRUE(mv::testing::WaitForFile(busPath, 20s)) << "the session bus did not start";
        ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + busPath).c_str(), 1);
        ::setenv("DISPLAY", display_.Name().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        watcher_ = std::make_unique<mv::testing::StartedProgram>(
            std::vector<std::string>{mv::testing::BuiltFile("mv_status_notifier_watcher")});
        // The host must own its name before the proxy starts, so that Qt finds somewhere to
        // register the icon.
        for (int i = 0; i < 200 && !HasOwner("org.kde.StatusNotifierWatcher"); ++i) std::this_thread::sleep_for(25ms);
        ASSERT_TRUE(HasOwner("org.kde.StatusNotifierWatcher")) << "the stand-in host did not start";
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        testing::UseOwnPortRange();
        ASSERT_EQ(0, mv::testing::RunBuiltProgram("TenzoWebProxy", {"-RegServer"}));
    }
    void TearDown() override {
        proxy_.Reset();
        // Still positive only when a test stopped before EndProgram; the process is then collected
        // here, while its bus and display still exist.
        if (program_ > 0) mv::testing::WaitForExit(program_, 10s);
        CoUninitialize();
        watcher_.reset();
        bus_.reset();
        for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "QT_QPA_PLATFORM"}) ::unsetenv(name);
    }

    // Starts the program switched on, as the desktop's start-up does.
    void StartProgram() {
        program_ = mv::testing::SpawnBuiltProgram("TenzoWebProxy", {"/Startup"});
        ASSERT_GT(program_, 0);
        ComPtr<IUnknown> active;
        // The program enters the running object table some time after it is spawned, so this tries
        // for about ten seconds. Being found there does not yet mean switched on, hence the second
        // wait on Running below.
        for (int i = 0; i < 400 && FAILED(GetActiveObject(CLSID_DodOzuzidevovApp, nullptr,
                                                           active.ReleaseAndGetAddressOf()));
             ++i)
            std::this_thread::sleep_for(25ms);
        ASSERT_TRUE(active);
        ASSERT_EQ(S_OK, active->QueryInterface(IID_IHTTPProxyTranslationApp2, proxy_.ReleaseAndGetVoidAddressOf()));
        LONG running = 0;
        for (int i = 0; i < 400 && running == 0; ++i) {
            ASSERT_EQ(S_OK, proxy_->get_Running(&running));
            if (running == 0) std::this_thread::sleep_for(25ms);
        }
        ASSERT_EQ(1, running);
    }
    // Releases the program and waits for it to end.
    void EndProgram() {
        ASSERT_EQ(S_OK, proxy_->put_Running(0));
        proxy_.Reset();
        EXPECT_EQ(0, mv::testing::WaitForExit(program_, 10s));
        // Kept because program_ is cleared to stop TearDown from waiting for the same process
        // twice, while the test still has to look for items the ended process left behind.
        ended_ = program_;
        program_ = -1;
    }

    // Declared first, so it is built before SetUp reads its name and destroyed after the other
    // members.
    mv::testing::VirtualDisplay display_;
    std::unique_ptr<mv::testing::StartedProgram> bus_, watcher_;
    pid_t program_ = -1;
    pid_t ended_ = -1;  // the last program ended
    ComPtr<IHTTPProxyTranslationApp2> proxy_;
};

// Each language gets a fresh process, with the preferences written before it starts. Within one
// run the icon is shown, hidden and shown again by changing the stored value and then putting
// Running, which makes the program act on the change. Spanish expects the same tip as English.
TEST_F(TenzoTrayProgramTest, TheIconOnTheBusFollowsThePreferenceAndItsTipTheLanguage) {
    const struct {
        const char* language;
        const char* tip;
        const char* otherTip;
    } cases[] = {
        {"English", "TenzoWebProxy", kJapaneseTip},
        {"Japanese", kJapaneseTip, "TenzoWebProxy"},
        {"Spanish", "TenzoWebProxy", kJapaneseTip},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        client::MVCommonPrefsFile common;
        common.WriteInt("UseOSUserDefaultUILanguage", 0);
        common.WriteString("CurrentUILanguage", c.language);
        HTTPProxyMainPrefFile().WriteInt(kTaskBarIconValue, 1);
        // A fatal assertion inside StartProgram only leaves that function; this wrapper ends the
        // test as well, before proxy_ is used unset.
        ASSERT_NO_FATAL_FAILURE(StartProgram());

        std::vector<std::string> items = WaitForItems(program_, true);
        ASSERT_EQ(1u, items.size()) << "one icon while \"ProxyPrefs_TaskBarIcon\" is 1";
        std::string tip = ItemProperty(items[0], "ToolTip");
        // The quotes are part of the search, so the tip has to be the whole string and not just a
        // piece of a longer one.
        EXPECT_NE(std::string::npos, tip.find(std::string("string \"") + c.tip + "\"")) << tip;
        EXPECT_EQ(std::string::npos, tip.find(c.otherTip)) << tip;
        EXPECT_NE(std::string::npos, ItemProperty(items[0], "IconPixmap").find("array of bytes"))
            << "the icon has an image";

        // Off: the icon goes at the next Running put, and stays away.
        HTTPProxyMainPrefFile().WriteInt(kTaskBarIconValue, 0);
        // The proxy is already running, so this put serves only to have the changed icon
        // preference noticed.
        ASSERT_EQ(S_OK, proxy_->put_Running(1));
        EXPECT_TRUE(WaitForItems(program_, false).empty()) << "no icon while \"ProxyPrefs_TaskBarIcon\" is 0";
        ASSERT_EQ(S_OK, proxy_->put_Running(0));
        // WaitForItems would return at once here, as there is no item already. The fixed pause
        // gives an icon that wrongly comes back time to appear before the check.
        std::this_thread::sleep_for(300ms);
        EXPECT_TRUE(ItemsOf(program_).empty());

        // On again: back with the same tip, while the proxy is off too.
        HTTPProxyMainPrefFile().WriteInt(kTaskBarIconValue, 1);
        ASSERT_EQ(S_OK, proxy_->put_Running(0));
        // The names are fetched anew, because the icon shown again may sit on a different
        // connection than the first.
        items = WaitForItems(program_, true);
        ASSERT_EQ(1u, items.size());
        tip = ItemProperty(items[0], "ToolTip");
        EXPECT_NE(std::string::npos, tip.find(std::string("string \"") + c.tip + "\"")) << tip;

        ASSERT_NO_FATAL_FAILURE(EndProgram());
        EXPECT_TRUE(ItemsOf(ended_).empty()) << "the icon goes with the program";
    }
}

}  // namespace
}  // namespace mv::webproxy
