// The TenzoWebProxy program in its own process, built from the add-in line's
// proxy sources for the multilingual line: its COM identity, the counted
// Running, and pages translated by the multilingual engine that the engine
// locator hands out.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clientbase/appbase/shared_pref_files.h"

#include "interfaces/webserver.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/remote/remote.h"
#include "platform/win32/registry.h"
#include "testsupport/built_programs.h"
#include "webproxy/tenzo/tenzo_proxy_pref_files.h"
#include "webproxy/tests/definition_list_page.h"
#include "webproxy/tests/test_http_server.h"

namespace mv::webproxy {
namespace {

using testing::HasJapanese;
using testing::Response;
using testing::TestHttpServer;

// Sends raw HTTP requests to a proxy running as a separate program and checks its answers and the
// registry values it leaves. The fixture clears the profile, registers the programs, lets a
// derived class store start-up settings, and then activates the proxy and asks for its port.
// RequestFor() builds a request whose leading words choose the command, and ThroughProxy() sends
// it against a short-lived page server. Test and program share settings through the registry, so a
// value written in the middle of a test acts on the following requests. Derived fixtures leave the
// engine out or change what the program finds when it starts.
constexpr const char* kExplorer = "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)\r\n";

std::string CurrentLanguagePair() {
    // The read's result is not looked at: on a fresh profile the caller gets the empty string that
    // `pair` starts with.
    std::string pair;
    HTTPProxyTranslationPrefFile().ReadString(kCurrentLanguagePairValue, pair);
    return pair;
}

// SetUp calls the two virtual functions at fixed points, so a derived fixture changes the engine
// or the start-up settings without repeating the order of steps.
class TenzoProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        testing::UseOwnPortRange();
        // Each test starts on a fresh profile: what an earlier test of this
        // process stored (an excluded host, a language) must not reach it.
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Merovance");
        ASSERT_EQ(0, mv::testing::RunBuiltProgram("TenzoWebProxy", {"-RegServer"}));
        // Comes after the profile is deleted, or the settings would be lost, and before the
        // activation, or the program would start without them.
        BeforeStart();
        if (InstallEngine()) {
            ASSERT_EQ(0, mv::testing::RunBuiltProgram("TenzoEngine", {"/RegServer"}));
            ASSERT_EQ(0,
                      mv::testing::RunBuiltProgram("mvregsvr", {mv::testing::BuiltFile("libTZTranslationEngineLocator.so")}));
        } else {
            // Nor an engine that an earlier test registered.
            mv::testing::RunBuiltProgram("TenzoEngine", {"/UnregServer"});
            mv::testing::RunBuiltProgram("mvregsvr", {"/u", mv::testing::BuiltFile("libTZTranslationEngineLocator.so")});
        }
        com::SetLocalServersRunApart(true);
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_DodOzuzidevovApp, nullptr, CLSCTX_LOCAL_SERVER,
                                         IID_IHTTPProxyTranslationApp2, proxy_.ReleaseAndGetVoidAddressOf()));
        // Adds one to the program's running count; TearDown takes that one back.
        ASSERT_EQ(S_OK, proxy_->put_Running(1));
        INT port = -1;
        ASSERT_EQ(S_OK, proxy_->get_ServerPort(&port));
        // Checked before the cast: an untouched -1 would otherwise become port 65535.
        ASSERT_GT(port, 0);
        port_ = static_cast<std::uint16_t>(port);
    }
    void TearDown() override {
        if (proxy_) proxy_->put_Running(0);
        // Released before COM is closed on this thread, as an interface pointer must not outlive
        // it.
        proxy_.Reset();
        com::SetLocalServersRunApart(false);
        CoUninitialize();
    }
    virtual bool InstallEngine() const { return true; }
    // Settings the program reads when it starts.
    virtual void BeforeStart() {}

    // The request for the page at `path` of the server: in the path form
    // after `words`, as a browser asks its proxy without them.
    std::string RequestFor(std::uint16_t server, const std::string& words, const std::string& headers = "",
                           const std::string& path = "/d/page.html") const {
        const std::string proxy = words.empty() ? "" : "127.0.0.1:" + std::to_string(port_) + "/";
        return "GET http://" + proxy + words + "127.0.0.1:" + std::to_string(server) + path + " HTTP/1.0\r\n" +
               headers + "\r\n";
    }
    // The page asked for through the proxy in the path form, after `words`.
    std::string ThroughProxy(const std::string& response, const std::string& words, const std::string& headers = "") {
        // The server lives for this one exchange. A test that counts hits or asks for the same
        // address twice has to keep a server of its own.
        TestHttpServer server(TestHttpServer::Fixed(response));
        return testing::Exchange(port_, RequestFor(server.Port(), words, headers));
    }

    ComPtr<IHTTPProxyTranslationApp2> proxy_;
    std::uint16_t port_ = 0;
};

