// What a translated page takes from its request and response: the head it
// is sent with, and the start-of-body filter's addresses, run through the
// headers-and-anchors chain.

#include "webproxy/proxy/translated_page.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/pipeline/markup/markup_scheme_loader.h"
#include "engine/pipeline/markup/markup_scheme_reader.h"
#include "engine/pipeline/markup/sgml_markup_tags.h"
#include "platform/com/bstr.h"
#include "platform/win32/codepage.h"
#include "platform/win32/registry.h"
#include "webproxy/page/html_inserter_chain.h"
#include "webproxy/page/url_fetcher_producer.h"

namespace mv::webproxy {
namespace {

// Feeds a page held in memory to the decoder. at_ never passes the end of bytes_, because Read
// adds only what was copied, so the subtraction in Remaining cannot wrap below zero.
class StringBody final : public page::PageBodySource {
public:
    explicit StringBody(std::string bytes) : bytes_(std::move(bytes)) {}
    std::int64_t Remaining() override { return static_cast<std::int64_t>(bytes_.size() - at_); }
    std::size_t Read(char* buffer, std::size_t maximum) override {
        // copy limits the count to what is left and adds no terminating zero. At the end of the
        // text it returns 0; it would throw only if at_ were beyond the size.
        const std::size_t count = bytes_.copy(buffer, maximum, at_);
        at_ += count;
        return count;
    }

private:
    std::string bytes_;
    std::size_t at_ = 0;
};

// Stands in for the real translator with a result that can be foretold: "books" becomes
// "[J:books]", so the tests need no dictionary or engine.
class Brackets final : public page::InlineTranslator {
public:
    std::u16string Translate(const std::u16string& text) override { return u"[J:" + text + u"]"; }
};

HTTPMessage Request(const std::string& hostText) {
    HTTPMessage request;
    request.ParseHead("GET http://" + hostText + " HTTP/1.0\r\n\r\n");
    return request;
}

// The page through the chain with the texts of the request, as UTF-8.
std::string Filtered(const std::string& page, const StartOfBodyTexts& texts) {
    // Each object below is handed to later ones by pointer, so the order of declaration matters:
    // the chain, declared last, is destroyed before what it points to.
    StringBody body(page);
    page::PageTextDecoder decoder(&body, nullptr);
    // The code page is settled before anything is read, since the test pages are given as UTF-8
    // whatever their markup says.
    decoder.SetCodePage(65001);
    decoder.MarkCodePageKnown();
    TokenIdGenerator generator;
    // One store serves the producer, the scheme loader and the chain. The loop below looks up the
    // text of the tokens in it, so a separate store for one of them would break that lookup.
    TokenTextStore store;
    page::UNICODESimpleURLFetcherProducer producer(&generator, &decoder, &store,
                                                   page::UNICODESimpleURLFetcherProducer::kNoContentLength);
    SGMLMarkupTags tags;
    MarkupSchemeReader reader;
    LoadMarkupScheme(reader, tags, "builtin://HTMLMarkup", &store, nullptr);
    Brackets translator;
    page::HTMLHandAChain chain(&producer, &tags, &generator, &store, &translator);
    // The filter gets its texts before the first token is pulled, because the page flows through
    // it during the loop.
    ConfigureStartOfBodyFilter(chain.StartOfBodyFilter(), texts);
    std::u16string out;
    // The bound keeps a chain that never reports the end of the file from hanging the test; the
    // text gathered so far is then returned.
    for (int k = 0; k < 100000; ++k) {
        const Token token = chain.NextToken();
        if (TokenTypeOf(token) == tokentype::EndOfFile) break;
        out += store.TextOf(token);
    }
    return ToNarrow(out, CP_UTF8);
}

// Puts the registry into a known state. The whole key is deleted first, with any other values in
// it; null leaves it missing, otherwise it is created again holding this one value.
void SetEnableDHTML(const DWORD* value) {
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Merovance\\PiloWebProxy\\V4");
    if (value == nullptr) return;
    HKEY key = nullptr;
    RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Merovance\\PiloWebProxy\\V4", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                    &key, nullptr);
    RegSetValueExA(key, "EnableDHTML", 0, REG_DWORD, reinterpret_cast<const BYTE*>(value), sizeof *value);
    RegCloseKey(key);
}

// Translation changes the size and encoding of the body, so the upstream length, chunking and
// EUC-JP charset must not reach the browser, while unrelated headers must.
TEST(TranslatedPageTest, TheHeadLosesItsLengthAndDeclaresUTF8) {
    HTTPMessage response;
    response.ParseHead(
        "HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=EUC-JP\r\nContent-Length: 12\r\n"
        "Transfer-Encoding: chunked\r\nX-Kept: yes\r\n\r\n");
    const std::string head = MakeTranslatedResponseHead(response, 65001);
    EXPECT_EQ(0u, head.find("HTTP/1.0 200 OK\r\n")) << head;
    EXPECT_NE(std::string::npos, head.find("Content-Type: text/html;charset=UTF-8\r\n")) << head;
    EXPECT_NE(std::string::npos, head.find("X-Kept: yes\r\n")) << head;
    EXPECT_EQ(std::string::npos, head.find("Length")) << head;
    EXPECT_EQ(std::string::npos, head.find("chunked")) << head;
    // find gives the first empty line, so this also proves that the head has just one and that
    // nothing follows it.
    EXPECT_EQ(head.size() - 4, head.find("\r\n\r\n"));
    // A type without parameters stays as it is.
    HTTPMessage plain;
    plain.ParseHead("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n");
    EXPECT_NE(std::string::npos, MakeTranslatedResponseHead(plain, 65001).find("Content-Type: text/html\r\n"));
}

TEST(TranslatedPageTest, AddressesComeFromTheRequest) {
    SetEnableDHTML(nullptr);
    const StartOfBodyTexts texts = StartOfBodyTextsFor(Request("TranslatePageHAndA|h.test:81/d/p.html?q=1"), u"");
    EXPECT_EQ(u"", texts.startOfBody);
    EXPECT_EQ(u"http://h.test:81/d/p.html?q=1", texts.baseAddress);
    EXPECT_EQ(u"http://TranslatePageHAndA|h.test:81/d/p.html?q=1", texts.pageAddress);
    EXPECT_EQ(u"f|", texts.framePrefix);
    EXPECT_EQ(u"TranslatePageHAndA|", texts.frameMarker);
    // EnableDHTML was missing: 0 is written.
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Merovance\\PiloWebProxy\\V4", 0, KEY_READ, &key));
    // Starting from 7 shows that the 0 checked below was really read from the registry.
    DWORD value = 7, size = sizeof value;
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "EnableDHTML", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size));
    RegCloseKey(key);
    EXPECT_EQ(0u, value);

