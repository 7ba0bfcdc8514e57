/*
 * Checks the test that tells code from prose, and the marker that wraps a page's code in CODE tags
 * so that it can be kept. The marker takes the page in pieces through Take and gives back whatever
 * it can already write; Finish returns the rest, so the result is all returned parts joined in
 * order. The contents of a PRE are held until they can be judged, up to a limit, which is why cut
 * positions, long blocks and unclosed blocks each need a test.
 */
#include "webproxy/page/kept_code.h"

#include <gtest/gtest.h>

#include "platform/win32/codepage.h"

namespace mv::page {
namespace {

std::string Utf8(std::u16string_view text) { return mv::ToNarrow(text, CP_UTF8); }
std::u16string Wide(std::string_view text) { return mv::ToWide(std::string(text), CP_UTF8); }

// Empty text counts as code. The last sample shows that indented lines alone do not make prose
// into code.
TEST(KeptCodeTest, TellsCodeFromProse) {
    struct Case {
        const char* text;
        bool code;
    } cases[] = {
        {"int ret;\nret = flush(fd);\nif (ret != 0) {\n    return ret;\n}\n", true},
        {"#include <stdio.h>\nint main(void)\n{\n  puts(\"hi\");\n}", true},
        {"$ ./configure --prefix=/usr\n$ make\n$ make install", true},
        {"poll pop.example.org\n  protocol POP3\n  user alice", true},
        {"set nobouncemail\nset daemon 300", true},
        {"Name     Size   Date\nfoo.c    1204   May 3\nbar.c    88     May 4", true},
        {"", true},
        {"This manual tells you how to fetch your mail from\na server that you do not run yourself, and how to\nhand it to the local mail system.", false},
        {"  The program reads its settings from a file in your home\n  folder. Every line of that file is one setting.\n", false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.code, LooksLikeCode(Wide(c.text))) << c.text;
}

TEST(KeptCodeTest, MarksCodeKeepsProseLinesAndLeavesScriptsAlone) {
    // The page is raw markup, so the less-than sign inside the PRE is written as a reference, and
    // the marker sees its ampersand.
    const std::string code = "int ret;\nif (a &lt; b) {\n  ret = 1;\n}\n";
    const std::string page =
        "<html><body><p>Run <KBD>make all</KBD> and <tt>ls</tt> if <code>a &amp;&amp; b</code>.</p>"
        "<PRE class=c>" + code + "</PRE>"
        "<pre>This manual tells you how to fetch your mail from\na server that you do not run yourself, and how\n"
        "to hand it to <a href=\"#x\">the local</a> mail system.</pre>"
        "<script>var s = '<tt>' + '<pre>';</script><style>pre { color: red }</style><!-- <pre> -->"
        "</body></html>";
    // Each "&" of kept code travels as a private character.
    const std::string protectedCode = "int ret;\nif (a \xEE\x80\xA6lt; b) {\n  ret = 1;\n}\n";
    // KBD and TT get a new CODE around them, an existing CODE only gets an attribute, and a PRE
    // judged to be code gets the CODE inside it. In a prose PRE each newline becomes a BR. The
    // private character is U+E026, which is 0xE000 plus 0x26, the code of the ampersand. The
    // literals are split before "amp;" because the hex escape would otherwise take in the "a".
    const std::string expected =
        "<html><body><p>Run <CODE MVKEEP><KBD>make all</KBD></CODE> and <CODE MVKEEP><tt>ls</tt></CODE> if "
        "<code MVKEEPOWN>a \xEE\x80\xA6" "amp;\xEE\x80\xA6" "amp; b</code>.</p>"
        "<PRE class=c><CODE MVKEEP>" + protectedCode + "</CODE></PRE>"
        "<pre>This manual tells you how to fetch your mail from<BR MVLINE>a server that you do not run yourself, and how"
        "<BR MVLINE>to hand it to <a href=\"#x\">the local</a> mail system.</pre>"
        "<script>var s = '<tt>' + '<pre>';</script><style>pre { color: red }</style><!-- <pre> -->"
        "</body></html>";
    // Whole, and in pieces cut everywhere (tags and end tags split).
    for (std::size_t size : {page.size(), std::size_t{1}, std::size_t{3}, std::size_t{7}}) {
        // A marker carries state from piece to piece, so every piece size starts with a new one.
        // The page is plain ASCII, so its byte count is also its length in UTF-16 units and the
        // first size passes it whole.
        PageCodeMarker marker;
        std::u16string out;
        const std::u16string text = Wide(page);
        for (std::size_t at = 0; at < text.size(); at += size) out += marker.Take(std::u16string_view(text).substr(at, size));
        out += marker.Finish();
        EXPECT_EQ(expected, Utf8(out)) << size;
    }
}

TEST(KeptCodeTest, AnOverlongOrUnendedPreGoesOnAsWritten) {
    PageCodeMarker marker;
    const std::u16string line = u"word word word word word word word word word word word word word.\n";
    std::u16string out = marker.Take(u"<pre>");
    std::u16string written = u"<pre>";
    // The text grows past kMaxHeld before the end tag arrives, so the marker has to give up
    // holding the block.
    while (written.size() < PageCodeMarker::kMaxHeld + 2 * line.size()) {
        written += line;
        out += marker.Take(line);
    }
    out += marker.Take(u"</pre><tt>x</tt>");
    out += marker.Finish();
    // The newlines stay newlines although the text is prose, since the block was never judged. The
    // TT after it is wrapped as usual, so marking resumes once the PRE is closed.
    EXPECT_EQ(written + u"</pre><CODE MVKEEP><tt>x</tt></CODE>", out);

    // Finish judges what is still held and closes the CODE it opened, but adds no end tag for the
    // PRE.
    PageCodeMarker unended;
    std::u16string ended = unended.Take(u"<pre>x = 1;\n");
    ended += unended.Finish();
    EXPECT_EQ("<pre><CODE MVKEEP>x = 1;\n</CODE>", Utf8(ended));
}

}  // namespace
}  // namespace mv::page