// The order of the requests matters: the first must leave the stored pair empty, so that the
// second can show the default engine's pair being written.
TEST_F(TenzoProgramTest, PagesAreTranslatedByTheEngineTheLocatorHandsOut) {
    const std::string page = "<HTML><BODY><P>I see the new books.</P></BODY></HTML>";
    // A selector that names the pair: the engine of that pair, the current pair left alone.
    std::string response =
        ThroughProxy(Response("text/html; charset=iso-8859-1", page), "English_to_Japanese|TranslatePage|");
    // A find result of 0 means that the answer begins with this status line, not just that it
    // contains it.
    EXPECT_EQ(0u, response.find("HTTP/1.0 200 OK\r\n")) << response;
    EXPECT_NE(std::string::npos, response.find("Content-Type: text/html;charset=UTF-8\r\n")) << response;
    EXPECT_TRUE(HasJapanese(testing::Body(response))) << response;
    EXPECT_EQ(std::string::npos, testing::Body(response).find("new books")) << response;
    EXPECT_EQ("", CurrentLanguagePair());

    // No selector: the current pair, empty on a fresh profile, so the default
    // engine, whose pair is then stored.
    response = ThroughProxy(Response("text/html", page), "TranslatePageInterlinear|");
    const std::string body = testing::Body(response);
    EXPECT_TRUE(HasJapanese(body)) << response;
    EXPECT_NE(std::string::npos, body.find("new books")) << "the source stays beside its translation\n" << response;
    EXPECT_EQ("English to Japanese", CurrentLanguagePair());

    // Without a command the page passes untranslated.
    response = ThroughProxy(Response("text/html", page), "English_to_Japanese|", kExplorer);
    // The body can be compared whole because the Internet Explorer user agent keeps the command
    // window's script out of it.
    EXPECT_EQ(page, testing::Body(response)) << response;
}

TEST_F(TenzoProgramTest, TheInterlinearPageKeepsTheMarkupTheAddInLineLeavesOut) {
    const std::string page =
        "<HTML><HEAD><STYLE>P { color: navy }</STYLE></HEAD><BODY><BASEFONT SIZE=\"3\">"
        "<P><B>I see</B> the <I>new</I> <FONT FACE=\"Arial\">books</FONT>.</P></BODY></HTML>";
    const std::string response = ThroughProxy(Response("text/html", page), "TranslatePageInterlinear|", kExplorer);
    const std::string body = testing::Body(response);
    // Asserted first: in an untranslated page all the markup would survive too, and the checks
    // below would prove nothing.
    ASSERT_TRUE(HasJapanese(body)) << response;
    for (const char* kept : {"<STYLE>", "<BASEFONT", "<B>", "<I>", "FACE=\"Arial\""})
        EXPECT_NE(std::string::npos, body.find(kept)) << kept << "\n" << response;
}

TEST_F(TenzoProgramTest, DefinitionListsKeepTheirLinksAndVariablesAroundTheirTexts) {
    // The same checks serve both displays, since leaving the source in or out must not change
    // which elements surround the texts.
    for (const char* command : {"TranslatePage|", "TranslatePageInterlinear|"}) {
        const std::string body =
            testing::Body(ThroughProxy(Response("text/html", testing::kDefinitionListPage), command, kExplorer));
        ASSERT_TRUE(HasJapanese(body)) << command << body;
        // Comparing with an empty list rather than a count makes a failure print the elements
        // found empty.
        EXPECT_EQ(std::vector<std::string>{}, testing::EmptyInlineElements(body)) << command << body;
        EXPECT_NE(std::string::npos, body.find("var { font-style: italic }")) << command << body;
        EXPECT_NE(std::string::npos, body.find("<STRONG>ffi_status</STRONG>")) << command << body;
        EXPECT_NE(std::string::npos, body.find("*<VAR>cif</VAR>,")) << command << body;
    }
}