    const std::string page = "<HTML><HEAD><TITLE>t</TITLE></HEAD><FRAMESET><FRAME SRC=\"f.html\"></FRAMESET>";
    EXPECT_NE(std::string::npos, Filtered(page, texts).find("http://f|TranslatePageHAndA|h.test:81/d/f.html"))
        << Filtered(page, texts);
    // Through the proxy's own address: the path form browsers accept. A frame
    // reached through a frame keeps one marker.
    const StartOfBodyTexts ownAddress =
        StartOfBodyTextsFor(Request("f|TranslatePageHAndA|h.test:81/d/p.html"), u"127.0.0.1:8080/");
    EXPECT_NE(std::string::npos,
              Filtered(page, ownAddress).find("http://127.0.0.1:8080/f|TranslatePageHAndA|h.test:81/d/f.html"))
        << Filtered(page, ownAddress);
    // A host without "|": the prefix alone.
    EXPECT_EQ(u"", StartOfBodyTextsFor(Request("h.test/p.html"), u"").frameMarker);

    const DWORD on = 1;
    SetEnableDHTML(&on);
    const StartOfBodyTexts dhtml = StartOfBodyTextsFor(Request("TranslatePageHAndA|h.test:81/d/p.html"), u"");
    // Joining the two texts checks in one step that both are empty. With neither, the frame's
    // address stays relative, as the page wrote it.
    EXPECT_EQ(u"", dhtml.framePrefix + dhtml.frameMarker);
    EXPECT_NE(std::string::npos, Filtered(page, dhtml).find("<FRAME SRC=\"f.html\">"));
    SetEnableDHTML(nullptr);
}

