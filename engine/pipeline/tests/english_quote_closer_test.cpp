// Quotes, apostrophes, hyphens and glued full stops as the quote closer
// decides them inside the sentence ender.

#include <gtest/gtest.h>

#include "engine/pipeline/tests/sentence_test_support.h"

namespace mv {
namespace {

using testing::Lexeme;

// Runs short English texts through a SentenceRun holding an EnglishSentenceEnder and compares the
// resulting type names and texts with a table. Each row is one text with its full list of lexemes,
// blanks included. The marks that the sentence ender adds at the end are filtered out first, so a
// row shows just what became of the text's own characters.
struct QuoteCase {
    const char* name;
    std::u16string text;
    std::vector<Lexeme> lexemes;  // without the sentence's closing marks
};

class QuoteCloserCases : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(QuoteCloserCases, Roles) {
    testing::SentenceRun run(std::make_unique<EnglishSentenceEnder>());
    run.Source().Text(GetParam().text);
    std::vector<Lexeme> lexemes;
    // Types are read after the whole run, so they are the final ones, after any change made on the
    // way.
    for (Token token : run.AllTokens()) {
        std::uint32_t type = TokenTypeOf(token);
        // A Newline counts as added only when its text is empty; one that came from the input
        // keeps its text and would stay in the comparison. An EndOfSentence is left out whatever
        // its text.
        bool added = (type == tokentype::Newline && run.Store().TextOf(token).empty()) || type == tokentype::EndOfSentence;
        if (!added) {
            lexemes.push_back({testing::TypeName(token), std::u16string(run.Store().TextOf(token))});
        }
    }
    EXPECT_EQ(lexemes, GetParam().lexemes);
}

// Rows come in contrasting pairs. The straight apostrophe of "don't" joins the letters after it,
// giving "don" and "'t", while U+2019 comes out as a straight "'" standing alone between "don" and
// "t". After the number 5 a double quote is a CloseQuote but a single one a Word. The hyphen is a
// Minus before 5, a Word inside "well-known" and a NonClosingHyphen after "pre" before a blank.
INSTANTIATE_TEST_SUITE_P(
    English, QuoteCloserCases,
    ::testing::Values(
        QuoteCase{"Contraction", u"don't", {{"Word", u"don"}, {"Word", u"'t"}}},
        QuoteCase{"ContractionWithCapital", u"I've", {{"Word", u"I"}, {"Word", u"'ve"}}},
        QuoteCase{"Possessive", u"cat's", {{"Word", u"cat"}, {"Word", u"'s"}}},
        QuoteCase{"TypographicApostrophe", u"don\u2019t", {{"Word", u"don"}, {"Word", u"'"}, {"Word", u"t"}}},
        QuoteCase{"PluralPossessive", u"the boss' car",
                  {{"Word", u"the"}, {"Space", u" "}, {"Word", u"boss"}, {"Word", u"'"}, {"Space", u" "},
                   {"Word", u"car"}}},
        QuoteCase{"MinusSign", u"a -5", {{"Word", u"a"}, {"Space", u" "}, {"Minus", u"-"}, {"Number", u"5"}}},
        QuoteCase{"HyphenInsideAWord", u"well-known", {{"Word", u"well"}, {"Word", u"-"}, {"Word", u"known"}}},
        QuoteCase{"HangingHyphen", u"pre- and",
                  {{"Word", u"pre"}, {"NonClosingHyphen", u"-"}, {"Space", u" "}, {"Word", u"and"}}},
        QuoteCase{"FullStopGluedToAWord", u"see .com", {{"Word", u"see"}, {"Space", u" "}, {"Word", u".com"}}},
        QuoteCase{"InchMark", u"a 5\" b",
                  {{"Word", u"a"}, {"Space", u" "}, {"Number", u"5"}, {"CloseQuote", u"\""}, {"Space", u" "},
                   {"Word", u"b"}}},
        QuoteCase{"FootMarkBecomesAWord", u"a 5' b",
                  {{"Word", u"a"}, {"Space", u" "}, {"Number", u"5"}, {"Word", u"'"}, {"Space", u" "},
                   {"Word", u"b"}}},
        QuoteCase{"YearKeepsItsQuote", u"in '99 we",
                  {{"Word", u"in"}, {"Space", u" "}, {"OpenQuote", u"'"}, {"Number", u"99"}, {"Space", u" "},
                   {"Word", u"we"}}},
        QuoteCase{"StraightDoubleQuotesPair", u"say \"hi\" now",
                  {{"Word", u"say"}, {"Space", u" "}, {"OpenQuote", u"\""}, {"Word", u"hi"}, {"CloseQuote", u"\""},
                   {"Space", u" "}, {"Word", u"now"}}},
        QuoteCase{"SingleQuotesUsedAsQuotationMarks", u"a 'big' b",
                  {{"Word", u"a"}, {"Space", u" "}, {"OpenQuote", u"'"}, {"Word", u"big"}, {"CloseQuote", u"'"},
                   {"Space", u" "}, {"Word", u"b"}}},
        QuoteCase{"BulletOnlyAfterABlank", u"x *y z*w",
                  {{"Word", u"x"}, {"Space", u" "}, {"Bullet", u"*"}, {"Word", u"y"}, {"Space", u" "}, {"Word", u"z"},
                   {"Word", u"*"}, {"Word", u"w"}}},
        QuoteCase{"PlusSign", u"+5 a+b",
                  {{"Plus", u"+"}, {"Number", u"5"}, {"Space", u" "}, {"Word", u"a"}, {"Word", u"+"},
                   {"Word", u"b"}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mv