TEST_F(TenzoProgramTest, WordsWithElementsInsideKeepEachPieceInItsElement) {
    for (const char* command : {"TranslatePage|", "TranslatePageInterlinear|"}) {
        const std::string body =
            testing::Body(ThroughProxy(Response("text/html", testing::kWordsWithMarkupPage), command, kExplorer));
        ASSERT_TRUE(HasJapanese(body)) << command << body;
        EXPECT_EQ(std::vector<std::string>{}, testing::EmptyInlineElements(body)) << command << body;
        // The third text ends with a blank, so it also checks that the space after the last
        // element survives; without that blank the first text would already cover it.
        for (const char* kept : {"python<EM>X</EM>.<EM>Y</EM>", "lib<VAR>name</VAR>.so", "<EM>X</EM>.<EM>Y</EM> ",
                                 "<CODE>--file=<VAR>path</VAR></CODE>"})
            EXPECT_NE(std::string::npos, body.find(kept)) << command << kept << "\n" << body;
        EXPECT_NE(std::string::npos, body.find("</STRONG>")) << command << body;
    }
}

TEST_F(TenzoProgramTest, EmphasisAndLinksComeOnceAroundTheirTranslatedWords) {
    for (const char* command : {"TranslatePage|", "TranslatePageInterlinear|"}) {
        const std::string body =
            testing::Body(ThroughProxy(Response("text/html", testing::kEmphasisAndLinkEndsPage), command, kExplorer));
        ASSERT_TRUE(HasJapanese(body)) << command << body;
        EXPECT_EQ(std::vector<std::string>{}, testing::EmptyInlineElements(body)) << command << body;
        // Guards against an element wrapped in another of its kind when a translated phrase is put
        // together from several pieces.
        EXPECT_EQ(std::vector<std::string>{}, testing::NestedInlineElements(body)) << command << body;
        // The link's stop moved to the sentence's end stays outside it.
        std::size_t links = 0;
        // Counts every occurrence, starting one character past the last hit. One is expected in
        // the interlinear display too, so source and translation must not each carry a link of
        // their own.
        for (std::size_t at = body.find("notes.html"); at != std::string::npos; at = body.find("notes.html", at + 1))
            ++links;
        EXPECT_EQ(1u, links) << command << body;
    }
}

TEST_F(TenzoProgramTest, ButtonImagesAndExcludedHostsAreServedAsTheyAre) {
    // Sends the words alone, with no page address behind them, because the proxy answers these
    // requests itself.
    const auto ask = [&](const std::string& host) {
        return testing::Exchange(port_, "GET http://127.0.0.1:" + std::to_string(port_) + "/" + host + " HTTP/1.0\r\n\r\n");
    };
    std::string response = ask("English_to_Japanese|prxy|kOptions.gif");
    EXPECT_EQ(0u, response.find("HTTP/1.0 200 OK\r\n")) << response;
    EXPECT_NE(std::string::npos, response.find("image/gif")) << response;
    EXPECT_EQ(0u, testing::Body(response).find("GIF89a")) << response;
    // Here the private word stands where a host name belongs and no image is named, which must
    // give the error page rather than a fetch.
    response = testing::Exchange(port_, "GET http://prxy|/ HTTP/1.0\r\n\r\n");
    EXPECT_NE(std::string::npos, response.find("BAD PRIVATE URL")) << response;

    const std::string page = "<HTML><BODY><P>I see the new books.</P></BODY></HTML>";
    // Written while the proxy is running; the next request has to honour it without a restart.
    HTTPProxyMainPrefFile().WriteString(kProxyExcludeValue, "127.0.0.1");
    response = ThroughProxy(Response("text/html", page), "TranslatePage|");
    // Equal to the whole page, so exclusion overrides the translating command and also keeps out
    // the script that a request without a user agent otherwise gets.
    EXPECT_EQ(page, testing::Body(response)) << "an excluded host is relayed unchanged\n" << response;
}

