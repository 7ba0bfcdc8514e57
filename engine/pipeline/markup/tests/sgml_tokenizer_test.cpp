// The SGML scanner seen through SGMLTokenizer, with the built-in HTML
// scheme.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/pipeline/markup/sgml_tokenizer.h"
#include "engine/pipeline/markup/tests/markup_test_support.h"

namespace mv {
namespace {

using testing::Lexeme;
using testing::ScriptedSource;

// Runs scripted input through a new SGMLTokenizer on each call, while the generator, store and tag
// table belong to the fixture and last for the whole test. The result is turned into type and text
// pairs only after draining, with the texts read from that same store.
class SgmlTokenizerTest : public ::testing::Test, public testing::HtmlChain {
protected:
    std::vector<Lexeme> Tokenize(ScriptedSource& source) {
        SGMLTokenizer tokenizer(&source, &tags, &generator, &store);
        return testing::DescribeMarkup(testing::DrainTokens(tokenizer), store);
    }
    std::vector<Lexeme> Tokenize(const std::vector<std::u16string>& chunks) {
        // The tokenizer is given a plain pointer, so the source is held here until the tokens have
        // been drained.
        auto source = Source(chunks);
        return Tokenize(*source);
    }
};

using testing::Join;
using testing::Words;

// Expected right after a breaking tag, be it a start or an end tag, and never before it; it
// carries no text.
const Lexeme kBreak{"TokenBreak", u""};

struct TokenizeCase {
    // Also becomes part of the test's name, so it must be unique within the suite and made of
    // letters and digits, without spaces or dashes.
    const char* name;
    std::vector<std::u16string> chunks;
    std::vector<Lexeme> tokens;
};

void PrintTo(const TokenizeCase& c, std::ostream* out) { *out << c.name; }

class TokenizeCases : public SgmlTokenizerTest, public ::testing::WithParamInterface<TokenizeCase> {};

TEST_P(TokenizeCases, Tokens) { EXPECT_EQ(Tokenize(GetParam().chunks), GetParam().tokens); }

// Ordinary text comes as one Word per character, whereas a tag stays one token even when it is cut
// across chunks or has a line feed inside a quoted value. SCRIPT and STYLE take their raw content
// into the start tag's token, up to their own end tag or the end of input, so "</B>" inside a
// script is no tag. A quote protects ">" only when it is paired within its tag. "&amp" followed by
// a space is a reference, but followed by a tab it is text.
INSTANTIATE_TEST_SUITE_P(
    Html, TokenizeCases,
    ::testing::Values(
        TokenizeCase{"InlineTags", {u"a<B>b</b>"}, {{"Word", u"a"}, {"Tag", u"<B>"}, {"Word", u"b"}, {"EndTag", u"</b>"}}},
        TokenizeCase{"BreakingTagsOnBothEnds", {u"<P>x</P>"},
                     {{"Tag", u"<P>"}, kBreak, {"Word", u"x"}, {"EndTag", u"</P>"}, kBreak}},
        TokenizeCase{"EmptyBreakingTag", {u"a<br/>b"}, {{"Word", u"a"}, {"Tag", u"<br/>"}, kBreak, {"Word", u"b"}}},
        TokenizeCase{"TagAcrossChunks", {u"x<A hr", u"ef=\"y\">z"},
                     {{"Word", u"x"}, {"Tag", u"<A href=\"y\">"}, {"Word", u"z"}}},
        TokenizeCase{"ScriptIsOneTokenAndItsEndTag", {u"<SCRIPT>if (a<b) w(\"</B>\");</script>z"},
                     {{"Tag", u"<SCRIPT>if (a<b) w(\"</B>\");"}, kBreak, {"EndTag", u"</script>"}, kBreak, {"Word", u"z"}}},
        TokenizeCase{"UnclosedStyleRunsToTheEnd", {u"<STYLE>p {}"}, {{"Tag", u"<STYLE>p {}"}, kBreak}},
        TokenizeCase{"QuotedValueWithLineFeedIsReassembled", {u"<A title=\"x\ny\">t</A>"},
                     {{"Tag", u"<A title=\"x\ny\">"}, {"Word", u"t"}, {"EndTag", u"</A>"}}},
        TokenizeCase{"ReassembledBreakingTag", {u"<P title=\"x\ny\">"}, {{"Tag", u"<P title=\"x\ny\">"}, kBreak}},
        TokenizeCase{"ReassembledEndTag", {u"</A x=\"\n\">"}, {{"EndTag", u"</A x=\"\n\">"}}},
        TokenizeCase{"QuotedValuesMayHoldAngleBrackets", {u"<A title=\"a>b\"><A title='c>\nd'>"},
                     {{"Tag", u"<A title=\"a>b\">"}, {"Tag", u"<A title='c>\nd'>"}}},
        TokenizeCase{"PairedQuotesEndAtTheirTag", {u"<A title='t'>x</A>'s<B>"},
                     Join({{{"Tag", u"<A title='t'>"}, {"Word", u"x"}, {"EndTag", u"</A>"}}, Words(u"'s"),
                           {{"Tag", u"<B>"}}})},
        TokenizeCase{"UnpairedQuoteIsOrdinary", {u"<A title=x'y>z"}, {{"Tag", u"<A title=x'y>"}, {"Word", u"z"}}},
        // A lone quote is ordinary also before a quoted value: the start tag
        // is scanned whole, so its raw content starts after it.
        TokenizeCase{"UnpairedQuoteBeforeQuotedValue", {u"<SCRIPT lang=java'script src=\"x\"><b>y</SCRIPT>z"},
                     {{"Tag", u"<SCRIPT lang=java'script src=\"x\"><b>y"}, kBreak, {"EndTag", u"</SCRIPT>"}, kBreak,
                      {"Word", u"z"}}},
        TokenizeCase{"QuotesAfterALoneQuotePair", {u"<A a='b' c=d'e f=\"g\">h"},
                     {{"Tag", u"<A a='b' c=d'e f=\"g\">"}, {"Word", u"h"}}},
        TokenizeCase{"Declaration", {u"<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\">"},
                     {{"Tag", u"<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\">"}}},
        TokenizeCase{"Comment", {u"a<!-- b > c -->d"}, {{"Word", u"a"}, {"Tag", u"<!-- b > c -->"}, {"Word", u"d"}}},
        TokenizeCase{"EmptyComment", {u"<!---->x"}, {{"Tag", u"<!---->"}, {"Word", u"x"}}},
        TokenizeCase{"CommentWithScriptRunsToTheEnd", {u"<!-- <SCRIPT> -->x</P>"},
                     {{"Tag", u"<!-- <SCRIPT> -->x</P>"}}},
        TokenizeCase{"References", {u"&amp;&#65;&amp x"},
                     Join({{{"Ref", u"&amp;"}, {"Ref", u"&#65;"}, {"Ref", u"&amp"}}, Words(u" x")})},
        TokenizeCase{"ReferenceEndingInLineFeed", {u"&lt\nx"}, {{"Ref", u"&lt\n"}, {"Word", u"x"}}},
        TokenizeCase{"ReferenceBeforeTabIsText", {u"&amp\tx"}, Words(u"&amp\tx")},
        TokenizeCase{"LoneAngleBracketsAreText", {u"a < b"}, Words(u"a < b")},
        TokenizeCase{"RejectedTagIsReassembled", {u"<a->b"}, {{"Tag", u"<a->"}, {"Word", u"b"}}},
        TokenizeCase{"EmptyTag", {u"<>"}, {{"Tag", u"<>"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Tokens without text must stay between the characters that surround them, so the text collected
// so far has to come out before such a token does: both letters of "ab" precede POSNoun. A Word
// without text is not merged into its neighbours or dropped; it comes through as an empty Word.
TEST_F(SgmlTokenizerTest, TokensWithoutTextKeepTheirPlace) {
    ScriptedSource source(generator, store);
    source.Text(u"ab").Bare(tokentype::POSNoun).Text(u"c<B>").Bare(tokentype::EndPOSNoun).Bare(tokentype::Word).Text(
        u"d");
    EXPECT_EQ(Tokenize(source), (std::vector<Lexeme>{{"Word", u"a"},
                                                      {"Word", u"b"},
                                                      {"POSNoun", u""},
                                                      {"Word", u"c"},
                                                      {"Tag", u"<B>"},
                                                      {"EndPOSNoun", u""},
                                                      {"Word", u""},
                                                      {"Word", u"d"}}));
}

TEST_F(SgmlTokenizerTest, LongWordReachesTheScannerWhole) {
    // The tag replaces units 16383 to 16385. Each unit before it becomes a Word of its own, so the
    // tag is also token 16383. That leaves 19997 Words and two tags, 19999 tokens in all.
    std::u16string text(20000, u'x');
    text.replace(16383, 3, u"<B>");  // across the scanner's first read
    std::vector<Lexeme> tokens = Tokenize({text, u"</B>"});
    ASSERT_EQ(tokens.size(), 20000u - 3 + 2);
    EXPECT_EQ(tokens[16383], (Lexeme{"Tag", u"<B>"}));
    EXPECT_EQ(tokens.back(), (Lexeme{"EndTag", u"</B>"}));
    // The count shows that everything besides the two tags is a single "x", so no character was
    // lost, doubled or joined to another where the reads meet.
    std::size_t words = 0;
    for (const Lexeme& token : tokens) {
        words += token == Lexeme{"Word", u"x"};
    }
    EXPECT_EQ(words, 20000u - 3);
}

// The four tokens are the start tag with all its content, a break, the end tag and a break. The
// content must not be split, however long it is, because the raw text belongs to the start tag's
// token.
TEST_F(SgmlTokenizerTest, LongRawContentStaysOneToken) {
    std::u16string content(30000, u'y');
    std::vector<Lexeme> tokens = Tokenize({u"<script>", content, u"</script>"});
    ASSERT_EQ(tokens.size(), 4u);
    EXPECT_EQ(tokens[0], (Lexeme{"Tag", u"<script>" + content}));
    EXPECT_EQ(tokens[2], (Lexeme{"EndTag", u"</script>"}));
}

// Joining text changes only how ordinary text is cut: every markup token,
// break and reference stays as it was, and the text between them is the
// same, in runs of at most kJoinedTextMaximum units.
TEST_F(SgmlTokenizerTest, JoinedTextCutsOnlyTheTextDifferently) {
    // Each run needs its own source, since draining uses it up. The mode is set before the first
    // token is drawn, so it applies to the whole page.
    const auto tokenize = [this](const std::vector<std::u16string>& chunks, bool join) {
        auto source = Source(chunks);
        SGMLTokenizer tokenizer(source.get(), &tags, &generator, &store);
        tokenizer.SetJoinText(join);
        return testing::DescribeMarkup(testing::DrainTokens(tokenizer), store);
    };
    // Glues neighbouring Words together, which removes the one permitted difference between the
    // modes. Both streams are passed through it, so a run cut at the maximum length compares equal
    // to the same text cut into single characters.
    const auto merged = [](const std::vector<Lexeme>& tokens) {
        std::vector<Lexeme> out;
        for (const Lexeme& token : tokens) {
            if (token.type == "Word" && !out.empty() && out.back().type == "Word") {
                out.back().text += token.text;
            } else {
                out.push_back(token);
            }
        }
        return out;
    };
    // Ten units more than two full runs, so it takes at least three Words and makes the length
    // limit take effect.
    const std::u16string longText(SGMLTokenizer::kJoinedTextMaximum * 2 + 10, u'x');
    // The pages put text next to whatever could end or disturb a run: stray "<", ">" and "&",
    // rejected and reassembled tags, raw content, comments, chunk borders inside words and tags,
    // an unclosed tag, and surrogate pairs.
    const std::vector<std::vector<std::u16string>> pages = {
        {u"plain text, with \"quotes\" and 'apostrophes'; [brackets] #1 - done!\n"},
        {u"a < b > c / d </ e <p>f</p>"},
        {u"x <A title=\"x\ny\">t</A> y < / p> z <a->b"},
        {u"<SCRIPT>if (a<b) w(\"</B>\");</script>after <script>1<script>2</script>3</script>x"},
        {u"a<!-- b > c -->d<!-- <SCRIPT> -->x</P>y"},
        {u"&amp;&#65;&amp x &lt\nx &amp\ty & z; &#x41"},
        {u"<!DOCTYPE html><html><head><title>T</title></head><body>text<br>more</body></html>"},
        {u"cut in the mid", u"dle of a word <B", u">bold</", u"B> and <scr", u"ipt>raw", u" content</script>"},
        {longText + u"<p>" + longText},
        {u"unclosed <A href=\"x"},
        {u"\U0001F600 surrogates \U0001F600<b>\U0001F600</b>"},
    };
    for (const auto& page : pages) {
        const std::vector<Lexeme> single = tokenize(page, false);
        const std::vector<Lexeme> joined = tokenize(page, true);
        EXPECT_EQ(merged(joined), merged(single)) << testing::Narrow(page.front());
        EXPECT_LE(joined.size(), single.size());
        for (const Lexeme& token : joined) {
            // Only Words have a limit. Any other token is compared with its own length, which
            // holds for every size.
            EXPECT_LE(token.text.size(), token.type == "Word" ? SGMLTokenizer::kJoinedTextMaximum : token.text.size());
        }
    }
    // The checks in the loop would also pass if joining did nothing at all, so this one requires
    // that a run really comes out as a single Word.
    EXPECT_EQ(tokenize({u"one run of text"}, true), (std::vector<Lexeme>{{"Word", u"one run of text"}}));
}

// The tag is still open when the token without text arrives and the input ends. Its characters
// then come out as ordinary Words, ahead of POSNoun, so nothing held back is lost or overtaken.
// After the end, further calls keep answering EndOfFile.
TEST_F(SgmlTokenizerTest, EndOfInputComesAfterEverything) {
    ScriptedSource source(generator, store);
    source.Text(u"<P").Bare(tokentype::POSNoun);
    SGMLTokenizer tokenizer(&source, &tags, &generator, &store);
    std::vector<Token> tokens = testing::DrainTokens(tokenizer);
    EXPECT_EQ(testing::DescribeMarkup(tokens, store),
              (std::vector<Lexeme>{{"Word", u"<"}, {"Word", u"P"}, {"POSNoun", u""}}));
    EXPECT_EQ(TokenTypeOf(tokenizer.NextToken()), tokentype::EndOfFile);
    EXPECT_EQ(TokenTypeOf(tokenizer.NextToken()), tokentype::EndOfFile);
}

// No token is drawn here: constructing the tokenizer is enough to set the store on the table, and
// changing the tokenizer's store later passes the new one on. The table therefore reads from the
// store the tokenizer was given last.
TEST_F(SgmlTokenizerTest, GivesTheTableItsStore) {
    SGMLMarkupTags fresh;
    auto source = Source({});
    SGMLTokenizer tokenizer(source.get(), &fresh, &generator, &store);
    EXPECT_EQ(fresh.GetTextStore(), &store);
    TokenTextStore other;
    tokenizer.SetTokenTextStore(&other);
    EXPECT_EQ(fresh.GetTextStore(), &other);
}

}  // namespace
}  // namespace mv
