// The command window script: its exact text, when a page gets none, and
// crafted addresses reaching it only encoded.

#include "webproxy/tenzo/command_window.h"

#include <gtest/gtest.h>

#include "platform/win32/codepage.h"
#include "webproxy/tenzo/multi_request_dispatch.h"

namespace mv::webproxy {
namespace {

std::string Narrow(const std::u16string& text) { return ToNarrow(text, CP_UTF8); }

TEST(CommandWindowTest, TheScriptOpensTheCommandPageOnLoadAndOnFocus) {
    const std::string open =
        "msgWindow=window.open(\"http://127.0.0.1:8080/mvcmd|TranslatePage|www.example.com:8000/a/b.html?x=1\","
        "\"MVProxyCommands\",\"alwaysRaised=yes,dependent=no,hotkeys=no,innerWidth=225,width=255,innerHeight=35,"
        "height=35,titleBar=yes\")";
    // The same call must appear twice: once run while the page loads, once as the body of onFocus.
    EXPECT_EQ("<SCRIPT Language=\"JavaScript\">\n" + open + "\nfunction onFocus() { var " + open + " }\n</SCRIPT>",
              Narrow(CommandWindowScript("TranslatePage|www.example.com:8000/a/b.html?x=1", u"127.0.0.1:8080/")));
    EXPECT_NE(std::string::npos, Narrow(CommandWindowScript("h/", u"")).find("window.open(\"http://mvcmd|h/\""))
        << "the host form without a proxy address";
    EXPECT_EQ(u"", CommandWindowScript("f|TranslatePage|h/", u"127.0.0.1:8080/")) << "inside the proxy's frame";
}

TEST(CommandWindowTest, CraftedAddressesReachTheScriptOnlyEncoded) {
    struct Case {
        const char* address;
        const char* encoded;
    };
    // A raw quote or line break would end the string literal, a backslash would start an escape,
    // and "</script>" would close the element. The last row holds the opposite rule: "|", "?",
    // "&", "=", "#" and an existing "%41" pass unchanged, so an encoded address is not encoded
    // twice.
    const Case cases[] = {
        {"h/\");alert(1);//", "h/%22);alert(1);//"},
        {"h/a\\b", "h/a%5Cb"},
        {"h/</script><script>x</script>", "h/%3C/script%3E%3Cscript%3Ex%3C/script%3E"},
        {"h/a\r\nb", "h/a%0D%0Ab"},
        {"h/a b'c`d", "h/a%20b%27c%60d"},
        {"h/\xe9", "h/%E9"},
        {"English_to_Japanese|TranslatePage|h/p?q=1&r=%41#top", "English_to_Japanese|TranslatePage|h/p?q=1&r=%41#top"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.encoded, EncodeScriptAddress(c.address)) << c.address;
        const std::string script = Narrow(CommandWindowScript(c.address, u"127.0.0.1:8080/"));
        // The pattern includes the closing quote and comma, so the encoded address must run right
        // up to the end of the first argument.
        EXPECT_NE(std::string::npos, script.find(std::string("mvcmd|") + c.encoded + "\",")) << c.address;
    }
}

TEST(CommandWindowTest, InternetExplorerGetsNoScript) {
    struct Case {
        const char* agent;  // null: no header
        bool script;
    };
    // The null agent sends no header at all; "MSIE" is then not found and the script is still
    // made.
    for (const Case& c : {Case{"Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)", false},
                          Case{"Mozilla/5.0 (X11; Linux x86_64) Chrome/120.0", true}, Case{nullptr, true}}) {
        std::string head = "GET http://TranslatePage|www.example.com/p HTTP/1.0\r\n";
        // The header is sent as "User-Agent" but looked up as "user-agent", so the first row also
        // depends on a lookup that ignores case.
        if (c.agent) head += std::string("User-Agent: ") + c.agent + "\r\n";
        HTTPMessage request;
        request.ParseHead(head + "\r\n");
        const std::u16string script = CommandWindowScriptForRequest(request, u"127.0.0.1:8080/");
        EXPECT_EQ(c.script, !script.empty()) << (c.agent ? c.agent : "none");
        if (c.script) {
            // The command word has to survive in the address, since the script is built from the
            // raw address and not from the real host.
            EXPECT_NE(std::u16string::npos, script.find(u"mvcmd|TranslatePage|www.example.com/p\""));
        }
    }
}

}  // namespace
}  // namespace mv::webproxy
