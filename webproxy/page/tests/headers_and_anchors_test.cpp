/*
 * Runs whole pages through the chain that adds translations to titles, headings and links, and
 * checks the text that comes out. Run builds the pipeline from body bytes through decoder and
 * producer to the chain, pulls tokens until the end of the file and joins their texts. A fake
 * translator brackets each text, records what it was asked and can be told to fail for one text.
 * The expectations therefore show which pieces were translated and where the results went.
 */
#include "webproxy/page/html_inserter_chain.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/pipeline/markup/markup_error_sink.h"
#include "engine/pipeline/markup/markup_scheme_loader.h"
#include "engine/pipeline/markup/markup_scheme_reader.h"
#include "engine/pipeline/markup/sgml_markup_tags.h"
#include "platform/win32/codepage.h"
#include "webproxy/page/page_text_decoder.h"
#include "webproxy/page/url_fetcher_producer.h"

namespace mv::page {
namespace {

class StringBody : public PageBodySource {
public:
    explicit StringBody(std::string bytes) : bytes_(std::move(bytes)) {}
    std::int64_t Remaining() override { return static_cast<std::int64_t>(bytes_.size() - at_); }
    // Copies no more than what is left and returns 0 at the end. The position cannot pass the end,
    // so copy does not throw.
    std::size_t Read(char* buffer, std::size_t maximum) override {
        const std::size_t count = bytes_.copy(buffer, maximum, at_);
        at_ += count;
        return count;
    }

private:
    std::string bytes_;
    std::size_t at_ = 0;
};

// "[J:" + text + "]"; fails for texts listed.
class BracketTranslator : public InlineTranslator {
public:
    std::u16string Translate(const std::u16string& text) override {
        // Recorded before the failure check, so a text that fails is listed as well.
        asked.push_back(text);
        if (text == failFor) throw E_FAIL;
        return u"[J:" + text + u"]";
    }
    std::vector<std::u16string> asked;
    // U+FFFF is not a character and appears in none of the pages here, so by default nothing
    // fails.
    std::u16string failFor = u"\uFFFF";
};

std::string Utf8(std::u16string_view text) { return mv::ToNarrow(text, CP_UTF8); }

class HeadersAndAnchorsTest : public ::testing::Test {
protected:
    // The page through the decoder, its source and the headers-and-anchors
    // chain, written back as the consumer would.
    std::string Run(const std::string& page, const char* scheme = "builtin://HTMLMarkup") {
        StringBody body(page);
        PageTextDecoder decoder(&body, nullptr);
        // The code page is fixed before the producer and chain start pulling, so the page is read
        // as UTF-8 whatever it declares.
        decoder.SetCodePage(65001);
        decoder.MarkCodePageKnown();
        TokenIdGenerator generator;
        TokenTextStore store;
        UNICODESimpleURLFetcherProducer producer(&generator, &decoder, &store,
                                                 UNICODESimpleURLFetcherProducer::kNoContentLength);
        SGMLMarkupTags tags;
        MarkupSchemeReader reader;
        LoadMarkupScheme(reader, tags, scheme, &store, nullptr);
        // Declared last and so destroyed first, while the producer, tags, store and generator it
        // was given pointers to still exist.
        HTMLHandAChain chain(&producer, &tags, &generator, &store, &translator);
        chain.TagTranslator().SetRewriteMetaCharset(true);
        chain.TagTranslator().SetOutputCharsetName(u"unicode");
        chain.StartOfBodyFilter().SetBaseURL(u"http://h.test/d/");
        std::u16string out;
        // The bound turns a chain that never reaches the end of the file into a failed comparison
        // instead of a hang.
        for (int k = 0; k < 1000000; ++k) {
            const Token token = chain.NextToken();
            if (TokenTypeOf(token) == tokentype::EndOfFile) break;
            out += store.TextOf(token);
        }
        return Utf8(out);
    }

    // Belongs to the fixture, which is built anew for each test, so asked and failFor do not carry
    // over.
    BracketTranslator translator;
};

constexpr const char* kPage =
    "<HTML><HEAD><TITLE>Home</TITLE></HEAD><BODY><H1>Welcome</H1><H2>See <A HREF=x>this</A></H2>";
constexpr const char* kFont = "<FONT COLOR=\"#803030\">";

// A title gets its translation as plain text, while headings get it inside a FONT element. The
// link within the second heading is not translated on its own: the translator is asked for "See
// this" as one text.
TEST_F(HeadersAndAnchorsTest, TranslatesTitlesHeadingsAndLinksInPlace) {
    const std::string out = Run(kPage);
    EXPECT_NE(out.find("<TITLE>Home [J:Home]</TITLE>"), std::string::npos) << out;
    EXPECT_NE(out.find(std::string("<H1>Welcome") + kFont + " [J:Welcome]</FONT></H1>"), std::string::npos) << out;
    EXPECT_NE(out.find(std::string("<H2>See <A HREF=x>this</A>") + kFont + " [J:See this]</FONT></H2>"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("<META http-equiv=\"Content-Type\" content=\"text/html; charset=unicode\">"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("<BASE href=\"http://h.test/d/\">"), std::string::npos) << out;
    // The page ends with the translation of the empty text.
    const std::string tail = std::string(kFont) + " [J:]</FONT>";
    // Stops here if the output is too short, since the subtraction below would wrap around.
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail) << out;
    EXPECT_EQ(translator.asked, (std::vector<std::u16string>{u"Home", u"Welcome", u"See this", u""}));
}

TEST_F(HeadersAndAnchorsTest, AFailingTranslationLeavesOneElementUntranslated) {
    // The heading must come out exactly as it went in, without an empty FONT element, and the
    // elements before and after it must still be translated.
    translator.failFor = u"Welcome";
    const std::string out = Run(kPage);
    EXPECT_NE(out.find("<H1>Welcome</H1>"), std::string::npos) << out;
    EXPECT_NE(out.find("<TITLE>Home [J:Home]</TITLE>"), std::string::npos) << out;
    EXPECT_NE(out.find(" [J:See this]</FONT></H2>"), std::string::npos) << out;
}

TEST_F(HeadersAndAnchorsTest, ElementsCloseAtTagsTheyCannotHoldAndAtTheEnd) {
    // The paragraph tag closes the open link, so the translation lands before it; "two" stands in
    // no translated element and stays alone. The term is closed by the end of the page.
    const std::string out = Run("<body><a href=y>one<p>two<dt>term");
    EXPECT_NE(out.find(std::string("<a href=y>one") + kFont + " [J:one]</FONT><p>two"), std::string::npos) << out;
    EXPECT_NE(out.find(std::string("<dt>term") + kFont + " [J:term]</FONT>"), std::string::npos) << out;
}

TEST_F(HeadersAndAnchorsTest, OnlyTheJapaneseSchemeDropsDontCopyTags) {
    EXPECT_NE(Run("<body><p>a <B>bold</B> word").find("a <B>bold</B> word"), std::string::npos);
    // The scheme drops the B tags but keeps the word between them.
    const std::string out = Run("<body><p>a <B>bold</B> word", "builtin://HTMLMarkupJ");
    EXPECT_NE(out.find("a bold word"), std::string::npos) << out;
}

}  // namespace
}  // namespace mv::page