TEST_F(TenzoProgramTest, RunningIsCountedAndTheObjectIsOneForAllClients) {
    // SetUp already counted one, so this makes two and the next line brings it back to one.
    ASSERT_EQ(S_OK, proxy_->put_Running(1));
    ASSERT_EQ(S_OK, proxy_->put_Running(0));
    LONG running = 0;
    ASSERT_EQ(S_OK, proxy_->get_Running(&running));
    EXPECT_EQ(1, running) << "one put 0 for two puts 1 leaves the proxy on";
    // Nobody needs to answer at the target. An error page is enough, since the check asks just
    // whether the proxy still accepts a connection.
    EXPECT_NE("(no connection)", testing::Exchange(port_, "GET http://127.0.0.1:1/ HTTP/1.0\r\n\r\n"));
    {
        // An address without a path asks the server for its root.
        TestHttpServer server(TestHttpServer::Fixed("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok"));
        const std::string response =
            testing::Exchange(port_, "GET http://127.0.0.1:" + std::to_string(server.Port()) + " HTTP/1.0\r\n\r\n");
        EXPECT_EQ("ok", testing::Body(response)) << response;
        EXPECT_EQ(0u, server.LastRequest().find("GET / HTTP/")) << server.LastRequest();
    }

    // A second client reaches the same object through Running's own interface.
    ComPtr<IHTTPProxyTranslationApp> second;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_DodOzuzidevovApp, nullptr, CLSCTX_LOCAL_SERVER,
                                     IID_IHTTPProxyTranslationApp, second.ReleaseAndGetVoidAddressOf()));
    ASSERT_EQ(S_OK, second->get_Running(&running));
    EXPECT_EQ(1, running);
    // Takes back the count that SetUp added through the other pointer: the count belongs to the
    // shared object, not to the client that raised it.
    ASSERT_EQ(S_OK, second->put_Running(0));
    // Read through the first client, to show that the second client's change reached the same
    // object.
    ASSERT_EQ(S_OK, proxy_->get_Running(&running));
    EXPECT_EQ(0, running);
    EXPECT_EQ("(no connection)", testing::Exchange(port_, "GET http://127.0.0.1:1/ HTTP/1.0\r\n\r\n"));
    // With the pointer empty, TearDown does not put another 0 on a count that has already reached
    // zero.
    proxy_.Reset();  // already off
}

// The script's opening, up to the page address.
std::string ScriptStart(std::uint16_t proxyPort) {
    // Stops before the page address, so one text finds the script in any page. The port is part of
    // it because the script names the proxy by its full address.
    return "<SCRIPT Language=\"JavaScript\">\nmsgWindow=window.open(\"http://127.0.0.1:" + std::to_string(proxyPort) +
           "/mvcmd|";
}

TEST_F(TenzoProgramTest, PagesForBrowsersOtherThanInternetExplorerOpenTheCommandWindow) {
    const std::string page = "<HTML><HEAD><TITLE>Books</TITLE></HEAD><BODY><P>I see the new books.</P></BODY></HTML>";
    const std::string other = "User-Agent: Mozilla/5.0 (X11; Linux x86_64)\r\n";
    const std::string explorer = kExplorer;
    struct Case {
        const char* name;
        const char* type;
        const char* words;
        std::string headers;
        bool script;
    };
    // The script stays out in two situations: the user agent is Internet Explorer, or the words
    // start with "f|". Content type, command and a missing user agent make no difference to it.
    const Case cases[] = {
        {"a page without command", "text/html", "", other, true},
        {"a page with a charset", "text/html; charset=iso-8859-1", "", other, true},
        {"plain text", "text/plain", "", other, true},
        {"no user agent", "text/html", "", "", true},
        {"Internet Explorer", "text/html", "", explorer, false},
        {"shown untranslated", "text/html", "UnTranslated|", other, true},
        {"translated", "text/html", "TranslatePage|", other, true},
        {"interlinear", "text/html", "TranslatePageInterlinear|", other, true},
        {"headers and anchors", "text/html", "English_to_Japanese|TranslatePageHAndA|", other, true},
        {"translated for Internet Explorer", "text/html", "TranslatePage|", explorer, false},
        {"inside the proxy's frame", "text/html", "f|TranslatePage|", other, false},
        {"inside the frame with an engine", "text/html", "f|English_to_Japanese|TranslatePage|", other, false},
        {"after the options command", "text/html", "ShowOptionsDlg|", other, true},
    };
    for (const Case& c : cases) {
        const std::string response = ThroughProxy(Response(c.type, page), c.words, c.headers);
        const std::string body = testing::Body(response);
        const std::size_t script = body.find(ScriptStart(port_));
        EXPECT_EQ(0u, response.find("HTTP/1.0 200 OK\r\n")) << c.name << "\n" << response;
        if (!c.script) {
            EXPECT_EQ(std::string::npos, body.find("<SCRIPT")) << c.name << "\n" << response;
            // Only a row without words can be compared with the source page, since the other rows
            // without a script are translated.
            if (c.words[0] == '\0') {
                EXPECT_EQ(page, body) << c.name << ": relayed unchanged";
            }
        }
        // Only the translating commands translate.
        const bool translating = std::string(c.words).find("TranslatePage") != std::string::npos;
        // Searching for "TranslatePage" catches all three translating commands, as the interlinear
        // and the header one begin with it. "UnTranslated|" does not contain it and so expects no
        // Japanese.
        EXPECT_EQ(translating, HasJapanese(body)) << c.name << "\n" << response;
        // The checks below look from the script's position onwards, so rows without a script must
        // leave here.
        if (!c.script) continue;
        ASSERT_NE(std::string::npos, script) << c.name << "\n" << response;
        // The script must come before the first paragraph, so that it is in the page before any of
        // its text.
        EXPECT_LT(script, body.find("<P>")) << c.name << ": at the start of the body\n" << response;
        EXPECT_NE(std::string::npos, body.find("\",\"MVProxyCommands\",", script)) << c.name;
        EXPECT_NE(std::string::npos, body.find("\nfunction onFocus() { var msgWindow=window.open(", script)) << c.name;
        // A page shown untranslated goes out in UTF-8 and says so.
        if (std::string(c.type) == "text/html; charset=iso-8859-1") {
            EXPECT_NE(std::string::npos, response.find("Content-Type: text/html;charset=UTF-8\r\n")) << response;
        }
    }
}

