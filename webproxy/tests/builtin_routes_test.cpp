// The proxy's own answers through a raw client: button images, the toolbar
// page and its Options link, the browser's translate command and pages
// handed over through the page cache.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "testsupport/temp_dir.h"
#include "webproxy/builtin/builtin_answers.h"
#include "webproxy/builtin/page_cache.h"
#include "webproxy/fetch/recent_pages.h"
#include "webproxy/http/error_pages.h"
#include "webproxy/prefs/proxy_pref_files.h"
#include "webproxy/proxy/proxy_listener.h"
#include "webproxy/tests/test_http_server.h"

namespace mv::webproxy {
namespace {

using testing::TestHttpServer;

// Each test talks to a real listener over a socket and compares the raw answer, status line and
// headers included, so line ends and header order count.
class BuiltinRoutesTest : public ::testing::Test {
protected:
    // The table of recent pages is one instance for the whole process and is emptied so that pages
    // kept by an earlier test cannot answer here. The line limit of 65536 bytes leaves room for
    // the request that repeats the options segment a thousand times, which is more than 16000
    // bytes long.
    void SetUp() override {
        testing::UseOwnPortRange();
        RecentPageTable::Instance().Clear();
        ServerPrefFile().WriteInt("MaxRequestLineBytes", 64 * 1024);
        listener_ = std::make_unique<ProxyListener>();
        ASSERT_TRUE(listener_->IsListening());
    }
    // The toolbar test switches the error page language to 2, a setting that outlives the fixture.
    void TearDown() override { SetErrorPageLanguage(0); }

    std::string Get(const std::string& hostText, const std::string& headers = "") {
        return testing::Exchange(listener_->Port(), "GET http://" + hostText + " HTTP/1.0\r\n" + headers + "\r\n");
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(listener_->Port()) + "/"; }

