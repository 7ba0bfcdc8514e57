// The element state record, the tag translator and the start-of-body
// filter, each over the built-in HTML scheme.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/pipeline/markup/html_start_of_body_filter.h"
#include "engine/pipeline/markup/html_state_record.h"
#include "engine/pipeline/markup/html_tag_translator.h"
#include "engine/pipeline/markup/sgml_tokenizer.h"
#include "engine/pipeline/markup/tests/markup_test_support.h"
#include "engine/pipeline/markup/url_parts.h"

namespace mv {
namespace {

using namespace tokentype;

// Checks how markup state is tracked and rewritten as tokens pass. The fixture makes tokens in a
// shared store, hands them to one HTMLStateRecord in document order, and keeps them as handles for
// asking what surrounds a word, what is attached to it and which end tag closed an element. Later
// tests pull tokens through a chain instead: a source feeds a recorder, tag translator or
// start-of-body filter, and the output text or record size is compared. The last tests call the
// URL and attribute helpers directly.
class StateRecordTest : public ::testing::Test, public testing::HtmlChain {
protected:
    Token Tag(std::u16string_view text) {
        return Make(text.starts_with(u"</") ? MarkupEndTag : MarkupStartTag, text);
    }
    Token Record(Token token) {
        record.Record(token);
        return token;
    }
    std::vector<std::u16string> Texts(const std::vector<Token>& tokens) {
        std::vector<std::u16string> texts;
        for (Token token : tokens) texts.emplace_back(store.TextOf(token));
        return texts;
    }
    // The chain runs from the outermost open element inward, so a word inside P inside DIV gives
    // DIV, then P. A token the record cannot place fails the expectation, but the test goes on
    // with whatever the chain holds.
    std::vector<std::u16string> Chain(Token token) {
        std::vector<Token> chain;
        EXPECT_TRUE(record.OpenChain(token, chain));
        return Texts(chain);
    }
    std::vector<std::u16string> Attached(Token token) {
        std::vector<Token> markup;
        record.AttachedMarkup(token, markup);
        return Texts(markup);
    }