// A page re-encoded on its way has no length of its own: one that fits the
// proxy's window gets its length, so a client can tell it whole from a
// broken connection; a longer one ends with the connection.
TEST_F(TenzoProgramTest, AnUntranslatedPageThatFitsTheWindowHasItsLength) {
    const std::string other = "User-Agent: Mozilla/5.0 (X11; Linux x86_64)\r\n";
    // Two sizes lie well below the limit and one well above it; the empty filling covers the
    // smallest page.
    for (const std::size_t size : {std::size_t{0}, std::size_t{10000}, std::size_t{200000}}) {
        const std::string page = "<HTML><BODY><P>I see the new books.</P><P>" + std::string(size, 'p') + "</P></BODY></HTML>";
        const std::string response = ThroughProxy(Response("text/html", page), "", other);
        // The added 2 keeps the CRLF of the last header, so each header line in `head` ends the
        // same way and the length can be cut out wherever it stands.
        const std::string head = response.substr(0, response.find("\r\n\r\n") + 2);
        const std::string body = testing::Body(response);
        EXPECT_EQ(0u, response.find("HTTP/1.0 200 OK\r\n")) << size << "\n" << head;
        EXPECT_NE(std::string::npos, body.find(ScriptStart(port_))) << size;
        // The filling must arrive whole up to the closing tags, which also shows that the long
        // page without a length was not cut short.
        EXPECT_NE(std::string::npos, body.find("<P>" + std::string(size, 'p') + "</P></BODY></HTML>")) << size;
        const std::size_t length = head.find("Content-Length: ");
        // A dividing line between the test's own sizes, not the exact size of the window.
        if (size < 30000) {
            ASSERT_NE(std::string::npos, length) << size << "\n" << head;
            // "Content-Length: " has 16 characters. With the header at 40 and its CRLF at 61, the
            // cut starts at 56 and takes 61 + 2 - 40 - 16 = 7 characters: five digits and the
            // CRLF. The number must equal the body as sent, with the script counted in.
            EXPECT_EQ(std::to_string(body.size()) + "\r\n", head.substr(length + 16, head.find("\r\n", length) + 2 - length - 16));
        } else {
            EXPECT_EQ(std::string::npos, length) << size << "\n" << head;
        }
    }
}

TEST_F(TenzoProgramTest, TheAddressReachesTheScriptOnlyEncoded) {
    TestHttpServer server(TestHttpServer::Fixed(Response("text/html", "<HTML><BODY><P>Hello.</P></BODY></HTML>")));
    for (const char* words : {"", "TranslatePage|"}) {
        const std::string response =
            testing::Exchange(port_, RequestFor(server.Port(), words, "", "/x\"y\\z</script><b>%0A'"));
        const std::string body = testing::Body(response);
        const std::size_t script = body.find(ScriptStart(port_));
        ASSERT_NE(std::string::npos, script) << words << "\n" << response;
        // The quotes, backslash and angle brackets come out as percent escapes, the slash stays,
        // and %0A is left alone instead of becoming %250A.
        EXPECT_NE(std::string::npos, body.find("/x%22y%5Cz%3C/script%3E%3Cb%3E%0A%27\",", script)) << response;
        EXPECT_EQ(std::string::npos, body.find("x\"y")) << response;
        // The search is case-sensitive and the served page has no lower-case tags, so a hit on
        // this or on <b> could come only from the address.
        EXPECT_EQ(std::string::npos, body.find("</script>")) << response;
        EXPECT_EQ(std::string::npos, body.find("<b>")) << response;
    }
}

