/*
 * Checks the proxy's error pages by searching the returned strings, without a socket or a running
 * program. ErrorPageHtml builds the page for a kind, a language index and an optional engine
 * message; ErrorPageResponse gives the HTTP answer with status line and headers. Index 0 is
 * English and 1 Japanese. The expected pieces include tabs and line ends, so a change of white
 * space in a page can fail these tests.
 */
#include "webproxy/http/error_pages.h"

#include <gtest/gtest.h>

namespace mv::webproxy {
namespace {

TEST(ErrorPagesTest, EveryKindAndLanguageIsAWholePage) {
    // The loops cast plain numbers to the enum, so the kinds have to be numbered from 0 without
    // gaps up to kErrorPageKinds.
    for (int kind = 0; kind < kErrorPageKinds; ++kind) {
        for (int language = 0; language < kErrorPageLanguages; ++language) {
            const std::string page = ErrorPageHtml(static_cast<ErrorPageKind>(kind), language, u"m");
            EXPECT_EQ(0u, page.find("<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">\r\n<html>\r\n\r\n<head>\r\n"));
            EXPECT_NE(std::string::npos, page.find("</body>\r\n</html>\r\n")) << kind << language;
        }
    }
}

TEST(ErrorPagesTest, LanguagesAndTheirTexts) {
    const std::string english = ErrorPageHtml(ErrorPageKind::kConnection, 0);
    EXPECT_NE(std::string::npos, english.find("<title>Connection Timed Out</title>"));
    EXPECT_NE(std::string::npos,
              english.find("Please check\r\n    your URL or try your request again.</em><p><em>This error could "
                           "have been caused by:</em><ul>\r\n      <li><em>Bad / misspelled URL</em></li>\r\n"));
    EXPECT_NE(std::string::npos, ErrorPageHtml(ErrorPageKind::kConnection, 1).find("接続タイムアウト"));
    // An index that names neither English nor Japanese gives the Spanish page, a negative one
    // included.
    for (int spanish : {2, 7, -1}) {
        const std::string page = ErrorPageHtml(ErrorPageKind::kPageGone, spanish);
        EXPECT_NE(std::string::npos, page.find("Error de Merovance Dod Ozuzidevov:"));
        // This sentence is expected in English although the page around it is Spanish.
        EXPECT_NE(std::string::npos, page.find("\t\tThe page specified by the CLSID is no longer in the cache."));
    }
    EXPECT_NE(std::string::npos, ErrorPageHtml(ErrorPageKind::kOther, 1).find("オンラインヘルプを参照する"));
    // The two Japanese pages word their pointer to the online help differently, so one shared
    // string would fail one of these checks.
    EXPECT_NE(std::string::npos, ErrorPageHtml(ErrorPageKind::kEngineStart, 1).find("オンラインヘルプで調べる"));
}

TEST(ErrorPagesTest, EachWayOfMissingTheServerHasItsOwnPage) {
    struct Case {
        ErrorPageKind kind;
        const char* english;
        const char* japanese;
        const char* lead;  // English lead, or the connection page's
    } cases[] = {
        {ErrorPageKind::kConnection, "<title>Connection Timed Out</title>", "接続タイムアウト", "could not be contacted"},
        {ErrorPageKind::kRefused, "<title>Connection Refused</title>", "接続拒否", "could not be contacted"},
        {ErrorPageKind::kUnknownHost, "<title>Unknown Host</title>", "ホスト名不明", "is not known"},
        {ErrorPageKind::kBadResponse, "<title>Invalid Response</title>", "無効な応答", "is not HTTP"},
    };
    for (const Case& c : cases) {
        const std::string response = ErrorPageResponse(c.kind, 0);
        EXPECT_EQ(0u, response.find("HTTP/1.0 502 Bad Gateway\r\n")) << c.english;
        EXPECT_NE(std::string::npos, response.find(c.english));
        EXPECT_NE(std::string::npos, response.find(c.lead)) << c.english;
        EXPECT_NE(std::string::npos, ErrorPageHtml(c.kind, 1).find(c.japanese)) << c.english;
        EXPECT_NE(std::string::npos, ErrorPageHtml(c.kind, 2).find("Error de Merovance Dod Ozuzidevov:")) << c.english;
    }
    // Only a server that could be reached but did not answer gives the list of causes.
    EXPECT_NE(std::string::npos, ErrorPageHtml(ErrorPageKind::kRefused, 0).find("<li><em>Bad / misspelled URL"));
    EXPECT_EQ(std::string::npos, ErrorPageHtml(ErrorPageKind::kBadResponse, 0).find("<li>"));
}

TEST(ErrorPagesTest, TheEngineMessageIsEscapedAndWhole) {
    std::u16string message = u"100% <script>alert('x')</script> & \"q\" 翻訳 ";
    // Another 10,240 characters show that a long message is not cut off.
    message += std::u16string(10 * 1024, u'z');
    const std::string page = ErrorPageHtml(ErrorPageKind::kEngineError, 0, message);
    // The angle brackets, quotes and ampersand come back as entities, the percent sign stays as it
    // is, and the UTF-16 message arrives as UTF-8.
    EXPECT_NE(std::string::npos,
              page.find("\t\tThe translation engine produced an error:\r\n\t\t\t<table border=\"0\" width=\"80%\"><tr><td>"
                        "100% &lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &quot;q&quot; 翻訳 " +
                        std::string(10 * 1024, 'z') + "</td></tr></table>\r\n    </td>\r\n"));
    // This looks at the whole page, so the page's own markup has to be free of script elements
    // too.
    EXPECT_EQ(std::string::npos, page.find("<script>"));
    // Only the engine-error page carries a message.
    EXPECT_EQ(std::string::npos, ErrorPageHtml(ErrorPageKind::kOther, 0, u"secret").find("secret"));
}

TEST(ErrorPagesTest, ResponsesCarryStatusAndCharset) {
    const std::string connection = ErrorPageResponse(ErrorPageKind::kConnection, 0);
    EXPECT_EQ(0u, connection.find("HTTP/1.0 502 Bad Gateway\r\nContent-Type: text/html; charset=utf-8\r\n"));
    const std::string other = ErrorPageResponse(ErrorPageKind::kOther, 0);
    EXPECT_EQ(0u, other.find("HTTP/1.0 500 Internal Server Error\r\n"));
    // The search gives the start of the blank line's four bytes, and adding 4 steps over them to
    // the first byte of the body. The declared length must equal the bytes from there to the end,
    // not the number of characters.
    const std::size_t bodyStart = other.find("\r\n\r\n") + 4;
    EXPECT_NE(std::string::npos, other.find("Content-Length: " + std::to_string(other.size() - bodyStart) + "\r\n"));
    EXPECT_EQ(0u, RejectedRequestResponse(414, "Request-URI Too Long").find("HTTP/1.0 414 Request-URI Too Long\r\n"));
}

}  // namespace
}  // namespace mv::webproxy
