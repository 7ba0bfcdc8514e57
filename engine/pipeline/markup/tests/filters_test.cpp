// The HTML filters behind the SGML tokenizer: references, no-translate
// regions, characters written back as references, and sentence ends at
// block tags.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/pipeline/compound_token_database.h"
#include "engine/pipeline/markup/html_char_set_filter.h"
#include "engine/pipeline/markup/html_no_translate_filter.h"
#include "engine/pipeline/markup/html_ref_substituter.h"
#include "engine/pipeline/markup/html_sentence_ender.h"
#include "engine/pipeline/markup/no_translate_filter.h"
#include "engine/pipeline/markup/sgml_tokenizer.h"
#include "engine/pipeline/markup/tests/markup_test_support.h"

namespace mv {
namespace {

using testing::Lexeme;
using testing::ScriptedSource;

// Base of the fixtures below. HtmlChain supplies the shared store, generator and tag table, and
// Describe turns tokens into pairs of type name and text, so failures show readable lists instead
// of token numbers.
class FiltersTest : public ::testing::Test, public testing::HtmlChain {
protected:
    std::vector<Lexeme> Describe(const std::vector<Token>& tokens) { return testing::DescribeMarkup(tokens, store); }
    // Shows what a compound token was made from. The result of GetComponents is not checked here;
    // a test that depends on it asserts it directly.
    std::vector<Lexeme> Parts(CompoundTokenDatabase& database, Token token) {
        std::vector<Token> parts;
        database.GetComponents(token, parts);
        return Describe(parts);
    }
};

// --- References -------------------------------------------------------------------

struct ReferenceCase {
    // Fed to the substituter as one MarkupReference token, without running the tokenizer.
    std::u16string reference;
    std::vector<Lexeme> tokens;
};

// Found by GoogleTest through its argument type, so a failing case prints the reference itself
// instead of the bytes of the struct.
void PrintTo(const ReferenceCase& c, std::ostream* out) { *out << testing::Narrow(c.reference); }

class ReferenceCases : public FiltersTest, public ::testing::WithParamInterface<ReferenceCase> {};

TEST_P(ReferenceCases, Decoded) {
    ScriptedSource source(generator, store);
    source.Text(GetParam().reference, tokentype::MarkupReference);
    // The null database means that decoding must work without recording where the characters came
    // from.
    HTMLRefSubstituter substituter(&source, &tags, &generator, &store, nullptr);
    EXPECT_EQ(Describe(testing::DrainTokens(substituter)), GetParam().tokens);
}

// The number as written decides the type: 147 stands for U+201C by its Windows-1252 meaning and
// gives an OpenQuote, while 8220 names the same character directly and gives a plain Word.
// Hexadecimal takes either case of "x", so x41 is 4 * 16 + 1 = 65, "A". A known name needs no
// semicolon. An unknown one stays a Ref with its semicolon, but falls apart into single characters
// without it. A letter among decimal digits, as in "&#12a;", leaves the reference undecoded.
INSTANTIATE_TEST_SUITE_P(
    Html, ReferenceCases,
    ::testing::Values(ReferenceCase{u"&amp;", {{"Word", u"&"}}}, ReferenceCase{u"&#65;", {{"Word", u"A"}}},
                      ReferenceCase{u"&#x41;", {{"Word", u"A"}}}, ReferenceCase{u"&#xe9;", {{"Word", u"\u00E9"}}},
                      ReferenceCase{u"&#XE9", {{"Word", u"\u00E9"}}},
                      ReferenceCase{u"&#147;", {{"OpenQuote", u"\u201C"}}},
                      ReferenceCase{u"&#148;", {{"CloseQuote", u"\u201D"}}},
                      ReferenceCase{u"&#145;", {{"SingleOpenQuote", u"\u2018"}}},
                      ReferenceCase{u"&#151;", {{"Dash", u"\u2014"}}},
                      ReferenceCase{u"&#8220;", {{"Word", u"\u201C"}}},
                      ReferenceCase{u"&#65601;", {{"Word", u"A"}}},  // 16 bits: 65601 wraps to 65
                      ReferenceCase{u"&notin;", {{"Word", u"\u2209"}}},
                      ReferenceCase{u"&sube;", {{"Word", u"\u2286"}}},
                      ReferenceCase{u"&emsp;", {{"Space", u"\u2003"}}}, ReferenceCase{u"&amp", {{"Word", u"&"}}},
                      ReferenceCase{u"&bogus;", {{"Ref", u"&bogus;"}}},
                      ReferenceCase{u"&bogus", {{"Word", u"&"}, {"Word", u"b"}, {"Word", u"o"}, {"Word", u"g"},
                                                {"Word", u"u"}, {"Word", u"s"}}},
                      ReferenceCase{u"&#12a;", {{"Ref", u"&#12a;"}}}));

// Covers both outcomes on real tokenizer output: "&amp;" is replaced by its character, while
// "&nbsp;" is kept as a tag and followed by a Space.
TEST_F(FiltersTest, ReferencesRememberWhereTheirCharactersCameFrom) {
    auto source = Source({u"a&amp;&nbsp;b"});
    SGMLTokenizer tokenizer(source.get(), &tags, &generator, &store);
    CompoundTokenDatabase references;
    HTMLRefSubstituter substituter(&tokenizer, &tags, &generator, &store, &references);
    std::vector<Token> tokens = testing::DrainTokens(substituter);
    ASSERT_EQ(Describe(tokens), (std::vector<Lexeme>{{"Word", u"a"},
                                                     {"Word", u"&"},
                                                     {"Tag", u"&nbsp;"},
                                                     {"Space", u" "},
                                                     {"Word", u"b"}}));
    // The decoded character leads back to the reference it replaced, so the original spelling can
    // be recovered.
    EXPECT_EQ(Parts(references, tokens[1]), (std::vector<Lexeme>{{"Ref", u"&amp;"}}));
    // The kept reference stands alone; its space points back at it.
    EXPECT_EQ(Parts(references, tokens[2]), (std::vector<Lexeme>{{"Word", u""}}));
    std::vector<Token> parts;
    ASSERT_TRUE(references.GetComponents(tokens[3], parts));
    // Compares the tokens themselves, not their texts: the space must point at the very tag token
    // that went out before it.
    EXPECT_EQ(parts, std::vector<Token>{tokens[2]});
    // Ordinary text gets no entry, so having components marks a character that came from a
    // reference.
    EXPECT_FALSE(references.HasComponents(tokens[0]));
}

TEST_F(FiltersTest, OtherTokensPassTheSubstituterUnchanged) {
    ScriptedSource source(generator, store);
    // The type decides, not the text: "&amp;" as a Word is already plain text and must not be
    // decoded again. The reference without a text has nothing to decode and passes too.
    source.Text(u"<B>", tokentype::MarkupStartTag).Text(u"&amp;").Bare(tokentype::MarkupReference);
    HTMLRefSubstituter substituter(&source, &tags, &generator, &store, nullptr);
    std::vector<Token> tokens = testing::DrainTokens(substituter);
    // Equal tokens, not just equal descriptions, show that nothing was replaced by a new token.
    EXPECT_EQ(tokens, source.Tokens());
}

// --- No-translate regions ------------------------------------------------------------

class NoTranslateTest : public FiltersTest {
protected:
    // The page through the tokenizer and as many of the bracketer, the
    // folder and the expander as asked for.
    std::vector<Lexeme> Run(const std::u16string& page, int stages) {
        // The stage number picks the producer to drain: 0 is the tokenizer, 1 adds the bracketing
        // markers, 2 folds the regions and 3 expands them again. It must lie between 0 and 3. Each
        // stage pulls from the one before it, so the stages after the chosen one are built but not
        // run.
        auto source = Source({page});
        SGMLTokenizer tokenizer(source.get(), &tags, &generator, &store);
        HTMLNoTranslateFilter bracketer(&tokenizer, &tags, &generator, &store);
        NoTranslateFilter folder(&bracketer, &generator, &noTranslate);
        NoTranslateExpander expander(&folder, &generator, &noTranslate);
        Producer* last[] = {&tokenizer, &bracketer, &folder, &expander};
        tokens = testing::DrainTokens(*last[stages]);
        return Describe(tokens);
    }

