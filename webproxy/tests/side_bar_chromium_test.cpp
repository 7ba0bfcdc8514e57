// The side-bar tab in headless Chromium through the PiloWebProxy program:
// clicking its check box and radio buttons switches translation on and off
// and chooses the display modes, the choices are stored, and new pages then
// open translated or as they are.

#include <gtest/gtest.h>

#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <sstream>

#include "testsupport/temp_dir.h"
#include "webproxy/tests/proxy_program_fixture.h"

namespace mv::webproxy {
namespace {

using testing::HasJapanese;
using testing::Response;
using testing::TestHttpServer;

// What the page showed after one action.
struct Shown {
    std::string url;
    std::string text;
    bool on = false;
    int radios = 0;
    std::string mode;  // the checked value, or empty
    std::string init;
};

std::string Checked(const QJsonValue& values) {
    const QJsonArray list = values.toArray();
    return list.size() == 1 ? list.at(0).toString().toStdString() : std::string();
}

class SideBarChromiumTest : public testing::ProxyProgramTest {
protected:
    void SetUp() override {
        if (::access("/usr/bin/chromium", X_OK) != 0) GTEST_SKIP() << "chromium is not installed";
        ProxyProgramTest::SetUp();
        const char* build = std::getenv("MV_BINARY_DIR");
        shots_ = std::filesystem::path(build ? build : MV_BINARY_DIR) / "screenshots";
        std::filesystem::create_directories(shots_);
    }

    // Runs the actions in one browser; one result per action but screenshots.
    std::vector<Shown> Browse(const std::vector<std::string>& actions) {
        const std::string tests = MV_TEST_SOURCE_DIR;
        std::string command = "timeout 120 python3 -B " + tests + "/side_bar_browser.py " + tests +
                              "/../../browserbar/host/tests " +
                              std::to_string(port_) + " " + (profile_.path() / "chromium").string() + " " +
                              (shots_ / "side_bar_").string();
        for (const std::string& action : actions) command += " '" + action + "'";
        std::istringstream lines(testing::Shell(command + " 2>/dev/null"));
        std::vector<Shown> shown;
        for (std::string line; std::getline(lines, line);) {
            const QJsonObject state = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
            shown.push_back({state["url"].toString().toStdString(), state["text"].toString().toStdString(),
                             state["switch"].toBool(), state["radios"].toInt(), Checked(state["mode"]),
                             Checked(state["init"])});
        }
        return shown;
    }

    static DWORD ServerNumber(const char* name) {
        DWORD value = 0;
        ServerPrefFile().ReadDWord(name, value);
        return value;
    }
    static DWORD Netscape6Number(const char* name) {
        DWORD value = 0;
        Netscape6PrefFile().ReadDWord(name, value);
        return value;
    }

    mv::testing::TempDir profile_;
    std::filesystem::path shots_;
};

TEST_F(SideBarChromiumTest, ClicksSwitchTranslationAndChooseTheDisplays) {
    // The browser's set-up recorded a profile whose tab was never shown.
    Netscape6PrefFile().WriteString("Current", "default");
    Netscape6PrefFile().WriteString("default", "status=0;1;5;6;2;url=http://start.test/");
    TestHttpServer server(TestHttpServer::Fixed(
        Response("text/html", "<HTML><HEAD><TITLE>Books</TITLE></HEAD><BODY><P>I see the new books.</P></BODY></HTML>")));
    const std::string page = "http://127.0.0.1:" + std::to_string(server.Port()) + "/page.html";

    // Off at first; one click switches it on with the stored modes shown.
    std::vector<Shown> shown = Browse({"load", "shot:off", "click:type=tenzo", "shot:on"});
    ASSERT_EQ(2u, shown.size());
    EXPECT_FALSE(shown[0].on);
    EXPECT_EQ(0, shown[0].radios);
    EXPECT_NE(std::string::npos, shown[0].text.find("テンゾ英和！で翻訳する")) << shown[0].text;
    EXPECT_NE(std::string::npos, shown[1].url.find("/SideBar?type=tenzo")) << shown[1].url;
    EXPECT_TRUE(shown[1].on);
    EXPECT_EQ(5, shown[1].radios);
    EXPECT_EQ("1", shown[1].mode);
    EXPECT_EQ("0", shown[1].init);
    EXPECT_EQ(1u, Netscape6Number("UseProxy"));
    EXPECT_EQ(66u, Netscape6Number("CommandTranslation"));
    EXPECT_EQ(69u, ServerNumber("InitialPageTranslation"));
    // The first showing marked the tab as shown and kept the rest.
    std::string record;
    Netscape6PrefFile().ReadString("default", record);
    EXPECT_EQ("status=1;1;5;6;2;url=http://start.test/", record);

    // Japanese display for both; a new page then opens translated.
    shown = Browse({"load", "click:mode=2", "click:init=2", "shot:japanese", "open:" + page});
    ASSERT_EQ(4u, shown.size());
    EXPECT_TRUE(shown[0].on);
    EXPECT_EQ("2", shown[1].mode);
    EXPECT_EQ("2", shown[2].mode);
    EXPECT_EQ("2", shown[2].init);
    EXPECT_EQ(74u, Netscape6Number("CommandTranslation"));
    EXPECT_EQ(74u, ServerNumber("InitialPageTranslation"));
    EXPECT_NE(std::string::npos, shown[3].url.find("/English_toJapanese%7CTranslatePage%7C")) << shown[3].url;
    EXPECT_TRUE(HasJapanese(shown[3].text)) << shown[3].text;

    // Switched off: the modes go, new pages open as they are.
    shown = Browse({"load", "click:type=tenzo", "open:" + page});
    ASSERT_EQ(3u, shown.size());
    EXPECT_TRUE(shown[0].on);
    EXPECT_FALSE(shown[1].on);
    EXPECT_EQ(0, shown[1].radios);
    EXPECT_EQ(0u, Netscape6Number("UseProxy"));
    EXPECT_EQ(69u, ServerNumber("InitialPageTranslation"));
    EXPECT_EQ(page, shown[2].url);
    EXPECT_EQ("I see the new books.", shown[2].text);
}

}  // namespace
}  // namespace mv::webproxy