// Writes from the test's process; the running program picks the mode up with its next request.
void WriteInitialMode(DWORD mode) { HTTPProxyMainPrefFile().WriteInt(kInitialPageTranslationValue, static_cast<int>(mode)); }

// One server and one proxy serve the whole sequence, because the "last used" mode depends on which
// request came before.
TEST_F(TenzoProgramTest, APageNotAskedToBeTranslatedGetsTheStoredOrTheLastMode) {
    const std::string page = "<HTML><BODY><P>I see the new books.</P></BODY></HTML>";
    TestHttpServer server(TestHttpServer::Fixed(Response("text/html", page)));
    const std::string location = "Location: http://127.0.0.1:" + std::to_string(port_) + "/";
    // Ends with CRLF, so a match covers the Location header to its end and nothing may follow the
    // address.
    const std::string address = "127.0.0.1:" + std::to_string(server.Port()) + "/d/page.html\r\n";
    const auto ask = [&](const std::string& words) { return testing::Exchange(port_, RequestFor(server.Port(), words)); };

    WriteInitialMode(kModeLastUsed);
    std::string response = ask("");
    EXPECT_EQ(0u, response.find("HTTP/1.0 200 OK\r\n")) << "nothing translated yet\n" << response;
    EXPECT_NE(std::string::npos, response.find("new books")) << response;
    // This request is what makes the interlinear mode the last one used, so a failure here would
    // make the redirect check below meaningless.
    ASSERT_TRUE(HasJapanese(testing::Body(ask("TranslatePageInterlinear|"))));
    response = ask("");
    // The proxy does not translate in place: it sends the browser to the same page with the
    // command in front of its address.
    EXPECT_EQ(0u, response.find("HTTP/1.0 302 Moved Temporarily\r\n")) << response;
    EXPECT_NE(std::string::npos, response.find(location + "TranslatePageInterlinear|" + address)) << response;
    // Asking for the untranslated page must not itself be redirected. It also becomes the last
    // mode, which ends the redirects for the next plain request.
    ASSERT_EQ(std::string::npos, ask("UnTranslated|").find("HTTP/1.0 302"));
    response = ask("");
    EXPECT_EQ(0u, response.find("HTTP/1.0 200 OK\r\n")) << "the page shown last was untranslated\n" << response;

    // A fixed mode redirects whatever was shown last; here the last page was untranslated, and the
    // answer is still a redirect.
    WriteInitialMode(kModeHeadersAndAnchors);
    EXPECT_NE(std::string::npos, ask("").find(location + "TranslatePageHAndA|" + address));
    WriteInitialMode(kModeTranslated);
    EXPECT_NE(std::string::npos, ask("").find(location + "TranslatePage|" + address));
    // A type with parameters is not taken for HTML here, but still gets the command window.
    response = ThroughProxy(Response("text/html; charset=utf-8", page), "");
    EXPECT_EQ(0u, response.find("HTTP/1.0 200 OK\r\n")) << response;
    EXPECT_NE(std::string::npos, response.find(ScriptStart(port_))) << response;
}

TEST_F(TenzoProgramTest, OnlyAnHTMLPageFetchedWithoutCommandIsKeptForTheTranslationAfterIt) {
    struct Case {
        const char* status;
        const char* words;
        const char* path;
        // Counts the server's hits over both requests of a row: 1 means that the translation used
        // the copy kept from the first, 2 that the page was fetched again.
        int fetches;
    };
    // Each row has a path of its own, so a page kept for one row cannot answer another.
    const Case cases[] = {
        {"200 OK", "", "/kept.html", 1},
        {"404 Not Found", "", "/missing.html", 2},
        {"200 OK", "UnTranslated|", "/untranslated.html", 2},
    };
    for (const Case& c : cases) {
        const std::string body = "<HTML><BODY><P>I see the new books.</P></BODY></HTML>";
        // A new server for each row starts the hit count from zero.
        TestHttpServer server(TestHttpServer::Fixed(std::string("HTTP/1.0 ") + c.status +
                                                    "\r\nContent-Type: text/html\r\nContent-Length: " +
                                                    std::to_string(body.size()) + "\r\n\r\n" + body));
        const std::string first = testing::Exchange(port_, RequestFor(server.Port(), c.words, "", c.path));
        EXPECT_NE(std::string::npos, first.find(ScriptStart(port_))) << c.status << "\n" << first;
        const std::string translated = testing::Exchange(port_, RequestFor(server.Port(), "TranslatePage|", "", c.path));
        EXPECT_TRUE(HasJapanese(testing::Body(translated))) << translated;
        // For "/kept.html" the plain request fetches once and the translation adds nothing. For
        // the 404 and for "UnTranslated|" the second request goes to the server again.
        EXPECT_EQ(c.fetches, server.Hits()) << c.status << " " << c.words;
    }
}

