/*
 * Checks the building blocks that mails are made of: header lines, body lines with their quote
 * prefix, joining and splitting text, and the dot stuffing of the wire. Most cases go both ways,
 * because a mail that isn't changed has to be written back exactly as it came.
 */
#include "mailproxy/mail/mail_lines.h"

#include <gtest/gtest.h>

namespace mv::mail {
namespace {

TEST(MailHeaderTest, ParseSplitsAtTheFirstColonAndSpace) {
    MailHeader header;
    ASSERT_TRUE(header.Parse("Subject: Re: a: b"));
    EXPECT_EQ(header.m_name, "Subject");
    EXPECT_EQ(header.m_value, "Re: a: b");
    ASSERT_TRUE(header.Parse("X-Empty: "));
    EXPECT_EQ(header.m_value, "");
    EXPECT_EQ(MakeHeaderLine(header), "X-Empty: ");
}

// A header needs a name that doesn't start with white space, then a colon and a space. "Subject:x"
// lacks the space and is refused, whereas "X-Empty: " above is accepted with an empty value.
TEST(MailHeaderTest, LinesThatAreNoHeaders) {
    for (const char* line : {": x", "\tSubject: x", " To: y", "Subject:x", "plain text", ""}) {
        MailHeader header;
        EXPECT_FALSE(header.Parse(line)) << line;
    }
}

TEST(MailHeaderTest, ContinuationLinesAndPseudoHeadersComeBackAsTheyWere) {
    MailHeader header;
    ASSERT_TRUE(header.Parse("Received: from a"));
    header.AppendLine("\tby b");
    Lines lines;
    AppendHeaderLines(header, lines);
    EXPECT_EQ(lines, (Lines{"Received: from a", "\tby b"}));
    EXPECT_EQ(HeaderWireSize(header), std::string("Received: from a\r\n\tby b\r\n").size());

    MailHeader empty;
    ASSERT_TRUE(empty.Parse("X: "));
    // Each appended line adds CR LF and then its text, even if the text is empty, so two calls on
    // an empty value give "\r\n\r\nnext".
    empty.AppendLine("");
    empty.AppendLine("next");
    EXPECT_EQ(empty.m_value, "\r\n\r\nnext");

    // A bare header has no name; its line is written without the ": " separator, which lets a
    // delimiter line and what follows it be kept as a header.
    MailHeader bare = MailHeader::Bare("--boundary--");
    bare.AppendLine("epilogue");
    lines.clear();
    AppendHeaderLines(bare, lines);
    EXPECT_EQ(lines, (Lines{"--boundary--", "epilogue"}));
}

TEST(MailBodyTest, QuotePrefixIsSplitOff) {
    const struct {
        const char* line;
        const char* prefix;
        const char* text;
    } cases[] = {
        {"> > quoted text", "> > ", "quoted text"},
        {"plain > text", "", "plain > text"},
        {" \t>", " \t>", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        MailBody body(c.line);
        EXPECT_EQ(body.m_prefix, c.prefix);
        EXPECT_EQ(body.m_text, c.text);
        EXPECT_EQ(body.GetLine(), c.line);
    }
}

TEST(MailLinesTest, JoinAndSplit) {
    std::string text = "x";
    // The old content "x" must be gone: the output is replaced, not added to. No lines give "",
    // while one empty line gives a CR LF.
    JoinLines({}, text);
    EXPECT_EQ(text, "");
    JoinLines({""}, text);
    EXPECT_EQ(text, "\r\n");
    JoinLines({"a", "b"}, text);
    EXPECT_EQ(text, "a\r\nb\r\n");

    Lines lines;
    SplitLines("a\r\nb\r\n", lines);
    EXPECT_EQ(lines, (Lines{"a", "b"}));
    SplitLines("a\r\nb", lines);
    EXPECT_EQ(lines, (Lines{"a", "b"}));
    // Only LF ends a line, and a CR is dropped wherever it stands, so "x\ry" becomes the single
    // line "xy".
    SplitLines("x\ry", lines);
    EXPECT_EQ(lines, (Lines{"xy"}));
    SplitLines("\n\n", lines);
    EXPECT_EQ(lines, (Lines{"", ""}));
}

TEST(MailLinesTest, WireStuffing) {
    // The lone "." ends the mail: neither it nor the line after it is returned.
    EXPECT_EQ(UnstuffWireLines({"a", "..", "..x", ".", "after"}), (Lines{"a", ".", ".x"}));
    LineQueue out;
    AppendStuffed(out, ".");
    AppendStuffed(out, ".x");
    AppendStuffed(out, "x.");
    EXPECT_EQ(out, (LineQueue{"..", "..x", "x."}));
}

}  // namespace
}  // namespace mv::mail
