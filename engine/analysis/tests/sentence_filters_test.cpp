// The sentence store and the measure-unit splitter of the pipeline.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/analysis/measure_unit_splitter.h"
#include "engine/analysis/sentence_retriever.h"
#include "engine/pipeline/tests/pipeline_test_support.h"

namespace mv::testing {
namespace {

// Feeds scripted token streams through two pipeline stages and checks the tokens that come out and
// the sentences that get filed. A stage pulls from a ScriptedSource the test has filled
// beforehand, and DrainTokens reads the stage to its end. The source is built from the generator
// and the text store, so both are declared before it. The splitter test makes its own generator,
// store and source for each case, so the texts of one case cannot reach the next. The last test
// calls the number and unit functions directly, without tokens.
class SentenceFilters : public ::testing::Test {
protected:
    TokenIdGenerator generator_;
    TokenTextStore store_;
    ScriptedSource source_{generator_, store_};
};

TEST_F(SentenceFilters, RetrieverFilesEachSentenceUnderItsEnd) {
    // Positions in the stream: 0 to 2 are the first sentence, 3 and 4 the skipped one, 5 and 6 the
    // last. The checks below index by them.
    source_.Text(u"Hello").Bare(tokentype::Period).Bare(tokentype::EndOfSentence);
    source_.Text(u"Cut").Bare(tokentype::SkippedSent);
    source_.Text(u"Bye").Bare(tokentype::EndOfSentence);
    SentenceTokensDatabase database;
    SentenceRetriever retriever(&database, &source_, &generator_);

    std::vector<Token> passed = DrainTokens(retriever);
    // The retriever only watches the stream: the tokens of the skipped sentence come through as
    // well.
    EXPECT_EQ(passed, source_.Tokens());
    const std::vector<Token>& t = source_.Tokens();
    std::vector<Token> first;
    ASSERT_TRUE(database.GetComponents(t[2], first));
    EXPECT_EQ(first, (std::vector<Token>{t[0], t[1], t[2]}));
    // What came before the skipped sentence's end is not part of the next one.
    std::vector<Token> second;
    ASSERT_TRUE(database.GetComponents(t[6], second));
    EXPECT_EQ(second, (std::vector<Token>{t[5], t[6]}));
    EXPECT_FALSE(database.HasComponents(t[4]));

    // A component added to a sentence already filed goes behind its end token, so the list then no
    // longer ends with t[6].
    database.AddComponent(t[6], t[0]);
    database.GetComponents(t[6], second);
    EXPECT_EQ(second.back(), t[0]);
}

struct SplitCase {
    std::u16string word;
    std::vector<Lexeme> expected;
};

TEST_F(SentenceFilters, SplitterSeparatesNumbersFromUnits) {
    // A word is split only when a number text is followed by exactly one known unit. "10Km" stays
    // whole because the case of a unit counts, "10kmh" because the rest is not a unit, and
    // full-width digits do not make a number. After a number "in" becomes "m@" and "am" becomes
    // "q@".
    const SplitCase cases[] = {
        {u"10km", {{"Number", u"10"}, {"Word", u"km"}}},
        {u"1.5GB", {{"Number", u"1.5"}, {"Word", u"GB"}}},
        {u"10in", {{"Number", u"10"}, {"Word", u"m@"}}},
        {u"1in", {{"Number", u"1"}, {"Word", u"m@"}}},
        {u"10am", {{"Number", u"10"}, {"Word", u"q@"}}},
        {u"10Km", {{"Word", u"10Km"}}},
        {u"km10", {{"Word", u"km10"}}},
        {u"123", {{"Word", u"123"}}},
        {u"..km", {{"Word", u"..km"}}},
        {u"10kmh", {{"Word", u"10kmh"}}},
        {u"\uFF11\uFF10km", {{"Word", u"\uFF11\uFF10km"}}},
    };
    for (const SplitCase& c : cases) {
        TokenIdGenerator generator;
        TokenTextStore store;
        ScriptedSource source(generator, store);
        source.Text(c.word).Text(u"10km", tokentype::Number).Bare(tokentype::EndOfSentence);
        MeasureUnitSplitter splitter(&source, &store, &generator);
        std::vector<Lexeme> expected = c.expected;
        expected.push_back({"Number", u"10km"});  // only Word tokens are split
        expected.push_back({"EndOfSentence", u""});
        EXPECT_EQ(Describe(DrainTokens(splitter), store), expected) << Narrow(c.word);
    }
}

TEST(MeasureUnits, NumberTextsAndUnits) {
    // One ASCII digit is enough and the number of periods is free, so "1.2.3" passes while ".."
    // fails.
    for (const char16_t* text : {u"1", u"1.5", u".5", u"1.2.3"}) EXPECT_TRUE(IsNumberText(text)) << Narrow(text);
    for (const char16_t* text : {u"", u"..", u"1a", u"\uFF11"}) EXPECT_FALSE(IsNumberText(text)) << Narrow(text);
    // Units differ by case alone: "Gb" and "GB" are two entries, and "gb" matches neither of them.
    ASSERT_NE(FindMeasureUnit(u"Gb"), nullptr);
    EXPECT_STREQ(FindMeasureUnit(u"Gb")->written, "Gb");
    EXPECT_STREQ(FindMeasureUnit(u"GB")->written, "GB");
    EXPECT_EQ(FindMeasureUnit(u"gb"), nullptr);
    EXPECT_EQ(FindMeasureUnit(u""), nullptr);
}

}  // namespace
}  // namespace mv::testing
