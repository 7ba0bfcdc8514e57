/*
 * Runs whole pages through the tokenizer and the tag translator and compares the text written
 * back, to pin down where a charset declaration is rewritten and where a new one is inserted. The
 * translator pulls tokens from the tokenizer, which pulls from the page source, and all of them
 * share one token generator and one text store. The scheme loaded into the tag table also has a
 * say: with the Japanese one, an attribute disappears in the same pass.
 */
#include "webproxy/page/html_tag_translator.h"

#include <gtest/gtest.h>

#include "engine/pipeline/markup/sgml_tokenizer.h"
#include "engine/pipeline/markup/tests/markup_test_support.h"

namespace mv::page {
namespace {

using mv::testing::HtmlChain;

// The charset here is the name the tests pass to SetOutputCharsetName, so the two must change
// together.
const std::u16string kInserted = u"<META http-equiv=\"Content-Type\" content=\"text/html; charset=unicode\">";

class HTMLTagTranslatorTest : public ::testing::Test, protected HtmlChain {
protected:
    // The page through the tokenizer and the tag step, written back.
    std::u16string Translate(const std::u16string& page, bool rewrite = true) {
        // Tokenizer and translator are built anew for each page, so a declaration seen or inserted
        // in one case cannot affect the next. The tag table, generator and store belong to the
        // fixture and are shared by the calls within one test.
        auto source = Source({page});
        SGMLTokenizer tokenizer(source.get(), &tags, &generator, &store);
        HTMLTagTranslator translator(&tokenizer, &tags, &generator, &store);
        translator.SetRewriteMetaCharset(rewrite);
        translator.SetOutputCharsetName(u"unicode");
        std::u16string out;
        for (Token token : mv::testing::DrainTokens(translator)) out += store.TextOf(token);
        return out;
    }
};

TEST_F(HTMLTagTranslatorTest, RewritesOrInsertsTheDeclaration) {
    // A rewritten tag is not a copy: CONTENT comes before HTTP-EQUIV, and an old charset is
    // replaced while the rest of the CONTENT value turns upper case. A value without a charset
    // keeps its case and gets "; charset=unicode" appended. A META without CONTENT does not count
    // as a declaration, so a new tag still follows it. In "only in the body" the insertion is
    // already made at the head's end when the body's META arrives, so both appear.
    const struct {
        const char* name;
        std::u16string page;
        std::u16string translated;
    } cases[] = {
        {"declaration in the head",
         u"<HTML><HEAD><META http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\"></HEAD>",
         u"<HTML><HEAD><META CONTENT=\"TEXT/HTML; CHARSET=unicode\" HTTP-EQUIV=\"Content-Type\"></HEAD>"},
        {"none: before the head's end", u"<html><head><title>T</title></head><body>x</body>",
         u"<html><head><title>T</title>" + kInserted + u"</head><body>x</body>"},
        {"none: before a script", u"<head><script>s</script></head>",
         u"<head>" + kInserted + u"<script>s</script></head>"},
        {"none: before a tag that cannot stand in a head", u"<head><title>T</title><p>x</head>",
         u"<head><title>T</title>" + kInserted + u"<p>x</head>"},
        {"none: before the body", u"<body>x", kInserted + u"<body>x"},
        {"only in the body", u"<head></head><body><meta http-equiv=content-type content=\"text/html;charset=x\">",
         u"<head>" + kInserted + u"</head><body><META CONTENT=\"TEXT/HTML;CHARSET=unicode\" HTTP-EQUIV=content-type>"},
        {"no insertion point", u"<title>T</title>text", u"<title>T</title>text"},
        {"no insertion point, own declaration",
         u"<meta http-equiv=\"content-type\" content=\"text/html; charset=x\">text",
         u"<META CONTENT=\"TEXT/HTML; CHARSET=unicode\" HTTP-EQUIV=\"content-type\">text"},
        {"media type alone", u"<meta http-equiv=\"Content-Type\" content=\"text/html\"><body>",
         u"<META CONTENT=text/html; charset=unicode HTTP-EQUIV=\"Content-Type\"><body>"},
        {"blanks around the equals sign",
         u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset = iso-8859-1\"><body>",
         u"<META CONTENT=\"TEXT/HTML; CHARSET = unicode\" HTTP-EQUIV=\"Content-Type\"><body>"},
        {"no CONTENT", u"<meta http-equiv=\"Content-Type\"><body>",
         u"<meta http-equiv=\"Content-Type\">" + kInserted + u"<body>"},
        {"other META", u"<meta name=\"keywords\" content=\"a\"></head>",
         u"<meta name=\"keywords\" content=\"a\">" + kInserted + u"</head>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mv::testing::Narrow(Translate(c.page)), mv::testing::Narrow(c.translated)) << c.name;
    }
}

TEST_F(HTMLTagTranslatorTest, WithoutTheRewriteFlagTagsPassUnchanged) {
    // With the flag on, this META would be rewritten; with it off even case and quotes must
    // survive.
    const std::u16string page = u"<head><meta http-equiv=\"Content-Type\" content=\"text/html\"></head>";
    EXPECT_EQ(Translate(page, false), page);
}

TEST_F(HTMLTagTranslatorTest, TheJapaneseSchemeDropsFontFaces) {
    // A separate table keeps the fixture's own scheme untouched, which the last check of this test
    // relies on.
    SGMLMarkupTags japanese;
    MarkupSchemeReader reader;
    LoadMarkupScheme(reader, japanese, "builtin://HTMLMarkupJ", &store, &errors);
    auto source = Source({u"<body><FONT FACE=\"Arial\" COLOR=red>x</FONT>"});
    SGMLTokenizer tokenizer(source.get(), &japanese, &generator, &store);
    HTMLTagTranslator translator(&tokenizer, &japanese, &generator, &store);
    translator.SetRewriteMetaCharset(true);
    translator.SetOutputCharsetName(u"unicode");
    std::u16string out;
    for (Token token : mv::testing::DrainTokens(translator)) out += store.TextOf(token);
    // Only the FACE attribute is cut out. The blank before it and the blank after it both stay,
    // hence two blanks before COLOR.
    EXPECT_EQ(mv::testing::Narrow(out), mv::testing::Narrow(kInserted + u"<body><FONT  COLOR=red>x</FONT>"));
    // The same attribute survives under the fixture's scheme, so the loss above comes from the
    // scheme and not from the translator itself.
    EXPECT_EQ(Translate(u"<FONT FACE=\"Arial\">", false), u"<FONT FACE=\"Arial\">");
}

}  // namespace
}  // namespace mv::page
