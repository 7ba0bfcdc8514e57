// HTML input through the engine's real run: the markup chain with its
// element state, annotator, tag translator and start-of-body filter, with a
// test double in place of analysis and generation.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "engine/pipeline/client/tests/client_doubles.h"
#include "engine/server/background_translation.h"
#include "engine/server/dictionary_loading.h"
#include "engine/server/memory_translation_sink.h"
#include "engine/server/memory_translation_source.h"
#include "engine/server/tests/prefs_test_doubles.h"
#include "engine/server/translation_engine.h"
#include "engine/translator/alternate_chains.h"
#include "engine/translator/sgml_mvejb_translator.h"
#include "engine/translator/tests/mirror_translation_services.h"

namespace mv::testing {
namespace {

template <class T>
IDispatch* Disp(const ComPtr<T>& object) {
    return static_cast<typename T::DefaultDispatch*>(object.Get());
}

class MarkupTranslationTest : public PreferencesFixture {
protected:
    MarkupTranslationTest() {
        // The engine installs its own services once per process; the
        // double goes in after that.
        MakeComObject<TranslationEngine>();
        mirror = std::make_unique<InstalledMirror>();
        Dictionaries({WriteDictionary("s.sdej", 1)});
        Put(u"HTML", u"1");
    }

    // Translate, as a client calls it.
    std::u16string Translate(std::u16string_view text, IDispatch* preferences = nullptr) {
        ComPtr<TranslationEngine> engine = MakeComObject<TranslationEngine>();
        engine->put_Preferences(preferences ? preferences : prefs->AsDispatch());
        engine->put_ErrorInterface(Disp(errors));
        Bstr source(text);
        Bstr translated;
        EXPECT_EQ(S_OK, static_cast<ITranslationEngine3*>(engine.Get())
                            ->Translate(source.Get(), translated.ReleaseAndGetAddressOf()));
        return translated.Str();
    }

    // The markup chain run directly, with the scheme of the given name.
    std::u16string RunChain(std::u16string_view text, const std::string& scheme) {
        ComPtr<MemoryTranslationSource> source = MakeComObject<MemoryTranslationSource>(text);
        ComPtr<MemoryTranslationSink> sink = MakeComObject<MemoryTranslationSink>();
        MarkupChainPreferences markup;
        markup.builtinScheme = scheme;
        TranslationSettings settings;
        SGMLMVEJBTranslator chain(PlainChainPreferences{}, markup, Disp(source), Disp(sink), nullptr, settings);
        chain.Run();
        return std::u16string(sink->Text());
    }

