// The element state under the two product lines' rules, over the built-in
// HTML scheme: the add-in line closes the open elements that may not contain
// a new start tag, records no end tag that closes nothing, and leaves META
// tags that declare a character set or locale out of the state.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/pipeline/markup/html_state_record.h"
#include "engine/pipeline/markup/tests/markup_test_support.h"

namespace mv {
namespace {

using namespace tokentype;

// Runs the same token lists under both rule sets and compares which elements stay open and how
// many tokens are kept. Each run builds a new HTMLStateRecord and sets its rules before recording
// anything, so no state passes between the two. The first two tests record their tokens directly;
// the META tags go through an HTMLStateRecorder that is drained from a scripted source. The
// multilingual result serves as the contrast that shows what the add-in rules change.
class LineRulesTest : public ::testing::Test, public testing::HtmlChain {
protected:
    // The open elements around the last of the texts, recorded in order
    // under the rules; "+" before a text makes it a word.
    std::vector<std::u16string> ChainOfLast(MarkupLineRules rules, const std::vector<std::u16string>& texts) {
        HTMLStateRecord record(&tags, &store, &generator);
        record.SetLineRules(rules);
        Token last = 0;
        for (const std::u16string& text : texts) {
            if (text.starts_with(u"+")) {
                // The plus sign is cut off, so the stored word is only what follows it.
                last = Make(Word, text.substr(1));
            } else {
                last = Make(text.starts_with(u"</") ? MarkupEndTag : MarkupStartTag, text);
            }
            record.Record(last);
        }
        std::vector<Token> chain;
        // Every list ends in a word, so this asks what surrounds that word after all the closing
        // has happened.
        EXPECT_TRUE(record.OpenChain(last, chain));
        std::vector<std::u16string> names;
        for (Token token : chain) names.emplace_back(store.TextOf(token));
        return names;
    }
};

TEST_F(LineRulesTest, AStartTagClosesWhatMayNotContainIt) {
    struct Case {
        const char* what;
        std::vector<std::u16string> texts;
        std::vector<std::u16string> multilingual;
        std::vector<std::u16string> addIn;
    };
    // In the H1 case the add-in rules close from the inside out: SUB cannot hold TABLE and goes,
    // H1 cannot and goes, BODY can and the closing stops. An element missing from the scheme stops
    // it too, so with BLINK in between, P stays open although it could not hold TABLE itself.
    const Case cases[] = {
        {"P cannot hold TABLE",
         {u"<body>", u"<p>", u"+x", u"<table>", u"+y"},
         {u"<body>", u"<p>", u"<table>"},
         {u"<body>", u"<table>"}},
        {"neither SUB nor H1 can hold TABLE",
         {u"<body>", u"<h1>", u"<sub>", u"+x", u"<table>", u"+y"},
         {u"<body>", u"<h1>", u"<sub>", u"<table>"},
         {u"<body>", u"<table>"}},
        {"a tag the scheme does not define closes nothing",
         {u"<body>", u"<p>", u"<blink>", u"+y"},
         {u"<body>", u"<p>", u"<blink>"},
         {u"<body>", u"<p>", u"<blink>"}},
        {"nor inside an element the scheme does not define",
         {u"<p>", u"<blink>", u"<table>", u"+y"},
         {u"<p>", u"<blink>", u"<table>"},
         {u"<p>", u"<blink>", u"<table>"}},
        {"an empty element closes nothing",
         {u"<p>", u"+x", u"<br>", u"+y"},
         {u"<p>", u"<br>"},
         {u"<p>", u"<br>"}},
        {"B may hold I",
         {u"<p>", u"<b>", u"<i>", u"+y"},
         {u"<p>", u"<b>", u"<i>"},
         {u"<p>", u"<b>", u"<i>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.multilingual, ChainOfLast(MarkupLineRules::kMultilingual, c.texts));
        EXPECT_EQ(c.addIn, ChainOfLast(MarkupLineRules::kAddIn, c.texts));
    }
}

TEST_F(LineRulesTest, AnEndTagThatClosesNothingIsRecordedOnlyByTheMultilingualRules) {
    for (const auto& texts : {std::vector<std::u16string>{u"<p>", u"+x", u"</sub>"},
                              std::vector<std::u16string>{u"<table>", u"<tr>", u"+x", u"</td>"}}) {
        for (MarkupLineRules rules : {MarkupLineRules::kMultilingual, MarkupLineRules::kAddIn}) {
            HTMLStateRecord record(&tags, &store, &generator);
            record.SetLineRules(rules);
            for (const std::u16string& text : texts) {
                record.Record(text.starts_with(u"+") ? Make(Word, text.substr(1))
                              : Make(text.starts_with(u"</") ? MarkupEndTag : MarkupStartTag, text));
            }
            // The stray end tag is last in each list, so the add-in rules keep one token fewer: 2
            // of 3 for the P list and 3 of 4 for the table list. The printed size tells which list
            // failed.
            EXPECT_EQ(texts.size() - (rules == MarkupLineRules::kAddIn ? 1 : 0), record.Size()) << texts.size();
        }
    }
    // An end tag that closes its element is recorded under both.
    HTMLStateRecord record(&tags, &store, &generator);
    record.SetLineRules(MarkupLineRules::kAddIn);
    record.Record(Make(MarkupStartTag, u"<sub>"));
    // The names are matched without regard to case, so this closes SUB and both tokens count.
    record.Record(Make(MarkupEndTag, u"</SUB>"));
    EXPECT_EQ(2u, record.Size());
}

TEST_F(LineRulesTest, MetaTagsThatDeclareACharacterSetOrLocaleAreNotRecorded) {
    struct Case {
        const char16_t* tag;
        bool recordedByAddIn;
    };
    // Letter case and quotes around the HTTP-EQUIV value do not matter. The last two show the
    // limits: a META without either declaration is kept, and so is a LINK whose title merely
    // contains the word charset.
    const Case cases[] = {
        {u"<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=Shift_JIS\">", false},
        {u"<meta http-equiv=content-type content=\"text/html; CharSet=utf-8\">", false},
        {u"<meta name=\"ms.locale\" content=\"en-us\">", false},
        {u"<META NAME=\"MS.LOCALE\" CONTENT=\"EN-US\">", false},
        {u"<meta name=\"description\" content=\"A page about sets\">", true},
        {u"<link rel=x title=\"charset\">", true},
    };
    for (const Case& c : cases) {
        for (MarkupLineRules rules : {MarkupLineRules::kMultilingual, MarkupLineRules::kAddIn}) {
            HTMLStateRecord record(&tags, &store, &generator);
            record.SetLineRules(rules);
            testing::ScriptedSource source(generator, store);
            source.Text(c.tag, MarkupStartTag).Text(u"x");
            HTMLStateRecorder recorder(&source, &tags, &generator, &store, &record);
            testing::DrainTokens(recorder);
            // A tag left out gives 2, since the word and the end of input are recorded either way.
            const bool recorded = record.Size() == 3u;  // the tag, the word and the end of input
            EXPECT_EQ(rules == MarkupLineRules::kMultilingual || c.recordedByAddIn, recorded)
                << std::string(c.tag, c.tag + std::char_traits<char16_t>::length(c.tag));
        }
    }
}

}  // namespace
}  // namespace mv