    HTMLStateRecord record{&tags, &store, &generator};
};

TEST_F(StateRecordTest, EndTagClosesItsElement) {
    const Token div = Record(Tag(u"<div>"));
    const Token p = Record(Tag(u"<p>"));
    const Token hello = Record(Make(Word, u"Hello"));
    const Token end = Record(Tag(u"</p>"));
    const Token after = Record(Make(Word, u"x"));
    EXPECT_EQ((std::vector<std::u16string>{u"<div>", u"<p>"}), Chain(hello));
    EXPECT_EQ(std::vector<std::u16string>{u"<div>"}, Chain(after));
    Token closing = 0;
    ASSERT_TRUE(record.EndTagOf(p, &closing));
    EXPECT_EQ(end, closing);
    EXPECT_FALSE(record.EndTagOf(div, &closing));
    // An end tag nothing opened changes nothing.
    Record(Tag(u"</b>"));
    EXPECT_EQ(std::vector<std::u16string>{u"<div>"}, Chain(Record(Make(Word, u"y"))));
}

// The B element closes before any word appears in it, so it cannot surround one. Both its tags go
// to the next word instead, and the space recorded in between does not take them.
TEST_F(StateRecordTest, ElementWithoutTextIsAttachedToTheNextWord) {
    Record(Make(Word, u"a"));
    Record(Tag(u"<b>"));
    Record(Tag(u"</b>"));
    Record(Make(Space, u" "));
    const Token word = Record(Make(Word, u"c"));
    EXPECT_EQ((std::vector<std::u16string>{u"<b>", u"</b>"}), Attached(word));
    EXPECT_TRUE(Chain(word).empty());
}

TEST_F(StateRecordTest, EmptyElementStaysOpenUntilPruned) {
    Record(Tag(u"<b>"));
    Record(Tag(u"<br>"));
    const Token word = Record(Make(Word, u"w"));
    EXPECT_EQ((std::vector<std::u16string>{u"<b>", u"<br>"}), Chain(word));
    // BR has no end tag of its own, so it is still in the chain when w arrives. Closing B also
    // removes the BR nested inside it, which leaves v with no open element.
    Record(Tag(u"</b>"));
    EXPECT_TRUE(Chain(Record(Make(Word, u"v"))).empty());
}

// Past the deepest nesting kept, elements are text where they stand: their
// end tags close nothing kept, and the elements around them close as usual.
TEST_F(StateRecordTest, NestingPastTheLimitIsKeptAsText) {
    const std::uint32_t kept = HTMLStateRecord::kMaxOpenElements;
    std::vector<Token> starts;
    // If the limit were 3, this would record 53 start tags: indexes 0 to 2 stay open elements and
    // 3 to 52 are text.
    for (std::uint32_t i = 0; i < kept + 50; ++i) starts.push_back(Record(Tag(u"<div>")));
    const Token deep = Record(Make(Word, u"deep"));
    EXPECT_EQ(kept, Chain(deep).size());
    // These 50 end tags pair off with the 50 surplus starts. Were they matched to kept elements,
    // the chain at the next word would be shorter than the limit.
    for (std::uint32_t i = 0; i < 50; ++i) Record(Tag(u"</div>"));
    for (std::uint32_t i = kept; i < kept + 50; ++i) EXPECT_FALSE(record.EndTagOf(starts[i], nullptr));
    const Token inner = Record(Make(Word, u"inner"));
    EXPECT_EQ(kept, Chain(inner).size());
    const Token end = Record(Tag(u"</div>"));
    Token closing = 0;
    ASSERT_TRUE(record.EndTagOf(starts[kept - 1], &closing));
    EXPECT_EQ(end, closing);
    // The count starts at 1 because one kept element is already closed, leaving kept - 1 to close.
    for (std::uint32_t i = 1; i < kept; ++i) Record(Tag(u"</div>"));
    EXPECT_TRUE(Chain(Record(Make(Word, u"out"))).empty());
}

TEST_F(StateRecordTest, SnapshotsRoundTrip) {
    Record(Tag(u"<p>"));
    Record(Make(Space, u"  "));
    Record(Tag(u" <b>"));
    Record(Make(Word, u"word"));
    EXPECT_EQ((std::vector<std::u16string>{u"<p>", u"<b>", u""}), record.SnapshotTexts());

    HTMLStateRecord primed(&tags, &store, &generator);
    primed.LoadSnapshot({u"<div>", u"<p>", u""});
    EXPECT_EQ(3u, primed.Size());  // two start tags and an EndOfSentence
    EXPECT_EQ((std::vector<std::u16string>{u"<div>", u"<p>", u""}), primed.SnapshotTexts());
    primed.Record(Tag(u"</p>"));
    primed.Record(Tag(u"</div>"));
    EXPECT_TRUE(primed.SnapshotTexts().empty());
}

TEST(StateRecorderTest, DontCopyMarkupIsNeverRecorded) {
    testing::HtmlChain chain;
    SGMLMarkupTags japanese;
    MarkupSchemeReader reader;
    LoadMarkupScheme(reader, japanese, "builtin://HTMLMarkupJ", &chain.store, &chain.errors);
    for (SGMLMarkupTags* tags : {&chain.tags, &japanese}) {
        // Each table gets its own record and source, so the sizes do not add up. B, x and the end
        // of input make 3 under the plain scheme; HTMLMarkupJ marks B as DontCopy, so 2 remain.
        HTMLStateRecord record(tags, &chain.store, &chain.generator);
        testing::ScriptedSource again(chain.generator, chain.store);
        again.Text(u"<B>", MarkupStartTag).Text(u"x");
        HTMLStateRecorder recorder(&again, tags, &chain.generator, &chain.store, &record);
        testing::DrainTokens(recorder);
        EXPECT_EQ(tags == &japanese ? 2u : 3u, record.Size());  // the EOF is recorded too
    }
}

// Marks every translated value.
class MarkingTagTranslator : public HTMLTagTranslator {
public:
    using HTMLTagTranslator::HTMLTagTranslator;
    std::u16string result = u"<<%s>>";

protected:
    // Only the first %s is replaced, and a pattern without one is returned as it stands, which is
    // how the quoting cases supply a fixed translation. Working on a copy keeps the pattern for
    // the next value.
    std::u16string TranslateAttributeValue(const std::u16string& value) override {
        std::u16string out = result;
        const std::size_t at = out.find(u"%s");
        if (at != std::u16string::npos) out.replace(at, 2, value);
        return out;
    }
};

TEST(TagTranslatorTest, TranslatesListedValuesAndDropsDontCopyAttributes) {
    struct Case {
        const char* scheme;
        std::u16string tag;
        std::u16string expected;
        std::u16string result = u"[%s]";
    };
    // Spaces around the equals sign, or an unquoted value directly before the closing bracket,
    // mean no translation, while a space after the unquoted value allows it. Dropping FACE leaves
    // the spaces on both sides of it. In the quoting cases only the quotation mark that delimits
    // the value is turned into a reference, and an unquoted value gains double quotes.
    const Case cases[] = {
        {"HTMLMarkup", u"<IMG alt=\"a cat\" src=x>", u"<IMG alt=\"[a cat]\" src=x>"},
        {"HTMLMarkup", u"<P title='t'>", u"<P title='[t]'>"},  // TITLE counts in every tag
        {"HTMLMarkup", u"<IMG alt = \"a\">", u"<IMG alt = \"a\">"},
        {"HTMLMarkup", u"<IMG alt=cat>", u"<IMG alt=cat>"},
        {"HTMLMarkup", u"<IMG alt=cat >", u"<IMG alt=[cat] >"},
        {"HTMLMarkup", u"<FONT face=\"Arial\" size=2>", u"<FONT face=\"Arial\" size=2>"},
        {"HTMLMarkupJ", u"<FONT face=\"Arial\" size=2>", u"<FONT  size=2>"},
        // No translation can end its attribute.
        {"HTMLMarkup", u"<IMG alt=\"x\">", u"<IMG alt=\"a&quot;b'c\">", u"a\"b'c"},
        {"HTMLMarkup", u"<IMG alt='x'>", u"<IMG alt='a\"b&#39;c'>", u"a\"b'c"},
        {"HTMLMarkup", u"<IMG alt=x >", u"<IMG alt=\"a b>\" >", u"a b>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Narrow(c.tag));
        testing::HtmlChain chain;
        SGMLMarkupTags tags;
        MarkupSchemeReader reader;
        LoadMarkupScheme(reader, tags, std::string("builtin://") + c.scheme, &chain.store, &chain.errors);
        testing::ScriptedSource source(chain.generator, chain.store);
        source.Text(c.tag, MarkupStartTag).Text(u"<BR>", MarkupStartTag);
        MarkingTagTranslator translator(&source, &tags, &chain.generator, &chain.store);
        translator.result = c.result;
        const Token out = translator.NextToken();
        EXPECT_EQ(testing::Narrow(c.expected), testing::Narrow(chain.store.TextOf(out)));
        // Comparing tokens, not texts, shows that an unchanged tag passes through as the same
        // token.
        EXPECT_EQ(c.expected == c.tag, out == source.Tokens()[0]) << "a new token only when changed";
        EXPECT_EQ(source.Tokens()[1], translator.NextToken());
    }
}

class StartOfBodyTest : public ::testing::Test, public testing::HtmlChain {
protected:
    std::u16string Run(const std::u16string& page, std::u16string_view base, std::u16string_view pageURL = u"") {
        auto source = Source({page});
        SGMLTokenizer tokenizer(source.get(), &tags, &generator, &store);
        HTMLStartOfBodyFilter filter(&tokenizer, &tags, &generator, &store);
        // Both addresses are set before the first token is pulled, because the filter writes the
        // BASE tag and rewrites anchors as tokens go by.
        filter.SetBaseURL(base);
        filter.SetPageURL(pageURL);
        std::u16string text;
        for (Token token : testing::DrainTokens(filter)) text += store.TextOf(token);
        return text;
    }
};

TEST_F(StartOfBodyTest, BaseAndAnchors) {
    struct Case {
        std::u16string page;
        std::u16string base;
        std::u16string pageURL;
        std::u16string expected;
    };
    // With a HEAD, the BASE tag goes just before its end tag. Once it is there, #top would resolve
    // against the base and not the page, so the page address is put in front; b.html is left as it
    // is. Characters of the address that could end the attribute become references, and the
    // unquoted #top gains quotes.
    const Case cases[] = {
        // No head at all: the base goes before the first tag a head cannot hold.
        {u"<!DOCTYPE html><P>x</P>", u"https://a", u"", u"<!DOCTYPE html>\n<BASE href=\"http://https://a\">\n<P>x</P>"},
        // In-page anchors get the page's address once a base is written.
        {u"<HEAD></HEAD><A href=\"#top\">x</A><A href=\"b.html\">y</A>", u"a", u"http://p/q.html",
         u"<HEAD>\n<BASE href=\"http://a\">\n</HEAD><A href=\"http://p/q.html#top\">x</A><A href=\"b.html\">y</A>"},
        {u"<HEAD></HEAD><A href=#top>x</A>", u"a", u"http://p/\"><script>",
         u"<HEAD>\n<BASE href=\"http://a\">\n</HEAD><A href=\"http://p/&quot;&gt;&lt;script&gt;#top\">x</A>"},
        // Without a base nothing changes.
        {u"<HEAD></HEAD><A href=\"#top\">x</A>", u"", u"http://p/", u"<HEAD></HEAD><A href=\"#top\">x</A>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Narrow(c.page));
        EXPECT_EQ(testing::Narrow(c.expected), testing::Narrow(Run(c.page, c.base, c.pageURL)));
    }
}

TEST(UrlPartsTest, SplitAndClean) {
    const URLParts full = SplitURL(u"http://host.example:8080/dir/file.html");
    EXPECT_EQ(u"http", full.scheme);
    EXPECT_EQ(u"host.example", full.host);
    EXPECT_EQ(8080, full.port);
    EXPECT_TRUE(full.portGiven);
    EXPECT_EQ(u"/dir/file.html", full.path);
    EXPECT_EQ(u"http://host.example:8080/dir/file.html", full.ToString());

    const URLParts bare = SplitURL(u"file.html");
    EXPECT_TRUE(bare.scheme.empty() && bare.host.empty());
    EXPECT_EQ(u"file.html", bare.path);
    // Port 80 is filled in when the address names none, so the number alone does not show that a
    // port was written.
    EXPECT_EQ(80, bare.port);

    EXPECT_EQ(u"http://real.example/x", CleanURL(u"http://proxy%7Creal.example/x"));
    EXPECT_EQ(u"c", HostAfterLastBar(u"a|b|c"));
    EXPECT_EQ(u"a&amp;b&lt;&gt;&quot;&#39;", EscapeHTMLAttribute(u"a&b<>\"'"));
    EXPECT_EQ(u"a&b<>\"'&x;", UnescapeHTMLAttribute(u"a&amp;b&lt;&gt;&quot;&#39;&x;"));
}

TEST(FindAttributeValueTest, FindsValuesWithoutTheirQuotes) {
    std::size_t start = 0;
    std::size_t length = 0;
    const std::u16string_view tag = u"<BASE target = '_top' HREF=\"x y\" flag>";
    ASSERT_TRUE(FindAttributeValue(tag, u"href", &start, &length));
    EXPECT_EQ(u"x y", tag.substr(start, length));
    ASSERT_TRUE(FindAttributeValue(tag, u"TARGET", &start, &length));
    EXPECT_EQ(u"_top", tag.substr(start, length));
    ASSERT_TRUE(FindAttributeValue(tag, u"flag", &start, &length));
    // An attribute without a value is found with length 0; a missing one returns false, so callers
    // must check the result and not the length.
    EXPECT_EQ(0u, length);
    EXPECT_FALSE(FindAttributeValue(tag, u"src", &start, &length));
    EXPECT_FALSE(FindAttributeValue(u"<BASE>", u"href", &start, &length));
}

}  // namespace
}  // namespace mv