    std::unique_ptr<InstalledMirror> mirror;
};

std::string U8(std::u16string_view text) { return ToNarrow(text, CP_UTF8); }

TEST_F(MarkupTranslationTest, ElementsStayAroundTheWordsTheyCover) {
    struct Case {
        std::u16string text;
        std::vector<std::size_t> order;  // of the sentence's pieces; empty keeps it
        std::u16string expected;
    };
    const Case cases[] = {
        {u"I have a <b>red</b> book.", {}, u"[I][have][a]<b>[red]</b>[book]."},
        {u"<p>Two <i>more words</i> here.</p>", {}, u"<p>[Two]<i>[more][words]</i>[here].</p>"},
        // Generation moves a bold word to the front: the element is closed
        // and opened again around each piece it covers.
        {u"x <b>y z</b>.", {1, 0, 2, 3}, u"<b>[y]</b>[x]<b>[z]</b>."},
        // An element that holds no text comes out before the next word.
        {u"a<b></b> c.", {}, u"[a]<b></b>[c]."},
        // An image inside a bold phrase is written once, also when the
        // words around it change places.
        {u"<b>one <img src=\"i.png\"> two</b>.", {}, u"<b>[one]<img src=\"i.png\">[two]</b>."},
        {u"<b>one <img src=\"i.png\"> two</b>.", {1, 0, 2}, u"<b><img src=\"i.png\">[two][one]</b>."},
        // A word with elements inside it keeps each piece in its element,
        // also when an element starts or ends the word.
        {u"Get python<em>X</em>.<em>Y</em> now.", {}, u"[Get][python<em>X</em>.<em>Y</em>][now]."},
        {u"Get <em>X</em>.<em>Y</em> now.", {}, u"[Get][<em>X</em>.<em>Y</em>][now]."},
        // A variable inside a word keeps the whole word as it stands.
        {u"Load lib<var>name</var>.so now.", {2, 0, 1, 3}, u"[now][Load]lib<var>name</var>.so."},
        {u"The <b>W</b>indows.", {}, u"[The][<b>W</b>indows]."},
        // Code, a key or a variable inside a sentence is a word of it, written as it stands
        // wherever the translation puts it.
        {u"Run <code>make install</code> now.", {}, u"[Run]<code>make install</code>[now]."},
        {u"Press <kbd>Ctrl+C</kbd> now.", {2, 0, 1, 3}, u"[now][Press]<kbd>Ctrl+C</kbd>."},
        {u"Set <b><var>file</var></b> here.", {1, 0, 2, 3}, u"<b><var>file</var></b>[Set][here]."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(U8(c.text));
        mirror->services.SetOrder(c.order);
        EXPECT_EQ(U8(c.expected), U8(Translate(c.text)));
    }
    EXPECT_TRUE(errors->entries.empty());
}

// Text kept from translation keeps its inner elements around their own
// texts, also where they stand inside one word.
TEST_F(MarkupTranslationTest, KeptCodeKeepsTheTextsOfItsInnerElements) {
    const std::u16string cases[] = {
        u"Use <code>--file=<var>path</var></code> now.",
        u"Use <code><var>path</var></code> now.",
        u"Link <code>lib<var>name</var>.so</code> now.",
        u"Type <code>a<b>b</b>c<i>d</i>e</code> now.",
        u"Set <code>x=<var>n</var>;</code> now.",
        u"Use <code>--prefix=<var>dir</var>/bin</code> now.",
        u"Use <code>-<var>n</var></code> now.",
    };
    for (const std::u16string& text : cases) {
        SCOPED_TRACE(U8(text));
        std::u16string code = text.substr(text.find(u"<code>"));
        code = code.substr(0, code.rfind(u"</code>") + 7);
        const std::u16string out = Translate(text);
        EXPECT_NE(std::u16string::npos, out.find(code)) << U8(out);
    }
    EXPECT_TRUE(errors->entries.empty());
}

// Nesting far past what is kept as elements: every tag and word comes out,
// in order, the deep ones where they stood.
TEST_F(MarkupTranslationTest, DeepNestingKeepsEveryTagAndWordInOrder) {
    constexpr int kDepth = 600;
    std::u16string page;
    std::u16string expected;
    for (int i = 0; i < kDepth; ++i) {
        page += u"<div>w.";
        expected += u"<div>[w].";
    }
    for (int i = 0; i < kDepth; ++i) {
        page += u"</div>";
        expected += u"</div>";
    }
    std::u16string translated = RunChain(page, "HTMLMarkup");
    while (!translated.empty() && (translated.back() == u'\n' || translated.back() == u'\r')) translated.pop_back();
    EXPECT_EQ(U8(expected), U8(translated));
}

TEST_F(MarkupTranslationTest, BaseTagGoesIntoTheHeadEscaped) {
    const std::u16string page = u"<html><head><title>T</title></head><body>Hi.</body></html>";
    struct Case {
        std::u16string baseURL;
        std::u16string page;
        std::u16string expected;
    };
    const Case cases[] = {
        {u"example.com/dir/", page,
         u"<html><head>\n<BASE href=\"http://example.com/dir/\">\n<title>[T]</title></head><body>[Hi].</body></html>"},
        // A hostile address cannot end the attribute or the tag.
        {u"x\"><script>alert(1)</script>", page,
         u"<html><head>\n<BASE href=\"http://x&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;\">\n"
         u"<title>[T]</title></head><body>[Hi].</body></html>"},
        // The page's own BASE with an HREF is kept and nothing is added.
        {u"example.com", u"<html><head><base href=\"http://a.example/\"></head><body>Hi.</body></html>",
         u"<html><head><base href=\"http://a.example/\"></head><body>[Hi].</body></html>"},
        // One without HREF gets it, quoted.
        {u"example.com/\"x", u"<html><head><base target=\"_top\"></head><body>Hi.</body></html>",
         u"<html><head><base HREF=\"http://example.com/&quot;x\" target=\"_top\"></head><body>[Hi].</body></html>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(U8(c.baseURL));
        Put(u"HTMLBaseURL", c.baseURL);
        EXPECT_EQ(U8(c.expected), U8(Translate(c.page)));
    }
}

TEST_F(MarkupTranslationTest, AltTextIsTranslatedByANestedRun) {
    EXPECT_EQ("<img alt=\"[A][cat]\" src=\"c.png\"><a title='[Home]' href=\"/\">[Go]</a>.",
              U8(Translate(u"<img alt=\"A cat\" src=\"c.png\"><a title='Home' href=\"/\">Go</a>.")));
    EXPECT_TRUE(errors->entries.empty());
}

TEST_F(MarkupTranslationTest, WithAnArchiveAttributeValuesStayAndTheRunEnds) {
    // The older preferences interface tells archives only by a ".TMA"
    // ending; this one is listed as ".tmaej". The run holds the gate alone,
    // so a nested run would wait for it for ever.
    ComPtr<OlderPreferences> older = MakeComObject<OlderPreferences>();
    older->pairs = {{u"Dictionary_0", ToWide(Path("s.sdej"))},
                    {u"Dictionary_1", ToWide(Path("memory.tmaej"))},
                    {u"HTML", u"1"}};
    EXPECT_EQ("<img alt=\"A cat\">[Hi].", U8(Translate(u"<img alt=\"A cat\">Hi.", Disp(older))));

    // The same through the engine's own preferences object.
    Dictionaries({Path("s.sdej"), Path("memory.tma")});
    EXPECT_EQ("<img alt=\"A cat\">[Hi].", U8(Translate(u"<img alt=\"A cat\">Hi.")));
}

TEST_F(MarkupTranslationTest, JapaneseSchemeDropsItsDontCopyMarkup) {
    // B is DONTCOPY there, and FONT loses FACE.
    EXPECT_EQ(U8(u"<p>[I][see]<font  size=2>[it]</font>.</p>"),
              U8(RunChain(u"<p>I <b>see</b> <font face=\"Arial\" size=2>it</font>.</p>", "HTMLMarkupJ")));
    EXPECT_EQ(U8(u"<p>[I]<b>[see]</b><font face=\"Arial\" size=2>[it]</font>.</p>"),
              U8(RunChain(u"<p>I <b>see</b> <font face=\"Arial\" size=2>it</font>.</p>", "HTMLMarkup")));
}

TEST_F(MarkupTranslationTest, PlainTextStillRunsThePlainChain) {
    Put(u"HTML", u"0");
    // Tags are text here; "/b" after "<" reads as a path, a name kept as it stands.
    EXPECT_EQ(U8(u"[a][<][b][>][c][<]/b[>]."), U8(Translate(u"a<b>c</b>.")));
}

// Writes each sentence as it comes and counts, at each, the token serials
// the chain has in use.
class CountingSink final : public atl::DispatchObject<atl::DispatchImpl<ITranslationSink>> {
public:
    HRESULT WriteCharacters(BSTR data) override {
        text += BstrView(data);
        if (count) mostInUse = std::max(mostInUse, count());
        return S_OK;
    }
    std::u16string text;
    std::function<std::size_t()> count;
    std::size_t mostInUse = 0;
};

// The markup chain as it was: every token kept to the end of the run.
class KeepingChain final : public SGMLMVEJBTranslator {
public:
    template <class... Arguments>
    explicit KeepingChain(Arguments&&... arguments) : SGMLMVEJBTranslator(std::forward<Arguments>(arguments)...) {
        KeepFinishedTokens();
    }
};

// A page as manuals are written, long: unclosed and crossing elements,
// references, code, comments, scripts, tables and lists, over and over.
std::u16string LongManual(int sections) {
    std::u16string page = u"<!DOCTYPE html>\n<html><head><title>The manual</title>"
                          u"<style>p { color: red; }</style></head><body>\n";
    for (int k = 0; k < sections; ++k) {
        const std::u16string n = ToWide(std::to_string(k), CP_UTF8);
        page += u"<h2 id=\"s" + n + u"\">Part " + n + u": the <em>small</em> shop</h2>\n"
                u"<p>The <b>small bookshop</b> near the station opens at nine. Ask for <a href=\"#s" + n +
                u"\">old maps</a> &amp; prints &copy; and&nbsp;more &#233;t&eacute; &bogus here.\n"
                u"<p>Text with <b>bold that <i>crosses</b> over</i> here. A stray </span> end tag.</p>\n"
                u"<ul><li>Books on <tt>make install</tt><li>Maps &lt;old&gt;</ul>\n"
                u"<table><tr><td>One cell. <td>Two <i>cells</i> in <b>a row</b>.</table>\n"
                u"<pre>int ret;\nret = fflush(fp);\n</pre><pre>The house is big.\nI see it.</pre>\n"
                u"<!-- a comment --><script>var a = \"<b>\";</script>\n"
                u"<div><div><span>Deep <b>nested <i>words go</i> here</b> now.</span></div>"
                u"<img src=\"x.png\" alt=\"A cat\"> Four words come back.</div>\n";
        if (k % 7 == 3) page += u"<blockquote><p>A quote that stays open";
        if (k % 7 == 5) page += u"</blockquote>";
    }
    return page + u"</body></html>\n";
}

// A long page comes out as it did when every token was kept to the end,
// with the chain holding a few sentences' tokens rather than the page's.
TEST_F(MarkupTranslationTest, LongPagesAreWrittenAsBeforeInLittleMemory) {
    const std::u16string page = LongManual(400);
    // Sentences of four pieces come out backwards: markup is moved around them.
    mirror->services.SetOrder({3, 2, 1, 0});
    for (const char* scheme : {"HTMLMarkup", "HTMLMarkupJ"}) {
        SCOPED_TRACE(scheme);
        std::u16string texts[2];
        std::size_t mostInUse[2] = {0, 0};
        std::size_t recorded[2] = {0, 0};
        for (int keeping = 0; keeping < 2; ++keeping) {
            ComPtr<MemoryTranslationSource> source = MakeComObject<MemoryTranslationSource>(page);
            ComPtr<CountingSink> sink = MakeComObject<CountingSink>();
            MarkupChainPreferences markup;
            markup.builtinScheme = scheme;
            markup.baseURL = u"example.com/manual/";
            std::unique_ptr<SGMLMVEJBTranslator> chain;
            if (keeping) {
                chain = std::make_unique<KeepingChain>(PlainChainPreferences{}, markup, Disp(source), Disp(sink),
                                                       nullptr, TranslationSettings{});
            } else {
                chain = std::make_unique<SGMLMVEJBTranslator>(PlainChainPreferences{}, markup, Disp(source),
                                                              Disp(sink), nullptr, TranslationSettings{});
            }
            sink->count = [&chain] { return chain->Generator().SerialsInUse() + chain->StateRecord().Size(); };
            chain->Run();
            texts[keeping] = sink->text;
            mostInUse[keeping] = sink->mostInUse;
            recorded[keeping] = chain->StateRecord().Size();
        }
        ASSERT_GT(texts[1].size(), page.size() / 2);
        EXPECT_TRUE(texts[0] == texts[1]) << U8(texts[0].substr(0, 3000));
        // The page has about 300,000 tokens; what is kept does not grow
        // with it (the same for three times the page).
        EXPECT_GT(mostInUse[1], 100000u);
        EXPECT_LT(mostInUse[0], 20000u);
        EXPECT_GT(recorded[1], 50000u);
        EXPECT_LT(recorded[0], 8000u);
    }

    // A client that takes whole sentences with their source spans gets the
    // same sentences too.
    std::vector<FancyCall> calls[2];
    for (int keeping = 0; keeping < 2; ++keeping) {
        ComPtr<MemoryTranslationSource> source = MakeComObject<MemoryTranslationSource>(LongManual(60));
        ComPtr<FancySink> sink = MakeComObject<FancySink>();
        if (keeping) {
            KeepingChain(PlainChainPreferences{}, MarkupChainPreferences{}, Disp(source), Disp(sink), nullptr,
                         TranslationSettings{})
                .Run();
        } else {
            SGMLMVEJBTranslator(PlainChainPreferences{}, MarkupChainPreferences{}, Disp(source), Disp(sink), nullptr,
                                TranslationSettings{})
                .Run();
        }
        calls[keeping] = std::move(sink->calls);
    }
    ASSERT_EQ(calls[1].size(), calls[0].size());
    ASSERT_GT(calls[1].size(), 1000u);
    for (std::size_t k = 0; k < calls[0].size(); ++k) {
        EXPECT_TRUE(calls[0][k].outputText == calls[1][k].outputText) << k;
        EXPECT_EQ(calls[1][k].inputTextConsumed, calls[0][k].inputTextConsumed) << k;
        EXPECT_EQ(calls[1][k].arraySizes, calls[0][k].arraySizes) << k;
        EXPECT_EQ(calls[1][k].infos.size(), calls[0][k].infos.size()) << k;
    }
}

class AlternateChainTest : public MarkupTranslationTest {
protected:
    // Every sentence the chain writes, in order.
    std::vector<std::u16string> Alternatives(std::u16string_view text, bool markup, std::uint32_t start = kNoRegion,
                                             std::uint32_t end = kNoRegion) {
        ComPtr<MemoryTranslationSource> source = MakeComObject<MemoryTranslationSource>(text);
        ComPtr<PlainSink> sink = MakeComObject<PlainSink>();
        TranslationSettings settings;
        if (markup) {
            SGMLMVEJAltTranslator chain(PlainChainPreferences{}, MarkupChainPreferences{}, Disp(source), Disp(sink),
                                        nullptr, settings, start, end);
            chain.Run();
            regions = chain.AltTranslator().SelectionRegions();
        } else {
            MVEJAltTranslationChain chain(PlainChainPreferences{}, Disp(source), Disp(sink), nullptr, settings, start,
                                          end);
            chain.Run();
            regions = chain.AltTranslator().SelectionRegions();
        }
        return sink->written;
    }

    std::vector<std::pair<std::uint32_t, std::uint32_t>> regions;
};

std::vector<std::string> U8(const std::vector<std::u16string>& texts) {
    std::vector<std::string> out;
    for (const std::u16string& text : texts) out.push_back(U8(text));
    return out;
}

TEST_F(AlternateChainTest, AlternativesThatGenerateTheSameTextComeOnce) {
    mirror->services.SetAlternatives({{0, 1, 2}, {1, 0, 2}, {0, 1, 2}, {1, 0, 2}, {2, 1, 0}});
    EXPECT_EQ((std::vector<std::string>{"[one][two].", "[two][one].", ".[two][one]"}),
              U8(Alternatives(u"one two.", false)));
    EXPECT_TRUE(regions.empty());

    // A generation without alternatives gives its best translation once.
    mirror->services.SetAlternatives({});
    EXPECT_EQ(std::vector<std::string>{"[one][two]."}, U8(Alternatives(u"one two.", false, 0, 3)));
    EXPECT_EQ((std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 3}}), regions);
}

TEST_F(AlternateChainTest, EveryMarkedUpAlternativeStartsFromTheSameElements) {
    mirror->services.SetAlternatives({{0, 1, 2}, {1, 0, 2}});
    EXPECT_EQ((std::vector<std::string>{"<b>[one]</b>[two].", "[two]<b>[one]</b>."}),
              U8(Alternatives(u"<b>one</b> two.", true)));
}

}  // namespace
}  // namespace mv::testing