    // Shared by the folder and the expander, and kept outside Run so that a test can still look
    // into a folded token afterwards.
    CompoundTokenDatabase noTranslate;
    // The tokens of the latest Run. The next Run overwrites them, so their components must be
    // examined before that.
    std::vector<Token> tokens;
};

const Lexeme kBreak{"TokenBreak", u""};
const Lexeme kStop{"StopTranslating", u""};
const Lexeme kStart{"StartTranslating", u""};

TEST_F(NoTranslateTest, CodeElementIsFoldedAndExpandedBackUnchanged) {
    const std::u16string page = u"a<CODE>x<b>y</b></CODE>z";
    // The seven lexemes of the region, used for every stage. The break after the start tag belongs
    // to it; the one after the end tag does not.
    const std::vector<Lexeme> element{{"Tag", u"<CODE>"}, kBreak, {"Word", u"x"}, {"Tag", u"<b>"},
                                      {"Word", u"y"}, {"EndTag", u"</b>"}, {"EndTag", u"</CODE>"}};
    std::vector<Lexeme> plain = Run(page, 0);
    ASSERT_EQ(plain, testing::Join({{{"Word", u"a"}}, element, {kBreak, {"Word", u"z"}}}));

    // The stop marker goes before the start tag. The start marker comes right after the end tag,
    // ahead of the break that follows it.
    EXPECT_EQ(Run(page, 1), testing::Join({{{"Word", u"a"}, kStop}, element, {kStart, kBreak, {"Word", u"z"}}}));

    // The whole region shrinks to one token without text; the word and the break around it are
    // untouched.
    ASSERT_EQ(Run(page, 2), (std::vector<Lexeme>{{"Word", u"a"}, {"NoTranslate", u""}, kBreak, {"Word", u"z"}}));
    EXPECT_EQ(Parts(noTranslate, tokens[1]), element);

    // Expansion must give back the tokenizer's list exactly, with neither marker left in it.
    EXPECT_EQ(Run(page, 3), plain);
}

TEST_F(NoTranslateTest, RegionsOpenOnlyAtStartTagsAndCloseAtWhatCodeCannotHold) {
    // An end tag with no open region adds no markers, so both stages give the same list.
    std::vector<Lexeme> plain = Run(u"</CODE>x", 0);
    EXPECT_EQ(Run(u"</CODE>x", 1), plain);

    // The <P> that forces the region shut still lies inside it: the start marker follows the tag
    // and precedes its break.
    EXPECT_EQ(Run(u"<CODE>a<P>b", 1),
              (std::vector<Lexeme>{kStop, {"Tag", u"<CODE>"}, kBreak, {"Word", u"a"}, {"Tag", u"<P>"}, kStart, kBreak,
                                   {"Word", u"b"}}));
    // Nested elements are not counted: the first end tag closes.
    EXPECT_EQ(Run(u"<CODE><CODE></CODE>x", 1),
              (std::vector<Lexeme>{kStop, {"Tag", u"<CODE>"}, kBreak, {"Tag", u"<CODE>"}, kBreak,
                                   {"EndTag", u"</CODE>"}, kStart, kBreak, {"Word", u"x"}}));
}

// A short run kept from translation on one line stays inside its sentence;
// a long one, one over lines, or one with a block inside is a sentence of its own.
TEST_F(NoTranslateTest, OnlyAShortRunOnOneLineStaysInItsSentence) {
    // Each page holds at least one region, and the flag says whether its sentence runs on around
    // it. "make install" has 12 characters and stays; the command with the variables has 78 and
    // breaks although it is on one line. The <VAR> inside <CODE> shows that an inline tag within
    // the run does no harm, while <BR> and <P> do. In the last page the <P> itself closes the
    // region and is therefore part of it.
    const struct {
        std::u16string page;
        bool inline_;
    } cases[] = {
        {u"Run <CODE>make install</CODE> now.", true},
        {u"Press <KBD>Ctrl+C</KBD> to stop.", true},
        {u"Replace <VAR>file</VAR> with <TT>a.txt</TT> and <SAMP>ok</SAMP>.", true},
        {u"Use <CODE>--prefix=<VAR>dir</VAR></CODE> here.", true},
        {u"Run <CODE>make CC=gcc CFLAGS=\"-O2 -g -Wall\" PREFIX=/usr/local DESTDIR=/tmp/stage install</CODE> now.",
         false},
        {u"Run <CODE>make\ninstall</CODE> now.", false},
        {u"Run <CODE>make<BR>install</CODE> now.", false},
        {u"Run <CODE>make<P>install now.", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Narrow(c.page));
        auto source = Source({c.page});
        SGMLTokenizer tokenizer(source.get(), &tags, &generator, &store);
        HTMLNoTranslateFilter bracketer(&tokenizer, &tags, &generator, &store);
        NoTranslateFilter folder(&bracketer, &generator, &noTranslate);
        HTMLSentenceEnder ender(&folder, &tags, &generator);
        // Lets the ender look into the folded tokens. Without this call a NoTranslate token gets a
        // sentence end on both sides, as the NoTranslateRegion case further down expects.
        ender.SetNoTranslateDatabase(&noTranslate, &store);
        const std::vector<Token> out = testing::DrainTokens(ender);
        // Set when a sentence end touches any region on either side. The page with three regions
        // passes only if none of them is cut off.
        bool broken = false;
        for (std::size_t k = 0; k < out.size(); ++k) {
            if (TokenTypeOf(out[k]) != tokentype::NoTranslate) continue;
            // The index tests let a region stand first or last in the output, where it has only
            // one neighbour.
            broken = broken || (k > 0 && TokenTypeOf(out[k - 1]) == tokentype::EndOfSentence) ||
                     (k + 1 < out.size() && TokenTypeOf(out[k + 1]) == tokentype::EndOfSentence);
        }
        EXPECT_EQ(!broken, c.inline_);
    }
}

struct FoldCase {
    const char* name;
    std::vector<std::uint32_t> types;  // Words are numbered by position
    std::vector<Lexeme> out;
};

void PrintTo(const FoldCase& c, std::ostream* out) { *out << c.name; }

class FoldCases : public FiltersTest, public ::testing::WithParamInterface<FoldCase> {};

// Feeds bare markers and numbered Words to the folder alone, so the regions don't depend on tags.
TEST_P(FoldCases, Folded) {
    ScriptedSource source(generator, store);
    for (std::size_t k = 0; k < GetParam().types.size(); ++k) {
        std::uint32_t type = GetParam().types[k];
        if (type == tokentype::Word) {
            // The text is the position as one digit, so position 4 gives "4". This holds for the
            // first ten positions; a longer list would run into other characters.
            source.Text(std::u16string(1, static_cast<char16_t>(u'0' + k)));
        } else {
            source.Bare(type);
        }
    }
    CompoundTokenDatabase noTranslate;
    NoTranslateFilter folder(&source, &generator, &noTranslate);
    std::vector<Lexeme> out;
    for (Token token : testing::DrainTokens(folder)) {
        if (TokenTypeOf(token) == tokentype::NoTranslate) {
            std::vector<Lexeme> parts = Parts(noTranslate, token);
            std::u16string joined;
            // Components without a text add nothing here, so the joined text names just the Words
            // that were folded.
            for (const Lexeme& part : parts) joined += part.text;
            out.push_back({"NoTranslate", joined});
        } else {
            out.push_back({testing::MarkupTypeName(token), std::u16string(store.TextOf(token))});
        }
    }
    EXPECT_EQ(out, GetParam().out);
}

constexpr std::uint32_t W = tokentype::Word;
constexpr std::uint32_t Stop = tokentype::StopTranslating;
constexpr std::uint32_t Start = tokentype::StartTranslating;

// In the nested case, the inner start marker at position 5 does not end the region; it runs to the
// one at 7, giving "246". The end of input closes a region left open. An empty region yields no
// token at all. A start marker without a partner uses up the next stop marker, so Word 2 stays
// outside any region. No marker survives in any of the results.
INSTANTIATE_TEST_SUITE_P(
    Regions, FoldCases,
    ::testing::Values(
        FoldCase{"NestedRegionsFoldOnce", {W, Stop, W, Stop, W, Start, W, Start, W},
                 {{"Word", u"0"}, {"NoTranslate", u"246"}, {"Word", u"8"}}},
        FoldCase{"EndClosesAnOpenRegion", {Stop, W, W}, {{"NoTranslate", u"12"}}},
        FoldCase{"EmptyRegionLeavesNothing", {W, Stop, Start, W}, {{"Word", u"0"}, {"Word", u"3"}}},
        FoldCase{"StrayStartLeavesTheNextRegionUnfolded", {Start, Stop, W, Start, W},
                 {{"Word", u"2"}, {"Word", u"4"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Characters written as references ----------------------------------------------------

TEST_F(FiltersTest, CharacterSetFilterWritesNamedReferences) {
    // Each row gives a token's type, its text and what the store must hold afterwards. "&nbsp;"
    // typed as a tag is already markup, and escaping its ampersand would change its meaning. In
    // Words, the markup characters and those with a named reference are rewritten, while the two
    // ideographs stay as they are.
    struct {
        std::uint32_t type;
        std::u16string text;
        std::u16string written;
    } cases[] = {
        {tokentype::MarkupStartTag, u"<B>", u"<B>"},
        {tokentype::MarkupStartTag, u"&nbsp;", u"&nbsp;"},
        {tokentype::Word, u"<", u"&lt;"},
        {tokentype::Word, u"a&b \"q\" \u00E9\u00A0", u"a&amp;b &quot;q&quot; &eacute;&nbsp;"},
        {tokentype::Word, u"\u65E5\u672C", u"\u65E5\u672C"},
        {tokentype::Space, u" ", u" "},
    };
    ScriptedSource source(generator, store);
    for (const auto& c : cases) {
        source.Text(c.text, c.type);
    }
    // A Word without a text comes last, to check that the filter does not give it one.
    source.Bare(tokentype::Word);
    HTMLCharSetFilter filter(&source, &tags, &generator, &store);
    std::vector<Token> tokens = testing::DrainTokens(filter);
    ASSERT_EQ(tokens, source.Tokens());  // the same tokens, texts replaced in place
    // Runs over the table only; the extra Word at the end is checked separately below.
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        EXPECT_EQ(store.TextOf(tokens[k]), cases[k].written) << k;
    }
    // A false result tells a missing text from an empty one, which TextOf alone would not show.
    const char16_t* text = nullptr;
    EXPECT_FALSE(store.GetText(tokens.back(), &text));
}

// --- Sentence ends at block tags ----------------------------------------------------------

struct EnderCase {
    const char* name;
    // An empty text stands for a token that has none in the store, such as a sentence end or a
    // folded region.
    std::vector<std::pair<std::uint32_t, std::u16string>> in;
    std::vector<std::string> out;  // type names
};

void PrintTo(const EnderCase& c, std::ostream* out) { *out << c.name; }

class EnderCases : public FiltersTest, public ::testing::WithParamInterface<EnderCase> {};

// Runs the ender on scripted tokens and without a no-translate database. Only type names are
// compared, since the question is where sentence ends are inserted.
TEST_P(EnderCases, SentenceEnds) {
    ScriptedSource source(generator, store);
    for (const auto& [type, text] : GetParam().in) {
        if (text.empty()) {
            source.Bare(type);
        } else {
            source.Text(text, type);
        }
    }
    HTMLSentenceEnder ender(&source, &tags, &generator);
    std::vector<std::string> out;
    for (Token token : testing::DrainTokens(ender)) {
        out.push_back(testing::MarkupTypeName(token));
    }
    EXPECT_EQ(out, GetParam().out);
}

constexpr std::uint32_t Tag = tokentype::MarkupStartTag;
constexpr std::uint32_t End = tokentype::MarkupEndTag;

// A breaking tag has a sentence end on both sides, but neighbours share one: two such tags in a
// row give three ends, not four. An end already in the input counts as well, so <HR> gets none
// before it, while a tag at the very start does. Lower case and attributes, as in "<p class=x>",
// make no difference. The last case holds what must not break: inline and unknown tags, a <P>
// inside a comment, and a Word whose text merely looks like a tag.
INSTANTIATE_TEST_SUITE_P(
    Html, EnderCases,
    ::testing::Values(
        EnderCase{"LineBreakBetweenWords", {{W, u"a"}, {Tag, u"<BR>"}, {W, u"b"}},
                  {"Word", "EndOfSentence", "Tag", "EndOfSentence", "Word"}},
        EnderCase{"TwoBreakingTagsInARow", {{W, u"a"}, {End, u"</P>"}, {Tag, u"<p class=x>"}, {W, u"b"}},
                  {"Word", "EndOfSentence", "EndTag", "EndOfSentence", "Tag", "EndOfSentence", "Word"}},
        EnderCase{"BreakingTagFirst", {{Tag, u"<P>"}}, {"EndOfSentence", "Tag", "EndOfSentence"}},
        EnderCase{"SentenceAlreadyEnded", {{W, u"a"}, {tokentype::EndOfSentence, u""}, {Tag, u"<HR>"}},
                  {"Word", "EndOfSentence", "Tag", "EndOfSentence"}},
        EnderCase{"NoTranslateRegion", {{W, u"a"}, {tokentype::NoTranslate, u""}, {W, u"b"}},
                  {"Word", "EndOfSentence", "NoTranslate", "EndOfSentence", "Word"}},
        EnderCase{"InlineUnknownAndCommentsDoNotBreak",
                  {{W, u"a"}, {Tag, u"<B>"}, {Tag, u"<SPAN>"}, {Tag, u"<BLINK>"}, {Tag, u"<!-- <P> -->"},
                   {End, u"</A>"}, {W, u"<P>"}},
                  {"Word", "Tag", "Tag", "Tag", "Tag", "EndTag", "Word"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mv
