// Reply lines cut out of the server's bytes however they arrive.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mailproxy/server/pop3_lines.h"

namespace mv::mail {
namespace {

// Feeds `input` in pieces of `piece` bytes; the lines, then "<long>" when a
// line passed the limit, then what was left over.
std::vector<std::string> Cut(const std::string& input, std::size_t piece, std::size_t limit) {
    std::vector<std::string> out;
    ReceivedBytes queue;
    std::string pending;
    for (std::size_t at = 0; at < input.size(); at += piece) {
        queue.Append(input.data() + at, std::min(input.size(), at + piece) - at);
        for (;;) {
            const LineCut cut = TakeReplyLine(queue, pending, limit);
            if (cut == LineCut::kNeedMore) break;
            if (cut == LineCut::kTooLong) {
                out.push_back("<long>" + pending);
                return out;
            }
            out.push_back(pending);
            pending.clear();
        }
    }
    out.push_back("<left>" + pending + std::string(queue.View()));
    return out;
}

TEST(ReplyLineTest, LinesComeWholeWhereverTheBytesAreCut) {
    const struct {
        const char* input;
        std::size_t limit;
        std::vector<std::string> lines;
    } cases[] = {
        {"+OK\r\nabc\r\n.\r\n", 100, {"+OK", "abc", ".", "<left>"}},
        {"a\rb\r\n\r\n", 100, {"a\rb", "", "<left>"}},      // a lone CR stays in the line
        {"abc\r", 100, {"<left>abc\r"}},                    // its LF may still come
        {"abcd\r\n", 4, {"abcd", "<left>"}},                // exactly at the limit
        {"abcde\r\n", 4, {"<long>abcde"}},                  // one past it
        {"abc\rd\r\n", 4, {"<long>abc\rd"}},                // a lone CR counts too
        {"ab\r\nabcdefgh", 4, {"ab", "<long>abcde"}},       // no end, too long already
    };
    for (const auto& c : cases) {
        for (std::size_t piece = 1; piece <= 8; ++piece)
            EXPECT_EQ(c.lines, Cut(c.input, piece, c.limit)) << c.input << " in pieces of " << piece;
    }
}

TEST(CommandLineTest, LinesEndedByCrLfOrLfAlone) {
    std::string buffer = "USER a\r\nPASS b c\nSTAT\r\r\nLIST";
    std::string line;
    std::vector<std::string> lines;
    while (TakeCommandLine(buffer, line, 100) == LineCut::kLine) lines.push_back(line);
    EXPECT_EQ((std::vector<std::string>{"USER a", "PASS b c", "STAT\r"}), lines);
    EXPECT_EQ("LIST", buffer);
    buffer = "LIST 12345\n";
    EXPECT_EQ(LineCut::kTooLong, TakeCommandLine(buffer, line, 9));
}

TEST(CommandLineTest, CanonicalFormOfArguments) {
    const struct {
        const char* line;
        const char* canonical;
    } cases[] = {
        {"UIDL", "UIDL"},         {"UIDL ", "UIDL"},          {"LIST   \t ", "LIST"},
        {"LIST 1", "LIST 1"},     {"LIST  1 ", "LIST 1"},     {"TOP\t1   2  ", "TOP 1 2"},
        {"", ""},                 {" LIST", " LIST"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.canonical, CanonicalCommand(c.line)) << '"' << c.line << '"';
}

}  // namespace
}  // namespace mv::mail