TEST_F(TenzoProgramTest, FetchesGoThroughTheOuterProxyUnlessTheHostIsExcluded) {
    // The two servers answer with different bodies, so the body alone tells which route a fetch
    // took. Both send an image type, which passes through even when a translating command is
    // given.
    TestHttpServer outer(TestHttpServer::Fixed(Response("image/gif", "GIF89a")), 10);
    TestHttpServer direct(TestHttpServer::Fixed(Response("image/gif", "direct")), 20);
    HTTPProxyMainPrefFile settings;
    settings.WriteInt(kGoThroughOuterProxyValue, 1);
    settings.WriteString(kOuterProxyNameValue, "127.0.0.1");
    settings.WriteInt(kOuterProxyPortValue, outer.Port());

    const std::string body = "name=a+b&x=%22";
    // The command stands in the host position of both the request line and the Host header, as it
    // would when a browser treats it as part of the name. The proxy has to remove it from both.
    const std::string response = testing::Exchange(
        port_, "POST http://TranslatePage|books.example:8000/a HTTP/1.0\r\nHost: TranslatePage|books.example:8000\r\n"
               "User-Agent: Test\r\nProxy-Connection: keep-alive\r\nConnection: keep-alive\r\nKeep-Alive: 300\r\n"
               "Accept-Encoding: gzip\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                   std::to_string(body.size()) + "\r\n\r\n" + body);
    EXPECT_EQ("GIF89a", testing::Body(response)) << response;
    ASSERT_EQ(1, outer.Hits());
    const std::string sent = outer.LastRequest();
    // An outer proxy needs the full address in the request line, not just the path.
    EXPECT_EQ(0u, sent.find("POST http://books.example:8000/a HTTP/1.0\r\n")) << sent;
    EXPECT_NE(std::string::npos, sent.find("\r\nHost: books.example:8000\r\n")) << sent;
    EXPECT_NE(std::string::npos, sent.find("\r\nConnection: close\r\n")) << sent;
    // The search is case-sensitive, so "Keep-Alive" catches the header's name and "keep-alive" the
    // value of either connection header.
    for (const char* gone : {"Proxy-Connection", "Keep-Alive", "Accept-Encoding", "keep-alive", "TranslatePage"})
        EXPECT_EQ(std::string::npos, sent.find(gone)) << gone << "\n" << sent;
    // The form data must pass byte for byte, with its plus sign and percent escape neither decoded
    // nor encoded again.
    EXPECT_EQ(body, testing::Body(sent));

    // An excluded host is fetched directly.
    settings.WriteString(kOuterProxyExcludeValue, "127.0.0.1");
    EXPECT_EQ("direct", testing::Body(testing::Exchange(port_, RequestFor(direct.Port(), ""))));
    EXPECT_EQ(1, outer.Hits());
    EXPECT_EQ(1, direct.Hits());
}

TEST_F(TenzoProgramTest, AnOuterProxyThatIsThisProxyFailsAtOnce) {
    TestHttpServer outer(TestHttpServer::Fixed(Response("image/gif", "GIF89a")), 10);
    HTTPProxyMainPrefFile settings;
    settings.WriteInt(kGoThroughOuterProxyValue, 1);
    settings.WriteString(kOuterProxyNameValue, "127.0.0.1");
    struct Case {
        int outerPort;
        int ownPort;  // "ProxyBasedTranslationPort"; 0: missing (8080)
    };
    // Three ways to point at itself: the default 8080 while no own port is stored, a stored own
    // port equal to the outer one, and the port really listened on. In the last row the own port
    // stored by the second row is still there, so the match has to come from the listening port.
    for (const Case c : {Case{8080, 0}, Case{outer.Port(), outer.Port()}, Case{port_, 0}}) {
        settings.WriteInt(kOuterProxyPortValue, c.outerPort);
        // Zero means that nothing is written, so the value stays as the rows before left it.
        if (c.ownPort != 0) settings.WriteInt(kTranslationPortValue, c.ownPort);
        const std::string response = testing::Exchange(port_, RequestFor(outer.Port(), ""));
        EXPECT_EQ(0u, response.find("HTTP/1.0 502")) << c.outerPort << "\n" << response;
        EXPECT_NE(std::string::npos, response.find("Connection Timed Out")) << response;
    }
    // The request's target is the same server, so zero hits rule out both a fetch through it and a
    // direct one.
    EXPECT_EQ(0, outer.Hits());
}

// The same fixture with the engine and its locator unregistered, for answers that must not depend
// on a translation.
class TenzoProgramWithoutEngineTest : public TenzoProgramTest {
protected:
    bool InstallEngine() const override { return false; }
};

TEST_F(TenzoProgramWithoutEngineTest, ATranslatingCommandAnswersTheEngineStartPage) {
    const std::string page = "<HTML><BODY><P>I see the new books.</P></BODY></HTML>";
    // Covers commands with and without a language pair, since either way of choosing an engine
    // must end in the same error page.
    for (const char* words : {"TranslatePage|", "English_to_Japanese|TranslatePageInterlinear|", "TranslatePageHAndA|"}) {
        const std::string response = ThroughProxy(Response("text/html", page), words);
        EXPECT_EQ(0u, response.find("HTTP/1.0 500 Internal Server Error\r\n")) << words << "\n" << response;
        EXPECT_NE(std::string::npos, response.find("Failed to start the Translation Engine")) << words;
        // The page's own text must not reach the client beside the error.
        EXPECT_EQ(std::string::npos, response.find("new books")) << words;
    }
}

// The limits the listener reads when it starts come from the proxy's own settings.
class TenzoProgramLimitsTest : public TenzoProgramWithoutEngineTest {
protected:
    // Stored before activation because the listener takes its limits once, at its start; a later
    // write would not reach this test's request.
    void BeforeStart() override { HTTPProxyMainPrefFile().WriteInt("MaxRequestLineBytes", 64); }
};

TEST_F(TenzoProgramLimitsTest, ALongerRequestLineIsRefused) {
    const std::string response =
        testing::Exchange(port_, "GET http://127.0.0.1:1/" + std::string(100, 'a') + " HTTP/1.0\r\n\r\n");
    EXPECT_EQ(0u, response.find("HTTP/1.0 414")) << response;
}

// The language of the program's texts, chosen when it starts.
class TenzoProgramLanguageTest : public TenzoProgramWithoutEngineTest,
                                 public ::testing::WithParamInterface<const char*> {
protected:
    void BeforeStart() override {
        client::MVCommonPrefsFile prefs;
        // With the system's language switched off, the stored name decides. The empty parameter
        // stores no name at all, which stands for a first start.
        prefs.WriteInt("UseOSUserDefaultUILanguage", 0);
        if (GetParam()[0] != '\0') prefs.WriteString("CurrentUILanguage", GetParam());
    }
};

TEST_P(TenzoProgramLanguageTest, TheStoredLanguageChoosesThePages) {
    const std::string name = GetParam();
    const std::string response =
        ThroughProxy(Response("text/html", "<HTML><BODY><P>Hello.</P></BODY></HTML>"), "TranslatePage|");
    const bool spanish = name == "spanish";
    // Each comparison works both ways, so exactly one of the two languages must appear: Spanish
    // for "spanish", English for "French" and for no name.
    EXPECT_EQ(spanish, response.find("No se pudo iniciar la Máquina de traducción") != std::string::npos) << response;
    EXPECT_EQ(!spanish, response.find("Failed to start the Translation Engine") != std::string::npos) << response;
    std::string stored;
    client::MVCommonPrefsFile().ReadString("CurrentUILanguage", stored);
    // The missing name is filled in as "English", but "French" stays stored although the page
    // comes out in English.
    EXPECT_EQ(name.empty() ? "English" : name, stored) << "a first start writes the language it uses";
}

INSTANTIATE_TEST_SUITE_P(Names, TenzoProgramLanguageTest, ::testing::Values("spanish", "French", ""),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // Test names must not be empty, so the empty parameter is called
                             // "Missing".
                             return info.param[0] ? std::string(info.param) : std::string("Missing");
                         });

}  // namespace
}  // namespace mv::webproxy
