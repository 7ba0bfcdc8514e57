#include "webproxy/page/proxy_show_both_formatter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/pipeline/markup/markup_scheme_loader.h"
#include "engine/pipeline/markup/markup_scheme_reader.h"
#include "engine/pipeline/token_id_generator.h"
#include "engine/pipeline/token_text_store.h"
#include "engine/pipeline/token_type_ids.h"
#include "interfaces/webserver_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/com/bstr.h"
#include "platform/com/com_object.h"
#include "platform/win32/codepage.h"

namespace mv::page {
namespace {

// Hands out its pieces one per call, then null.
class PieceSource final : public atl::DispatchObject<atl::DispatchImpl<IProxyTranslationSource>> {
public:
    std::vector<std::u16string> pieces;
    std::size_t next = 0;
    int calls = 0;

    // The caller receives a newly allocated BSTR and, by COM convention, frees it. The end is a
    // null string with S_OK, not an error code. An empty piece is still a non-null string of
    // length 0.
    HRESULT GetMoreSrcText(BSTR* out) override {
        ++calls;
        *out = next < pieces.size() ? SysAllocStringLen(pieces[next].data(), static_cast<UINT>(pieces[next].size()))
                                    : nullptr;
        ++next;
        return S_OK;
    }
    HRESULT NoMore() override { return S_OK; }
};

ComPtr<PieceSource> SourceOf(std::vector<std::u16string> pieces) {
    ComPtr<PieceSource> source = MakeComObject<PieceSource>();
    source->pieces = std::move(pieces);
    return source;
}

std::string Utf8(std::u16string_view text) { return ToNarrow(text, CP_UTF8); }

// The page's text and the engine's translated HTML through the formatter,
// written out as the socket consumer would.
// With `recycle`, tokens are released once written, as the real chain does,
// and every token must have been released at the end.
std::string Merge(const std::u16string& page, const std::u16string& translation,
                  const std::u16string& language = u"English", bool recycle = false) {
    TokenIdGenerator generator;
    // Set before the first token is made, so that every serial of the run falls under the same
    // mode.
    generator.SetRecycling(recycle);
    TokenTextStore store;
    // Held in a local for the whole run, because only the raw pointer is passed on.
    ComPtr<PieceSource> translated = SourceOf({translation});
    ProxySourceProducer translatedText;
    translatedText.SetTokenIdGenerator(&generator);
    translatedText.SetTokenTextStore(&store);
    translatedText.SetSource(translated.Get());
    SGMLMarkupTags tags;
    MarkupSchemeReader reader;
    LoadMarkupScheme(reader, tags, "builtin://HTMLMarkup", &store, nullptr);
    SGMLTokenizer tokenizer(&translatedText, &tags, &generator, &store);
    // Tokens the tokenizer takes in never reach the loop below, so it has to release them itself
    // or the counts at the end could not be 0.
    tokenizer.SetDropConsumedTokens(recycle);

    ComPtr<PieceSource> original = SourceOf({page});
    ProxyShowBothFormatter formatter;
    formatter.SetSource(&tokenizer);
    formatter.SetTokenIdGenerator(&generator);
    formatter.SetTokenTextStore(&store);
    formatter.SourceProducer().SetSource(original.Get());
    // The language decides which markup scheme is applied to the page, as the Japanese test shows.
    formatter.SetLanguage(language);
    std::u16string out;
    for (int k = 0; k < 100000; ++k) {
        const Token token = formatter.NextToken();
        if (TokenTypeOf(token) == tokentype::EndOfFile) {
            if (recycle) {
                // The end token has to be released as well before the counts are compared with 0.
                ReleaseToken(token, generator, store);
                EXPECT_EQ(0u, generator.SerialsInUse());
                EXPECT_EQ(0u, store.Count());
            }
            return Utf8(out);
        }
        // The text is copied out first, since releasing the token also clears its entry from the
        // store.
        out += store.TextOf(token);
        if (recycle) ReleaseToken(token, generator, store);
    }
    ADD_FAILURE() << "no end";
    return Utf8(out);
}

// A macro rather than a constant, so that it joins the string literals next to it at compile time.
#define FONT "<FONT COLOR=\"#803030\">"

TEST(ProxyShowBothFormatterTest, EachPassageIsFollowedByItsTranslation) {
    struct Case {
        const char* what;
        std::u16string page;
        std::u16string translation;
        std::string expected;
    };
    // Translated text waits until both sides reach a matching tag. With an extra H1 in the
    // translation, One and Two are both written before the P that both sides share. With an extra
    // H1 in the page, the P tags no longer line up, and all three passages come out together at
    // the end, still in order. Text left over when the page ends is written there too. Blank text
    // gets neither BR nor FONT.
    const Case cases[] = {
        {"paragraphs", u"<BODY><P>Hello.<P>Bye.", u"<BODY><P>[J:Hello.]<P>[J:Bye.]",
         "<BODY><P>Hello.<BR>" FONT "[J:Hello.]</FONT><P>Bye.<BR>" FONT "[J:Bye.]</FONT>"},
        {"the head gets neither break nor colour",
         u"<HTML><HEAD><TITLE>Home</TITLE></HEAD><BODY><P>Hi.",
         u"<HTML><HEAD><TITLE>[J:Home]</TITLE></HEAD><BODY><P>[J:Hi.]",
         "<HTML><HEAD><TITLE>Home[J:Home]</TITLE></HEAD><BODY><P>Hi.<BR>" FONT "[J:Hi.]</FONT>"},
        {"after a P or BR tag no further break", u"<BODY><P>", u"<BODY><P>x",
         "<BODY><P>" FONT "x</FONT>"},
        {"inside SELECT colour without break",
         u"<BODY><FORM><SELECT><OPTION>One<OPTION>Two</SELECT></FORM>",
         u"<BODY><FORM><SELECT><OPTION>[J:One]<OPTION>[J:Two]</SELECT></FORM>",
         "<BODY><FORM><SELECT><OPTION>One" FONT "[J:One]</FONT><OPTION>Two" FONT "[J:Two]</FONT></SELECT></FORM>"},
        {"white space is written plain", u"<BODY><P>Hello.<P>Bye.", u"<BODY><P> <P>[J:Bye.]",
         "<BODY><P>Hello. <P>Bye.<BR>" FONT "[J:Bye.]</FONT>"},
        {"markup inside the translation is dropped, references kept", u"<BODY><P>a <B>b</B>&amp;",
         u"<BODY><P>[J:a <B>b</B>&amp;]", "<BODY><P>a <B>b</B>&amp;<BR>" FONT "[J:a b&amp;]</FONT>"},
        {"a tag missing from the page holds the passages in order",
         u"<BODY><P>One Two<P>Three", u"<BODY><P>[J:One]<H1>[J:Two]</H1><P>[J:Three]",
         "<BODY><P>One Two<BR>" FONT "[J:One][J:Two]</FONT><P>Three<BR>" FONT "[J:Three]</FONT>"},
        {"a tag missing from the translation holds the passages in order",
         u"<BODY><P>One<H1>Two</H1><P>Three", u"<BODY><P>[J:One][J:Two]<P>[J:Three]",
         "<BODY><P>One<H1>Two</H1><P>Three<BR>" FONT "[J:One][J:Two][J:Three]</FONT>"},
        {"a page that ends first", u"<BODY><P>One", u"<BODY><P>[J:One]<P>[J:Two]",
         "<BODY><P>One<BR>" FONT "[J:One][J:Two]</FONT>"},
        {"an empty translation", u"<BODY><P>One", u"", "<BODY><P>One"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.expected, Merge(c.page, c.translation));
        // Releasing tokens early must not change the output; a difference here means some text was
        // read after its token was gone.
        EXPECT_EQ(c.expected, Merge(c.page, c.translation, u"English", true)) << "recycling tokens";
    }
}

// The add-in line also pairs two end tags when the second cannot stand in
// the element the first closes; the multilingual line pairs them by name only.
TEST(ProxyShowBothFormatterTest, EndTagsOfDifferentNames) {
    // The translation lacks the end tag of the cell, so the page's </TD> meets the translation's
    // </TR>.
    const std::string merged = Merge(u"<BODY><TABLE><TR><TD>One</TD></TR></TABLE><P>Two",
                                     u"<BODY><TABLE><TR><TD>[J:One]</TR></TABLE><P>[J:Two]");
#if MV_WEBPROXY_MULTILINGUAL
    // Paired by name only, </TD> is written at once and the translation waits for the </TR> that
    // both sides have.
    EXPECT_EQ("<BODY><TABLE><TR><TD>One</TD><BR>" FONT "[J:One]</FONT></TR></TABLE><P>Two<BR>" FONT "[J:Two]</FONT>",
              merged);
#else
    EXPECT_EQ("<BODY><TABLE><TR><TD>One<BR>" FONT "[J:One]</FONT></TR></TR></TABLE><P>Two<BR>" FONT "[J:Two]</FONT>",
              merged);
#endif
}

// The multilingual line's Japanese scheme is its only one: it keeps them.
TEST(ProxyShowBothFormatterTest, TheJapaneseSchemeLeavesOutStyleMarkupOfThePage) {
    // Both sides carry the same style markup. Inside the translation it is dropped in either
    // build, so only the page's half of the result differs.
    const std::string merged = Merge(u"<BODY><P>a <B>bold</B> <FONT FACE=\"x\" SIZE=2>w</FONT>",
                                     u"<BODY><P>[J:a <B>bold</B> <FONT FACE=\"x\" SIZE=2>w</FONT>]", u"Japanese");
#if MV_WEBPROXY_MULTILINGUAL
    EXPECT_EQ("<BODY><P>a <B>bold</B> <FONT FACE=\"x\" SIZE=2>w</FONT><BR>" FONT "[J:a bold w]</FONT>", merged);
#else
    // B goes as a whole tag, while FONT loses only FACE and keeps the blanks on both sides of it.
    EXPECT_EQ("<BODY><P>a bold <FONT  SIZE=2>w</FONT><BR>" FONT "[J:a bold w]</FONT>", merged);
#endif
}

TEST(ProxySourceProducerTest, HandsOutEveryPieceThenEndsForGood) {
    TokenIdGenerator generator;
    TokenTextStore store;
    ComPtr<PieceSource> source = SourceOf({u"ab", u"", u"c"});
    ProxySourceProducer producer;
    producer.SetTokenIdGenerator(&generator);
    producer.SetTokenTextStore(&store);
    producer.SetSource(source.Get());
    std::u16string text;
    Token token = producer.NextToken();
    EXPECT_EQ(tokentype::Word, TokenTypeOf(token));
    text += store.TextOf(token);
    text += store.TextOf(producer.NextToken());
    // Two tokens were drawn but the source was asked once, so both came from the first piece.
    EXPECT_EQ(1, source->calls);
    // An empty piece leaves nothing to hand out: the end.
    EXPECT_EQ(tokentype::EndOfFile, TokenTypeOf(producer.NextToken()));
    // The piece "c" behind the empty one is never handed out.
    EXPECT_EQ(u"ab", text);

    // A producer without a source is at its end from the first call and stays there.
    ProxySourceProducer none;
    none.SetTokenIdGenerator(&generator);
    none.SetTokenTextStore(&store);
    EXPECT_EQ(tokentype::EndOfFile, TokenTypeOf(none.NextToken()));
    EXPECT_EQ(tokentype::EndOfFile, TokenTypeOf(none.NextToken()));
}

}  // namespace
}  // namespace mv::page