// A page chain that records what it is handed.
class RecordingPageChain final : public PageChain {
public:
    HRESULT SetSocket(int socket) override {
        // Sockets are filed under 0 and link texts under their own number, so an unexpected
        // SetSocket call would show up in the comparison.
        calls.push_back({0, u"socket " + ToWide(std::to_string(socket), CP_UTF8)});
        return S_OK;
    }
    HRESULT SetLinkText(int which, BSTR text) override {
        calls.push_back({which, std::u16string(BstrView(text))});
        return S_OK;
    }
    HRESULT NoMoreText() override { return S_OK; }
    HRESULT WaitForWorker() override { return S_OK; }
    HRESULT SetTrailerText(BSTR) override { return S_OK; }

    std::vector<std::pair<int, std::u16string>> calls;
};

// Texts 1 to 3 are handed over in every case; 4 and 5, the frame prefix and marker, are left out
// only when the value is 1. The number 2 counts as off.
TEST(TranslatedPageTest, TheChainGetsFrameTextsOnlyWhileEnableDHTMLIsOff) {
    using Calls = std::vector<std::pair<int, std::u16string>>;
    const DWORD off = 0, on = 1, other = 2;
    const Calls firstThree = {{1, u""}, {2, u"http://h.test/p.html"}, {3, u"http://f|TranslatePage|h.test/p.html"}};
    auto withFrames = [&](std::u16string prefix) {
        Calls calls = firstThree;
        calls.push_back({4, std::move(prefix)});
        // The request starts with "f|TranslatePage|", yet the marker is expected without "f|",
        // since text 4 already brings it.
        calls.push_back({5, u"TranslatePage|"});
        return calls;
    };
    struct Case {
        const char* name;
        const DWORD* enableDHTML;
        std::u16string proxyAddress;
        Calls expected;
    } cases[] = {
        {"missing", nullptr, u"", withFrames(u"f|")},
        {"off", &off, u"127.0.0.1:8080/", withFrames(u"127.0.0.1:8080/f|")},
        {"another number", &other, u"", withFrames(u"f|")},
        {"on", &on, u"127.0.0.1:8080/", firstThree},
    };
    for (const Case& c : cases) {
        // The value is set anew for each case, because setting up a chain with the value missing
        // writes 0, which would carry over into the next case.
        SetEnableDHTML(c.enableDHTML);
        RecordingPageChain chain;
        SetUpPageChain(chain, Request("f|TranslatePage|h.test/p.html"), c.proxyAddress);
        EXPECT_EQ(c.expected, chain.calls) << c.name;
    }
    // Missing, it is created as 0.
    SetEnableDHTML(nullptr);
    RecordingPageChain chain;
    SetUpPageChain(chain, Request("TranslatePage|h.test/p.html"), u"");
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Merovance\\PiloWebProxy\\V4", 0, KEY_READ, &key));
    DWORD value = 7, size = sizeof value, type = 0;
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "EnableDHTML", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size));
    RegCloseKey(key);
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), type);
    EXPECT_EQ(0u, value);
    // An assertion that stops the test here guards the index 4 below.
    ASSERT_EQ(5u, chain.calls.size());
    EXPECT_EQ(u"TranslatePage|", chain.calls[4].second);
    // Removes the key again so that later tests start without the value.
    SetEnableDHTML(nullptr);
}

// The address holds no space, so it stays one field of the request line and its quote and brackets
// reach the page texts.
TEST(TranslatedPageTest, RequestTextReachesThePageOnlyEscaped) {
    SetEnableDHTML(nullptr);
    // A crafted address: quotes and angle brackets in the path.
    const StartOfBodyTexts texts =
        StartOfBodyTextsFor(Request("TranslatePageHAndA|h.test/x\"><script>y</script>"), u"");
    // The two pages differ in where addresses can be written: the first has a link and a frame
    // source, the second a BASE tag with no address of its own.
    for (const char* page : {"<HTML><HEAD><TITLE>t</TITLE></HEAD><BODY><A HREF=\"#n\">n</A><IFRAME SRC=\"/i.html\">",
                             "<HTML><HEAD><BASE TARGET=_top></HEAD><BODY>b"}) {
        const std::string out = Filtered(page, texts);
        EXPECT_EQ(std::string::npos, out.find("<script>")) << out;
        // Neither page contains x followed by a quote, so a match could only come from the
        // request, where a raw quote would end the attribute value around it.
        EXPECT_EQ(std::string::npos, out.find("x\"")) << out;
    }
}

}  // namespace
}  // namespace mv::webproxy
