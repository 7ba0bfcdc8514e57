// Pages as manuals are written, through the PiloWebProxy program in its own
// process with the add-in line's real engine: same-page links and program
// code in every translating display.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "webproxy/tests/definition_list_page.h"
#include "webproxy/tests/proxy_program_fixture.h"

namespace mv::webproxy {
namespace {

using testing::HasJapanese;
using testing::Response;
using testing::TestHttpServer;
using RealPagesProgramTest = testing::ProxyProgramTest;

// Sends small hand-written HTML pages through the proxy program and its real engine and searches
// the answers for markup that has to survive translation. The fixture registers and starts the
// programs and supplies port_; a test then serves its page, asks for it once per translating
// command and looks at the body. Nearly every test first asserts that the answer contains
// Japanese, because a page passed through untouched would satisfy many of the later checks. These
// are the three translating commands; tests that use fewer name them themselves.
constexpr const char* kCommands[] = {"TranslatePage|", "TranslatePageInterlinear|", "TranslatePageHAndA|"};

// A translated page has a different address from its source, so a bare "#B1" resolved against the
// BASE would lead away to the server. The test expects such links to carry the full address the
// browser asked for.
TEST_F(RealPagesProgramTest, SamePageLinksStayOnTheTranslatedPage) {
    const std::string page = "<HTML><HEAD><TITLE>Questions</TITLE></HEAD><BODY><H1>Questions</H1>"
                             "<P><A HREF=\"#B1\">The first answer</A> and <A HREF='#B2'>the second answer</A>.</P>"
                             "<P><A HREF=\"more.html\">More</A></P>"
                             "<H2><A NAME=\"B1\">The house is big.</A></H2><H2><A NAME=\"B2\">I see the new books.</A></H2>"
                             "</BODY></HTML>";
    TestHttpServer server(TestHttpServer::Fixed(Response("text/html", page)), 20);
    const std::string target = "127.0.0.1:" + std::to_string(server.Port()) + "/d/page.html";
    const std::string own = "127.0.0.1:" + std::to_string(port_);
    for (const char* command : kCommands) {
        // As a browser sends it through the proxy ("|" escaped), and as sent
        // to the proxy's own address.
        const std::string path = std::string("/English_toJapanese%7C") + command + target;
        const std::string escaped = path.substr(0, path.find('|')) + "%7C" + path.substr(path.find('|') + 1);
        // The two forms differ only in the request line, absolute URL or bare path. Both expect
        // the same address in the links, because the proxy has to rebuild it from the Host header
        // when the line carries none.
        struct Form {
            const char* name;
            std::string request;
            std::string address;
        } forms[] = {
            {"proxy form", "GET http://" + own + escaped + " HTTP/1.1\r\nHost: " + own + "\r\n\r\n", "http://" + own + escaped},
            {"direct", "GET " + escaped + " HTTP/1.1\r\nHost: " + own + "\r\n\r\n", "http://" + own + escaped},
        };
        for (const Form& form : forms) {
            const std::string answer = testing::Body(testing::Exchange(port_, form.request));
            const std::string where = std::string(command) + " " + form.name + ": ";
            ASSERT_TRUE(HasJapanese(answer)) << where << answer;
            // On the page's own address, which the browser keeps as the same
            // document; other links still follow the BASE to the server.
            EXPECT_NE(std::string::npos, answer.find("\"" + form.address + "#B1\"")) << where << answer;
            // The source writes this link in single quotes, and it is expected back in double
            // quotes like the other.
            EXPECT_NE(std::string::npos, answer.find("\"" + form.address + "#B2\"")) << where << answer;
            // Guards against links that have the command in the place of the host name.
            EXPECT_EQ(std::string::npos, answer.find("\"http://Translate")) << where << answer;
            EXPECT_NE(std::string::npos, answer.find("HREF=\"more.html\"")) << where << answer;
            // The anchor has to survive as well, or the rewritten links would have nothing to jump
            // to.
            EXPECT_NE(std::string::npos, answer.find("NAME=\"B1\"")) << where << answer;
        }
    }
}

// The page holds two PRE blocks, program code and prose, which must be told apart: the first comes
// back byte for byte, the second translated.
TEST_F(RealPagesProgramTest, CodeStaysAsWrittenAndProseInPreKeepsItsLines) {
    // Line ends and the four-space indent are part of what must survive, so the later search takes
    // the whole block as one string.
    const std::string code = "int ret;\nret = fflush(fp);\nif (ret != 0 || errno == EBADF) {\n    return -1;\n}\n";
    const std::string page = "<HTML><BODY><P>Run <TT>make install</TT> as the owner.</P>"
                             "<PRE class=\"c\">" + code + "</PRE>"
                             "<PRE>The house is big and the garden is small.\nI see the new books on the table.\n"
                             "She reads a long letter from her friend.</PRE><P>The house is big.</P></BODY></HTML>";
    TestHttpServer server(TestHttpServer::Fixed(Response("text/html", page)), 20);
    for (const char* command : {"TranslatePage|", "TranslatePageInterlinear|"}) {
        const std::string answer = testing::Body(testing::Exchange(port_, RequestFor(server.Port(), command)));
        ASSERT_TRUE(HasJapanese(answer)) << command << answer;
        // The interlinear display puts each passage's copy after it, code too.
        const bool interlinear = std::string(command) == "TranslatePageInterlinear|";
        // In the plain display the closing tag must follow the code at once, which shows that
        // nothing was added. In the interlinear display the copy stands between the code and the
        // closing tag, so the search stops at the end of the code.
        EXPECT_NE(std::string::npos, answer.find("<PRE class=\"c\">" + code + (interlinear ? "" : "</PRE>")))
            << command << answer;
        // The interlinear copy's line comes before the element, not inside it.
        EXPECT_NE(std::string::npos, answer.find("<TT>make install</TT>")) << command << answer;
        EXPECT_EQ(std::string::npos, answer.find("<TT><BR>")) << command << answer;
        // Neither this word nor MVLINE occurs in the page, so finding one in the answer would mean
        // that a marker from the processing was left in the text.
        EXPECT_EQ(std::string::npos, answer.find("MVKEEP")) << command << answer;
        EXPECT_EQ(std::string::npos, answer.find("MVLINE")) << command << answer;
        // The prose is translated, line by line.
        const std::string prose = testing::Between(answer, "<PRE>", "</PRE>");
        EXPECT_TRUE(HasJapanese(prose)) << command << prose;
        // Three source lines have two line ends between them. More are accepted, as the
        // interlinear display adds lines of its own.
        EXPECT_GE(std::count(prose.begin(), prose.end(), '\n'), 2) << command << prose;
    }
}

TEST_F(RealPagesProgramTest, EveryHeaderGoesOnInOrderWithItsRepeats) {
    // The two cookies have another header between them and X-Late comes last. Sorting the headers
    // by name, or keeping one value per name, would break this order or lose a cookie.
    const std::string response = "HTTP/1.0 200 OK\r\nSet-Cookie: a=1\r\nContent-Type: text/html\r\n"
                                 "Set-Cookie: b=2; Path=/\r\nX-Late: z\r\n\r\n<P>The house is big.</P>";
    TestHttpServer server(TestHttpServer::Fixed(response), 20);
    const std::string passThrough = "GET http://127.0.0.1:" + std::to_string(server.Port()) + "/d/page.html HTTP/1.0\r\n\r\n";
    // The pass-through request and the translated ones are held to the same rule, so translating a
    // page must not cost it any of these headers.
    for (const std::string& request : {passThrough, RequestFor(server.Port(), "TranslatePage|"),
                                       RequestFor(server.Port(), "TranslatePageInterlinear|")}) {
        const std::string answer = testing::Exchange(port_, request);
        // The extra 2 keeps the CRLF of the last header, so that a search for a complete line can
        // match there too.
        const std::string head = answer.substr(0, answer.find("\r\n\r\n") + 2);
        const std::size_t first = head.find("\r\nSet-Cookie: a=1\r\n");
        const std::size_t second = head.find("\r\nSet-Cookie: b=2; Path=/\r\n");
        EXPECT_NE(std::string::npos, first) << request << head;
        // Needed beside the comparison below: npos is the largest value of its type, so a missing
        // second cookie would count as coming after the first.
        EXPECT_NE(std::string::npos, second) << request << head;
        EXPECT_LT(first, second) << head;
        EXPECT_LT(second, head.find("\r\nX-Late: z\r\n")) << head;
    }
}

// Counts the places where `what` stands in `text`.
std::size_t Occurrences(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    // The search goes on behind each match, so overlapping places are not counted: "aa" stands
    // once in "aaa". `what` must not be empty, since the position would then never advance.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++count;
    return count;
}

// Inline code must neither be translated nor cut its sentence in two. The first is checked by the
// elements themselves, the second by counting sentence ends in each paragraph.
TEST_F(RealPagesProgramTest, InlineCodeKeysAndVariablesStayInsideTheirSentenceAsWritten) {
    const std::string page = "<HTML><BODY><P>Run <CODE>make install</CODE> as root to install the files.</P>"
                             "<P>Press <KBD>Ctrl+C</KBD> to stop the program.</P>"
                             "<P>Replace <VAR>file</VAR> with the name of your file.</P></BODY></HTML>";
    TestHttpServer server(TestHttpServer::Fixed(Response("text/html", page)), 20);
    const std::string answer = testing::Body(testing::Exchange(port_, RequestFor(server.Port(), "TranslatePage|")));
    ASSERT_TRUE(HasJapanese(answer)) << answer;
    for (const char* kept : {"<CODE>make install</CODE>", "<KBD>Ctrl+C</KBD>", "<VAR>file</VAR>"}) {
        // Exactly one: zero would mean changed or lost text, two a repeated element.
        EXPECT_EQ(1u, Occurrences(answer, kept)) << kept << "\n" << answer;
    }
    // One Japanese sentence a paragraph, ending after the words on both sides of the kept text.
    const std::string stop = "\xE3\x80\x82";
    // The third entry includes its closing tag because the bare word "file" could be found
    // elsewhere in the page.
    for (const char* paragraph : {"make install", "Ctrl+C", "file</VAR>"}) {
        const std::size_t at = answer.find(paragraph);
        ASSERT_NE(std::string::npos, at) << answer;
        // Goes back from the kept text to its opening tag and forward to the closing one. The
        // slice includes "<P>" and leaves out "</P>".
        const std::string text = answer.substr(answer.rfind("<P>", at), answer.find("</P>", at) - answer.rfind("<P>", at));
        // Text translated in separate pieces before and after the element would show as two stops.
        EXPECT_EQ(1u, Occurrences(text, stop)) << text;
        // With the count of one above, this means the single stop is the last thing in the
        // paragraph, so the translated words on both sides belong to one sentence.
        EXPECT_EQ(text.size() - stop.size(), text.rfind(stop)) << text;
    }
}

// Covers what a parser and writer of HTML can easily damage: a style sheet with a bare ">",
// character references in code and prose, and links whose text might be moved out of them.
TEST_F(RealPagesProgramTest, StylesReferencesAndLinkTextsSurvive) {
    const std::string style = "<STYLE type=\"text/css\">\np.note { color: #803030; }\npre > b { font-weight: bold; }\n</STYLE>";
    // Holds four kinds of reference. Decoding them and writing the result back without escaping
    // would turn "(a &lt; b" into "(a < b", which a check below looks for.
    const std::string code = "if (a &lt; b &amp;&amp; c &gt; d) {\n    return &quot;x&quot;;\n}\n";
    const std::string page = "<HTML><HEAD><TITLE>The manual</TITLE>" + style + "</HEAD><BODY>"
                             "<P class=\"note\">See <A HREF=\"more.html\">the new books</A> and "
                             "<A HREF=\"#B1\"><B>the big house</B></A>.</P>"
                             "<PRE class=\"c\">" + code + "</PRE>"
                             "<P>Write <CODE>a &lt; b</CODE> when the house is big &amp; old.</P>"
                             "<H2><A NAME=\"B1\">The house is big.</A></H2></BODY></HTML>";
    TestHttpServer server(TestHttpServer::Fixed(Response("text/html", page)), 20);
    for (const char* command : kCommands) {
        const std::string answer = testing::Body(testing::Exchange(port_, RequestFor(server.Port(), command)));
        ASSERT_TRUE(HasJapanese(answer)) << command << answer;
        EXPECT_NE(std::string::npos, answer.find(style)) << command << answer;
        // The code as written, references and all, and only once.
        EXPECT_EQ(1u, Occurrences(answer, "<PRE class=\"c\">" + code)) << command << answer;
        // Counts a line from inside the block on its own, so a second copy of the code without the
        // opening tag would be noticed too.
        EXPECT_EQ(1u, Occurrences(answer, "return &quot;x&quot;;")) << command << answer;
        EXPECT_NE(std::string::npos, answer.find("a &lt; b")) << command << answer;
        EXPECT_EQ(std::string::npos, answer.find("(a < b")) << command << answer;
        // No link is left without its text.
        EXPECT_EQ(std::string::npos, answer.find("\"more.html\"></A>")) << command << answer;
        // The text of this link stands inside a B element, a harder case than the plain link. The
        // closing tag is looked for in both spellings because find is case-sensitive.
        EXPECT_EQ(std::string::npos, answer.find("#B1\"></A>")) << command << answer;
        EXPECT_EQ(std::string::npos, answer.find("#B1\"></a>")) << command << answer;
    }
}

// Uses a shared sample page and checks that inline elements still enclose their text after the
// translation has reordered the words.
TEST_F(RealPagesProgramTest, DefinitionListsKeepTheirLinksAndVariablesAroundTheirTexts) {
    TestHttpServer server(TestHttpServer::Fixed(Response("text/html", testing::kDefinitionListPage)), 20);
    for (const char* command : {"TranslatePage|", "TranslatePageInterlinear|"}) {
        const std::string answer = testing::Body(testing::Exchange(port_, RequestFor(server.Port(), command)));
        ASSERT_TRUE(HasJapanese(answer)) << command << answer;
        // Comparing with an empty list, rather than testing for emptiness, makes a failure print
        // the offending elements.
        EXPECT_EQ(std::vector<std::string>{}, testing::EmptyInlineElements(answer)) << command << answer;
        EXPECT_NE(std::string::npos, answer.find("var { font-style: italic }")) << command << answer;
        // The synopsis the engine leaves as it is keeps its markup word by word.
        EXPECT_NE(std::string::npos, answer.find("<STRONG>ffi_status</STRONG>")) << command << answer;
        // The star and the comma belong to the search, so punctuation that drifts away from its
        // variable fails the test.
        EXPECT_NE(std::string::npos, answer.find("*<VAR>cif</VAR>,")) << command << answer;
        // The blank before the reference has to be kept, and the reference must not be replaced by
        // the character it stands for.
        EXPECT_NE(std::string::npos, answer.find("class=\"copiable-anchor\"> &para;</A>")) << command << answer;
    }
}

// Here elements begin and end in the middle of a word. Each piece must stay in its own element
// with no blank put between the pieces.
TEST_F(RealPagesProgramTest, WordsWithElementsInsideKeepEachPieceInItsElement) {
    TestHttpServer server(TestHttpServer::Fixed(Response("text/html", testing::kWordsWithMarkupPage)), 20);
    for (const char* command : {"TranslatePage|", "TranslatePageInterlinear|"}) {
        const std::string answer = testing::Body(testing::Exchange(port_, RequestFor(server.Port(), command)));
        ASSERT_TRUE(HasJapanese(answer)) << command << answer;
        EXPECT_EQ(std::vector<std::string>{}, testing::EmptyInlineElements(answer)) << command << answer;
        // The third entry ends in a blank, so it asks for a place where the word is followed by
        // one. The last has one element nested in another, and both must close in the right order.
        for (const char* kept : {"python<EM>X</EM>.<EM>Y</EM>", "lib<VAR>name</VAR>.so", "<EM>X</EM>.<EM>Y</EM> ",
                                 "<CODE>--file=<VAR>path</VAR></CODE>"})
            EXPECT_NE(std::string::npos, answer.find(kept)) << command << kept << "\n" << answer;
        EXPECT_NE(std::string::npos, answer.find("</STRONG>")) << command << answer;
    }
}

// Looks for the opposite of lost text: an element opened again inside itself, or a link written
// twice, when its words are put in a new order.
TEST_F(RealPagesProgramTest, EmphasisAndLinksComeOnceAroundTheirTranslatedWords) {
    TestHttpServer server(TestHttpServer::Fixed(Response("text/html", testing::kEmphasisAndLinkEndsPage)), 20);
    for (const char* command : {"TranslatePage|", "TranslatePageInterlinear|"}) {
        const std::string answer = testing::Body(testing::Exchange(port_, RequestFor(server.Port(), command)));
        ASSERT_TRUE(HasJapanese(answer)) << command << answer;
        EXPECT_EQ(std::vector<std::string>{}, testing::EmptyInlineElements(answer)) << command << answer;
        EXPECT_EQ(std::vector<std::string>{}, testing::NestedInlineElements(answer)) << command << answer;
        // The count covers the whole answer, so the interlinear copy must not repeat the link
        // either.
        EXPECT_EQ(1u, Occurrences(answer, "notes.html")) << command << answer;
    }
}

TEST_F(RealPagesProgramTest, BoldAndItalicStayInTheTranslationAndOnlyTheInterlinearCopyLeavesThemOut) {
    const std::string page = "<HTML><BODY><P>The <B>house</B> is big.</P><P>I see <I>the new books</I>.</P>"
                             "<P>Run <B><CODE>make</CODE></B> in the big house.</P></BODY></HTML>";
    TestHttpServer server(TestHttpServer::Fixed(Response("text/html", page)), 20);
    for (const char* command : {"TranslatePage|", "TranslatePageInterlinear|"}) {
        const std::string answer = testing::Body(testing::Exchange(port_, RequestFor(server.Port(), command)));
        ASSERT_TRUE(HasJapanese(answer)) << command << answer;
        EXPECT_EQ(std::vector<std::string>{}, testing::EmptyInlineElements(answer)) << command << answer;
        // Checked before the displays part, because the code element has to be there in both.
        EXPECT_NE(std::string::npos, answer.find("<CODE>make</CODE>")) << command << answer;
        if (std::string(command) == "TranslatePageInterlinear|") {
            // The sum is zero only if both counts are. The remaining checks expect these elements
            // to be present, so this display skips them.
            EXPECT_EQ(0u, Occurrences(answer, "<B>") + Occurrences(answer, "<I>")) << command << answer;
            continue;
        }
        EXPECT_EQ(2u, Occurrences(answer, "<B>")) << command << answer;
        // Closing tags are counted apart from the opening ones, so an element left open or closed
        // twice is noticed.
        EXPECT_EQ(2u, Occurrences(answer, "</B>")) << command << answer;
        EXPECT_EQ(1u, Occurrences(answer, "<I>")) << command << answer;
        EXPECT_EQ(1u, Occurrences(answer, "</I>")) << command << answer;
        // Code inside a sentence is a word of it: the bold element holds it and its particle.
        EXPECT_NE(std::string::npos, answer.find("<B><CODE>make</CODE>")) << command << answer;
    }
}

}  // namespace
}  // namespace mv::webproxy