    std::unique_ptr<ProxyListener> listener_;
};

// The resource name is found with or without the ".gif" ending and in either case, and the three
// spellings must give the same bytes. An ending with no name before it gets the bare BAD PRIVATE
// URL text, with no status line.
TEST_F(BuiltinRoutesTest, ButtonImagesComeFromTheResources) {
    const std::string image = ResourceBytes("kOptions");
    ASSERT_FALSE(image.empty());
    for (const char* name : {"kOptions.gif", "kOptions", "KOPTIONS.GIF"}) {
        const std::string answer = Get(std::string("English_toJapanese|prxy|") + name + "/");
        EXPECT_EQ(0u, answer.find("HTTP/1.0 200 OK\r\n")) << name;
        EXPECT_NE(std::string::npos, answer.find("Content-Type: image/gif\r\n")) << name;
        EXPECT_EQ(image, testing::Body(answer)) << name;
    }
    EXPECT_EQ("\r\n\r\nBAD PRIVATE URL\r\n", Get("English_toJapanese|prxy|.gif/"));
    // The path form on the proxy's own address, with no path after the
    // image's name, its bars as a browser writes them in a link.
    const std::string own = "127.0.0.1:" + std::to_string(listener_->Port());
    EXPECT_EQ(image, testing::Body(Get(own + "/English_toJapanese%7Cprxy%7CkOptions.gif")));
    EXPECT_EQ(image, testing::Body(Get(own + "/English_toJapanese|prxy%7ckOptions.gif")));
}

// The length must count bytes, not characters: the accented letter in the Spanish text is the two
// bytes C3 B3 and adds 2. The button of the display already in use, TranslatePage, comes as its
// disabled image, while the other displays are links on the proxy's own address.
TEST_F(BuiltinRoutesTest, TheToolbarPageCountsItsBytes) {
    SetErrorPageLanguage(2);
    const std::string answer = Get("English_toJapanese|mvcmd|TranslatePage|h.example/a.html");
    ASSERT_EQ(0u, answer.find("HTTP/1.0 200 OK\r\nContent-Length: ")) << answer;
    const std::string page = testing::Body(answer);
    EXPECT_NE(std::string::npos, answer.find("Content-Length: " + std::to_string(page.size()) + "\r\n"));
    EXPECT_NE(std::string::npos, page.find("Mostrar sin traducci\xC3\xB3n"));
    EXPECT_NE(std::string::npos, page.find("kTranslatePageDisabled.gif"));
    EXPECT_NE(std::string::npos, page.find("'" + Base() + "UnTranslated|h.example/a.html'"));
}

TEST_F(BuiltinRoutesTest, OnlyTheToolbarsOptionsLinkOpensThePanelAndOnlyOnce) {
    mv::testing::TempDir folder;
    const std::filesystem::path mark = folder.path() / "opened";
    const std::filesystem::path script = folder.path() / "panel";
    {
        // The inner block closes the stream, so the whole script is on disk before it is made
        // executable and started.
        std::ofstream out(script);
        out << "#!/bin/sh\necho opened >> '" << mark.string() << "'\n";
    }
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    ServerPrefFile().WriteString("OptionsProgram", script.string());
    // Without the token: the rest is served, the panel stays shut.
    const std::string bare = Get("ShowOptionsDlg|English_toJapanese|mvcmd|TranslatePage|h.example/a.html");
    EXPECT_EQ(0u, bare.find("HTTP/1.0 200 OK\r\n"));
    // The toolbar's own link, and the same segments a thousand times over.
    const std::string toolbar = testing::Body(Get("English_toJapanese|mvcmd|TranslatePage|h.example/a.html"));
    const std::size_t link = toolbar.find(Base() + "ShowOptionsDlg|");
    ASSERT_NE(std::string::npos, link) << toolbar;
    const std::string href = toolbar.substr(link, toolbar.find('"', link) - link);
    EXPECT_NE(std::string::npos, testing::Body(Get(href.substr(7))).find("<TITLE> Merovance Dod Ozuzidevov </TITLE>"));
    std::string repeated;
    for (int i = 0; i < 1000; ++i) repeated += "ShowOptionsDlg|" + OptionsToken() + "|";
    const std::string many = Get(repeated + "English_toJapanese|mvcmd|h.example/a.html");
    EXPECT_EQ(0u, many.find("HTTP/1.0 200 OK\r\n")) << many.substr(0, 200);
    // The answer does not show whether the script has finished, so the file is read after half a
    // second. The wait also gives an unwanted extra start time to leave its line.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::ifstream in(mark);
    const std::string opened((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ("opened\nopened\n", opened);  // once for the link, once for the thousand
}

// The target's "http%3A//" is decoded and its scheme dropped, and the rest goes behind the English
// to Japanese interlinear command in the path form. The comparison covers the whole answer,
// including the extra line end after the blank line.
TEST_F(BuiltinRoutesTest, TheBrowsersTranslateCommandIsRedirectedWhileUseProxyIsOn) {
    const std::string command =
        "translate.browser.example/cgi-bin/translate.cgi?RazeTargetURI=http%3A//h.example/p.html";
    Netscape6PrefFile().WriteInt("UseProxy", 1);
    EXPECT_EQ("HTTP/1.0 302 Moved Temporarily\r\nLocation: " + Base() +
                  "English_toJapanese|TranslatePageInterlinear|h.example/p.html\r\n\r\n\r\n",
              Get(command));
}

TEST_F(BuiltinRoutesTest, CachedPagesAreServedUntilDropped) {
    const std::u16string name = PageCache::ThePageCache().Store(u"<P>Cached \u65E5\u672C.", u"utf-8", u"http://h.example/p");
    ASSERT_FALSE(name.empty());
    // Copying UTF-16 units one by one into chars keeps the name intact only while it is plain
    // ASCII.
    const std::string narrow(name.begin(), name.end());
    const std::string answer = Get("English_toJapanese|UnTranslated|" + narrow);
    EXPECT_EQ(0u, answer.find("HTTP/1.1 200 OK\r\n")) << answer;
    EXPECT_NE(std::string::npos, answer.find("charset=utf-8")) << answer;
    // The page was stored as UTF-16 and must arrive in the charset given to Store: U+65E5 U+672C
    // become the six UTF-8 bytes E6 97 A5 E6 9C AC.
    EXPECT_EQ("<P>Cached \xE6\x97\xA5\xE6\x9C\xAC.", testing::Body(answer));
    // A name no longer cached: the page-gone page.
    const std::string gone = Get("English_toJapanese|UnTranslated|TQWebTrans|00000000-0000-0000-0000-000000000000|h.example/p");
    EXPECT_EQ(std::string::npos, gone.find("Cached")) << gone;
    EXPECT_NE(std::string::npos, gone.find("HTTP/1.0")) << gone;
}

}  // namespace
}  // namespace mv::webproxy
