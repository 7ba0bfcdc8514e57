// The English scanner seen through LexTokenizer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/pipeline/compound_token_database.h"
#include "engine/pipeline/english/lex_tokenizer.h"
#include "engine/pipeline/tests/pipeline_test_support.h"

namespace mv {
namespace {

using testing::Lexeme;
using testing::ScriptedSource;

// Checks which lexemes LexTokenizer makes of scripted text, as pairs of type name and text. Plain
// texts go through a table of cases; the later tests build their source by hand, where the borders
// of upstream tokens, pass-through tokens, very long runs or compound components matter. The types
// are the scanner's own, with no quote closer behind it: a straight apostrophe is a
// SingleOpenQuote, and a straight double quote is an OpenQuote even where it closes.
std::u16string Widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// GoogleTest builds a new fixture for each test, so tokens and texts never carry over from one
// test to another. Scans within one test share the generator and the store.
class LexTokenizerTest : public ::testing::Test {
protected:
    // The source must have been built on this fixture's generator and store, since the texts are
    // looked up in that store. The tokenizer is drained to its end before anything is described,
    // and the end-of-file token is not part of the result.
    std::vector<Lexeme> Scan(ScriptedSource& source, CompoundTokenDatabase* compounds = nullptr) {
        LexTokenizer tokenizer(&source, &generator, &store, compounds);
        return testing::Describe(testing::DrainTokens(tokenizer), store);
    }
    std::vector<Lexeme> Scan(const std::u16string& text) {
        ScriptedSource source(generator, store);
        source.Text(text);
        return Scan(source);
    }

    // Sources and tokenizers keep using these two, and being fixture members they outlive the
    // locals of a test body.
    TokenIdGenerator generator;
    TokenTextStore store;
};

struct ScanCase {
    const char* name;
    std::u16string text;
    std::vector<Lexeme> lexemes;
};

// Adds only the parameter interface, because TestWithParam would bring in a second ::testing::Test
// base beside the one the fixture already has.
class ScannerCases : public LexTokenizerTest, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(ScannerCases, Lexemes) { EXPECT_EQ(Scan(GetParam().text), GetParam().lexemes); }

// Many rows pin down where a longer match gives way. "1-2-3-4" takes three numbers as a sequence
// and leaves a Dash and a 4. In "12-34.5" a sequence would have to stop in front of ".5", so the
// text falls back to 12, a Dash and 34.5. The comma after "12-34" and the full stop after a
// telephone number or an address stay tokens of their own. Two blanks are a Space, three a Tab.
INSTANTIATE_TEST_SUITE_P(
    English, ScannerCases,
    ::testing::Values(
        ScanCase{"ApostropheIsItsOwnToken", u"the cat's toy",
                 {{"Word", u"the"}, {"Space", u" "}, {"Word", u"cat"}, {"SingleOpenQuote", u"'"}, {"Word", u"s"},
                  {"Space", u" "}, {"Word", u"toy"}}},
        ScanCase{"AbbreviationsLeaveTheirLastPeriod", u"e.g. U.S.",
                 {{"Word", u"e.g"}, {"Period", u"."}, {"Space", u" "}, {"Word", u"U.S"}, {"Period", u"."}}},
        ScanCase{"Numbers", u"1,000.25 1.5a 3D .5",
                 {{"Number", u"1,000.25"}, {"Space", u" "}, {"Word", u"1.5a"}, {"Space", u" "}, {"Word", u"3D"},
                  {"Space", u" "}, {"Number", u".5"}}},
        ScanCase{"OrdinalWithThousands", u"1,000th 22nd", {{"Word", u"1,000th"}, {"Space", u" "}, {"Word", u"22nd"}}},
        ScanCase{"CurrencyPrefix", u"$US100 $ABCD5",
                 {{"Word", u"$US"}, {"Number", u"100"}, {"Space", u" "}, {"Word", u"$"}, {"Word", u"ABCD5"}}},
        ScanCase{"NumberSequenceBeforeComma", u"12-34, x",
                 {{"NumberSequence", u"12-34"}, {"Word", u","}, {"Space", u" "}, {"Word", u"x"}}},
        ScanCase{"NumberSequenceWithSpacedSlash", u"12 / 34", {{"NumberSequence", u"12 / 34"}}},
        ScanCase{"SpacedHyphenIsNoSequence", u"12 - 34",
                 {{"Number", u"12"}, {"Space", u" "}, {"Dash", u"-"}, {"Space", u" "}, {"Number", u"34"}}},
        ScanCase{"SequenceOfAtMostThreeNumbers", u"1-2-3-4",
                 {{"NumberSequence", u"1-2-3"}, {"Dash", u"-"}, {"Number", u"4"}}},
        ScanCase{"SequenceAtTheVeryEnd", u"see 12-34",
                 {{"Word", u"see"}, {"Space", u" "}, {"NumberSequence", u"12-34"}}},
        ScanCase{"SequenceFollowedByADigitIsNoSequence", u"12-34.5",
                 {{"Number", u"12"}, {"Dash", u"-"}, {"Number", u"34.5"}}},
        ScanCase{"PhoneNumberBeforeFinalFullStop", u"(555) 123-4567.",
                 {{"PhoneNumber", u"(555) 123-4567"}, {"Period", u"."}}},
        ScanCase{"PhoneNumberInsideText", u"(555) 123-4567 now",
                 {{"PhoneNumber", u"(555) 123-4567"}, {"Space", u" "}, {"Word", u"now"}}},
        ScanCase{"WebAddressBeforeComma", u"http://www.example.com/a/b.html, then",
                 {{"InternetName", u"http://www.example.com/a/b.html"}, {"Word", u","}, {"Space", u" "},
                  {"Word", u"then"}}},
        ScanCase{"MailAddressBeforeFullStop", u"john@example.com.",
                 {{"InternetName", u"john@example.com"}, {"Period", u"."}}},
        ScanCase{"LinkTextInBracketsThenItsAddressInParentheses", u"[list](mailto:a@b.org) [guide](http://x.org/a)",
                 {{"OpenBracket", u"["}, {"Word", u"list"}, {"CloseBracket", u"]"}, {"OpenParen", u"("},
                  {"InternetName", u"mailto:a@b.org"}, {"CloseParen", u")"}, {"Space", u" "},
                  {"OpenBracket", u"["}, {"Word", u"guide"}, {"CloseBracket", u"]"}, {"OpenParen", u"("},
                  {"InternetName", u"http://x.org/a"}, {"CloseParen", u")"}}},
        ScanCase{"ALinkInsideParenthesesLeavesBothClosers", u"([apt](http://x.org/apt))",
                 {{"OpenParen", u"("}, {"OpenBracket", u"["}, {"Word", u"apt"}, {"CloseBracket", u"]"},
                  {"OpenParen", u"("}, {"InternetName", u"http://x.org/apt"}, {"CloseParen", u")"},
                  {"CloseParen", u")"}}},
        ScanCase{"BracketsANameOpensItselfStayInIt", u"http://x.org/Foo_(bar) http://[::1]:80/a",
                 {{"InternetName", u"http://x.org/Foo_(bar)"}, {"Space", u" "}, {"InternetName", u"http://[::1]:80/a"}}},
        ScanCase{"PathsFromTheRootTheHomeOrHereAreNames", u"/etc/fstab (~/.bashrc) ../src/a.c/.",
                 {{"InternetName", u"/etc/fstab"}, {"Space", u" "}, {"OpenParen", u"("},
                  {"InternetName", u"~/.bashrc"}, {"CloseParen", u")"}, {"Space", u" "},
                  {"InternetName", u"../src/a.c/"}, {"Period", u"."}}},
        ScanCase{"OptionsStandingApartAreNames", u"use -n, --dry-run=yes or \"--all\".",
                 {{"Word", u"use"}, {"Space", u" "}, {"InternetName", u"-n"}, {"Word", u","}, {"Space", u" "},
                  {"InternetName", u"--dry-run=yes"}, {"Space", u" "}, {"Word", u"or"}, {"Space", u" "},
                  {"OpenQuote", u"\""}, {"InternetName", u"--all"}, {"OpenQuote", u"\""}, {"Period", u"."}}},
        ScanCase{"ANameWithItsVersionIsOneName", u"bash-4.4, gcc-12.2.0. x-1",
                 {{"InternetName", u"bash-4.4"}, {"Word", u","}, {"Space", u" "}, {"InternetName", u"gcc-12.2.0"},
                  {"Period", u"."}, {"Space", u" "}, {"Word", u"x"}, {"Dash", u"-"}, {"Number", u"1"}}},
        ScanCase{"AnOlderStyleQuotationIsNoCode", u"type `./configure', then `make'",
                 {{"Word", u"type"}, {"Space", u" "}, {"SingleOpenQuote", u"`"}, {"InternetName", u"./configure"},
                  {"SingleOpenQuote", u"'"}, {"Word", u","}, {"Space", u" "}, {"Word", u"then"}, {"Space", u" "},
                  {"SingleOpenQuote", u"`"}, {"Word", u"make"}, {"SingleOpenQuote", u"'"}}},
        ScanCase{"LiteralBetweenDoubleBackticksIsOneName", u"run ``make install``, ``one'' and ``two''",
                 {{"Word", u"run"}, {"Space", u" "}, {"InternetName", u"``make install``"}, {"Word", u","},
                  {"Space", u" "}, {"OpenQuote", u"``"}, {"Word", u"one"}, {"OpenQuote", u"''"}, {"Space", u" "},
                  {"Word", u"and"}, {"Space", u" "}, {"OpenQuote", u"``"}, {"Word", u"two"}, {"OpenQuote", u"''"}}},
        ScanCase{"CodeBetweenBackticksIsOneName", u"run `make install`, (`ls`) a`b` ``",
                 {{"Word", u"run"}, {"Space", u" "}, {"InternetName", u"`make install`"}, {"Word", u","},
                  {"Space", u" "}, {"OpenParen", u"("}, {"InternetName", u"`ls`"}, {"CloseParen", u")"},
                  {"Space", u" "}, {"Word", u"a"}, {"SingleOpenQuote", u"`"}, {"Word", u"b"},
                  {"SingleOpenQuote", u"`"}, {"Space", u" "}, {"OpenQuote", u"``"}}},
        ScanCase{"SlashesAndHyphensInsideWordsStay", u"e-mail and/or km/h a--b",
                 {{"Word", u"e"}, {"Dash", u"-"}, {"Word", u"mail"}, {"Space", u" "}, {"Word", u"and"},
                  {"Word", u"/"}, {"Word", u"or"}, {"Space", u" "}, {"Word", u"km"}, {"Word", u"/"}, {"Word", u"h"},
                  {"Space", u" "}, {"Word", u"a"}, {"Dash", u"--"}, {"Word", u"b"}}},
        ScanCase{"Bullets", u"*item ** *",
                 {{"Bullet", u"*"}, {"Word", u"item"}, {"Space", u" "}, {"Word", u"*"}, {"Bullet", u"*"},
                  {"Space", u" "}, {"Word", u"*"}}},
        ScanCase{"SeparatorLine", u"**** ---", {{"Separator", u"**** ---"}}},
        ScanCase{"SpacesAndTabs", u"a  b   c\td",
                 {{"Word", u"a"}, {"Space", u"  "}, {"Word", u"b"}, {"Tab", u"   "}, {"Word", u"c"}, {"Tab", u"\t"},
                  {"Word", u"d"}}},
        ScanCase{"LineBreaks", u"a\r\nb\rc\n",
                 {{"Word", u"a"}, {"Newline", u"\r\n"}, {"Word", u"b"}, {"Newline", u"\r"}, {"Word", u"c"},
                  {"Newline", u"\n"}}},
        ScanCase{"SentenceMarks", u"%end% %CONT%",
                 {{"EndOfSentence", u"%end%"}, {"Space", u" "}, {"ContinueSentence", u"%CONT%"}}},
        ScanCase{"QuotesAndDashes", u"\u201Ca\u201D ``b'' c\u2014d",
                 {{"OpenQuote", u"\u201C"}, {"Word", u"a"}, {"CloseQuote", u"\u201D"}, {"Space", u" "},
                  {"OpenQuote", u"``"}, {"Word", u"b"}, {"OpenQuote", u"''"}, {"Space", u" "}, {"Word", u"c"},
                  {"Dash", u"\u2014"}, {"Word", u"d"}}},
        ScanCase{"KanaAndKanjiRunIsOneWord", u"\u65E5\u672C\u8A9E\u3067\u3059", {{"Word", u"\u65E5\u672C\u8A9E\u3067\u3059"}}},
        ScanCase{"GreekThenCyrillicAreTwoWords", u"\u03B1\u03B2\u0434\u0430",
                 {{"Word", u"\u03B1\u03B2"}, {"Word", u"\u0434\u0430"}}},
        ScanCase{"AccentedLatinWord", u"caf\u00E9s na\u00EFve",
                 {{"Word", u"caf\u00E9s"}, {"Space", u" "}, {"Word", u"na\u00EFve"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Lexemes are matched on the joined text "12-34, x", not token by token. Neither the cut after the
// hyphen nor the Number type of the second piece shows in the result.
TEST_F(LexTokenizerTest, MatchesAcrossUpstreamTextTokens) {
    ScriptedSource source(generator, store);
    source.Text(u"12-").Text(u"34", tokentype::Number).Text(u", x");
    EXPECT_EQ(Scan(source), (std::vector<Lexeme>{{"NumberSequence", u"12-34"}, {"Word", u","}, {"Space", u" "},
                                                  {"Word", u"x"}}));
}

// A pass-through token that falls inside a lexeme comes out right after it: the EndOfSentence
// arrives at position 3 of "abcdef" and follows the whole word. The StopTranslating stands at
// position 7, on the border between the blank and "g", and keeps that place.
TEST_F(LexTokenizerTest, PassThroughTokensNeverSplitALexeme) {
    ScriptedSource source(generator, store);
    source.Text(u"abc").Bare(tokentype::EndOfSentence).Text(u"def ").Bare(tokentype::StopTranslating).Text(u"g");
    EXPECT_EQ(Scan(source), (std::vector<Lexeme>{{"Word", u"abcdef"}, {"EndOfSentence", u""}, {"Space", u" "},
                                                  {"StopTranslating", u""}, {"Word", u"g"}}));
}

// Unlike the pass-through tokens of the test before, a TokenBreak does cut the word, and it does
// not appear in the output itself. The unit U+0001 inside a text is different again: it comes out
// as a Space whose text is an ordinary blank.
TEST_F(LexTokenizerTest, TokenBreakForcesABoundaryAndBreakUnitsInTextAreBlanks) {
    ScriptedSource source(generator, store);
    source.Text(u"abc").Bare(tokentype::TokenBreak).Text(u"def\u0001g");
    EXPECT_EQ(Scan(source), (std::vector<Lexeme>{{"Word", u"abc"}, {"Word", u"def"}, {"Space", u" "}, {"Word", u"g"}}));
}

// A token of a text type with nothing in the store adds no units and makes no border, so "ab" and
// "c" still join. It is not passed through either.
TEST_F(LexTokenizerTest, TextWithoutStoredTextIsSkipped) {
    ScriptedSource source(generator, store);
    source.Text(u"ab").Bare(tokentype::Word).Text(u"c");
    EXPECT_EQ(Scan(source), (std::vector<Lexeme>{{"Word", u"abc"}}));
}

TEST_F(LexTokenizerTest, LongWordArrivesWholeAcrossSeveralReads) {
    std::u16string word;
    // The letters run through the alphabet over and over, so a piece that is lost, doubled or out
    // of place at a read border changes the word unless the shift is a multiple of 26.
    for (int k = 0; k < 10000; ++k) {
        word += static_cast<char16_t>(u'a' + k % 26);
    }
    ScriptedSource source(generator, store);
    source.Text(u"x ").Text(word).Text(u" y");
    std::vector<Lexeme> lexemes = Scan(source);
    // Five are "x", a blank, the word, a blank and "y". A word longer than kLongestRun would come
    // with an EndOfSentence on both sides and make it seven. ASSERT, because the lines below index
    // into the vector.
    ASSERT_EQ(lexemes.size(), 5u);
    EXPECT_EQ(lexemes[2], (Lexeme{"Word", word}));
    EXPECT_EQ(lexemes[4], (Lexeme{"Word", u"y"}));
}

TEST_F(LexTokenizerTest, ManyPiecesKeepTheirOrderAndPositions) {
    // Far more text than one scanner buffer: positions of pass-through
    // tokens must stay right after the buffer moves on.
    ScriptedSource source(generator, store);
    std::vector<Lexeme> expected;
    // The words "w0" to "w19999" with their blanks add up to 128,890 units. As every word is
    // different, a swapped or repeated piece shows at once.
    for (int k = 0; k < 20000; ++k) {
        std::u16string word = Widen("w" + std::to_string(k));
        source.Text(word + u" ");
        expected.push_back({"Word", word});
        expected.push_back({"Space", u" "});
        // True for k = 999, 1999 and so on, twenty times in all. Each mark comes after the blank
        // of its word, on a lexeme border, so it must appear exactly there and not one word early
        // or late.
        if (k % 1000 == 999) {
            source.Bare(tokentype::SkippedSent);
            expected.push_back({"SkippedSent", u""});
        }
    }
    EXPECT_EQ(Scan(source), expected);
}

// Calls NextToken directly, since Scan stops at the end of the input. A stage that reads ahead may
// ask again after the end, and each further call must answer EndOfFile.
TEST_F(LexTokenizerTest, KeepsAnsweringEndOfFile) {
    ScriptedSource source(generator, store);
    source.Text(u"a");
    LexTokenizer tokenizer(&source, &generator, &store);
    EXPECT_EQ(TokenTypeOf(tokenizer.NextToken()), tokentype::Word);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(TokenTypeOf(tokenizer.NextToken()), tokentype::EndOfFile);
    }
}

TEST_F(LexTokenizerTest, RunTooLongToScanIsHandedOnWholeAsASentenceOfItsOwn) {
    // One unit over the limit, the shortest run that is handed on unscanned. It is cut at unit 100
    // below to put a token inside it; that token must come after the closing EndOfSentence, so the
    // run stays in one piece.
    const std::u16string run(LexTokenizer::kLongestRun + 1, u'a');
    ScriptedSource source(generator, store);
    // A pass-through token inside the run follows it; the text around it is scanned as usual.
    source.Text(u"Before it. " + run.substr(0, 100)).Bare(tokentype::StopTranslating).Text(run.substr(100) + u" after");
    // The two EndOfSentence tokens around the run are added by the tokenizer and carry no text.
    // The blank in front of the run stays with the sentence before it.
    EXPECT_EQ(Scan(source), (std::vector<Lexeme>{{"Word", u"Before"},
                                                  {"Space", u" "},
                                                  {"Word", u"it"},
                                                  {"Period", u"."},
                                                  {"Space", u" "},
                                                  {"EndOfSentence", u""},
                                                  {"Word", run},
                                                  {"EndOfSentence", u""},
                                                  {"StopTranslating", u""},
                                                  {"Space", u" "},
                                                  {"Word", u"after"}}));
    // At the very start and the very end of the text, and a run just short enough to scan.
    const std::u16string longest(LexTokenizer::kLongestRun, u'b');
    // The limit is inclusive: a run of exactly kLongestRun units is an ordinary Word with no marks
    // around it.
    ScriptedSource edges(generator, store);
    edges.Text(run + u" " + longest + u" " + run);
    // The opening EndOfSentence is there even with no text before the run, and the closing one
    // even with nothing after it. The blanks stand outside the marks.
    EXPECT_EQ(Scan(edges), (std::vector<Lexeme>{{"EndOfSentence", u""},
                                                 {"Word", run},
                                                 {"EndOfSentence", u""},
                                                 {"Space", u" "},
                                                 {"Word", longest},
                                                 {"Space", u" "},
                                                 {"EndOfSentence", u""},
                                                 {"Word", run},
                                                 {"EndOfSentence", u""}}));
}

// Looks at the units alone and not at how they are divided or typed. Joined in order, the lexemes
// must give back the input, with nothing dropped, doubled or moved where a long match is given up.
TEST_F(LexTokenizerTest, EveryUnitComesOutOfLongRunsOfAnyKind) {
    const std::size_t longest = LexTokenizer::kLongestRun;
    // The first three texts hold a stretch longer than kLongestRun. The last two are three and
    // four units shorter than it, and open a pattern whose long blank stretch comes before its
    // other half.
    const std::u16string texts[] = {
        std::u16string(longest + 10, u' '),                     // one blank run
        u"--- " + std::u16string(2 * longest, u'-'),            // a separator line
        std::u16string(longest + 10, u'\u00E9'),               // Latin-1 letters
        u"(" + std::u16string(longest - 10, u' ') + u"555) x",  // a telephone number never ends
        u"12" + std::u16string(longest - 10, u' ') + u"/ 34",   // nor a number sequence
    };
    for (const std::u16string& text : texts) {
        ScriptedSource source(generator, store);
        source.Text(u"a " + text + u" z");
        std::u16string joined;
        // Marks added around an overlong run have empty texts and so do not disturb the sum.
        for (const Lexeme& lexeme : Scan(source)) joined += lexeme.text;
        // Compares inside EXPECT_TRUE so that a failure prints the length and not two very long
        // strings.
        EXPECT_TRUE(joined == u"a " + text + u" z") << "length " << text.size();
    }
}

TEST_F(LexTokenizerTest, LongRunsOfShortLexemesScanAsShortLexemes) {
    // Without the marks of an Internet name the run falls into its small lexemes;
    // with them further on, the name is still found from the start of the run.
    std::u16string slashes;
    std::vector<Lexeme> expected;
    // Makes 60,000 units without a single blank, which must come apart into 40,000 lexemes. A
    // scanner that searched the rest of the run for a name again at each lexeme would take time
    // growing with the square of the length.
    for (int k = 0; k < 20000; ++k) {
        slashes += u"ab/";
        expected.push_back({"Word", u"ab"});
        expected.push_back({"Word", u"/"});
    }
    EXPECT_EQ(Scan(slashes), expected);
    // The full stop comes only after two slashes, yet the name reaches back to the first "ab".
    EXPECT_EQ(Scan(u"ab/cd/ef.gh/ij x"),
              (std::vector<Lexeme>{{"InternetName", u"ab/cd/ef.gh/ij"}, {"Space", u" "}, {"Word", u"x"}}));
    // The colon and slash of "d:/e" make a name of that run alone. They lie beyond the blank, so
    // "a+b/c" still falls into its small lexemes.
    EXPECT_EQ(Scan(u"a+b/c d:/e"), (std::vector<Lexeme>{{"Word", u"a"},
                                                         {"Plus", u"+"},
                                                         {"Word", u"b"},
                                                         {"Word", u"/"},
                                                         {"Word", u"c"},
                                                         {"Space", u" "},
                                                         {"InternetName", u"d:/e"}}));
}

// The scanner with every rule at every position, as the rules are written.
class AllRulesTokenizer final : public LexTokenizer {
public:
    using LexTokenizer::LexTokenizer;

protected:
    // The base method is still called and its answer thrown away, so whatever else that call does
    // happens in both tokenizers. Answering true means the name rules are not left out wherever
    // the scanner asks.
    bool InternetNameMayStartHere() override {
        LexTokenizer::InternetNameMayStartHere();
        return true;
    }
};

// Has no expected lists: the tokenizer that tries all the rules is the measure for the one that
// skips some. A change to the name rules that InternetNameMayStartHere does not follow shows up
// here as a difference.
TEST_F(LexTokenizerTest, LeavingOutInternetNameRulesNeverChangesTheLexemes) {
    // Random texts over the units the Internet-name rules and their neighbours care about.
    const std::u16string alphabet = u"ab1Z.:/\\@<> ,;-_#*+'\"()\n\t%$e\u00E9\u65E5\u0001";
    // A fixed seed gives the same 3000 texts on every run, so a failing round number can be
    // reproduced. Being unsigned, the product below wraps around in a defined way.
    std::uint32_t seed = 12345;
    // A linear congruential step that returns the upper 16 bits, 0 to 65535. The low bits of such
    // a generator repeat after short periods and would make poor picks from the alphabet.
    const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int round = 0; round < 3000; ++round) {
        std::u16string text;
        // Gives 0 to 59 units, so the empty text can occur too.
        const std::size_t length = next() % 60;
        for (std::size_t k = 0; k < length; ++k) text += alphabet[next() % alphabet.size()];
        // Each tokenizer gets a source of its own, because reading uses a source up.
        ScriptedSource fast(generator, store);
        fast.Text(text);
        ScriptedSource full(generator, store);
        full.Text(text);
        LexTokenizer fastTokenizer(&fast, &generator, &store);
        AllRulesTokenizer fullTokenizer(&full, &generator, &store);
        // Compares types and texts, not the tokens themselves: both sides draw on one generator,
        // so their serials differ. ASSERT ends the test at the first round that differs.
        ASSERT_EQ(testing::Describe(testing::DrainTokens(fastTokenizer), store),
                  testing::Describe(testing::DrainTokens(fullTokenizer), store))
            << "round " << round;
    }
}

TEST_F(LexTokenizerTest, LexemesMadeOfCompoundTokensGetTheirComponents) {
    CompoundTokenDatabase compounds;
    ScriptedSource source(generator, store);
    // "x" + compound "AB" (components A, B) + "y" scan as one word "xABy".
    source.Text(u"x").Text(u"AB").Text(u"y z");
    // Each Text call adds one token to the source, so index 1 is "AB". It is fetched before the
    // scan because the components are filed under this very token.
    Token compound = source.Tokens()[1];
    // These two get no stored text; they are recognised below by being the same tokens.
    Token a = generator.NewToken(tokentype::Word);
    Token b = generator.NewToken(tokentype::Word);
    // Must be set before the tokenizer is drained, which is when it looks the components up.
    compounds.SetComponents(compound, {a, b});

    LexTokenizer tokenizer(&source, &generator, &store, &compounds);
    std::vector<Token> tokens = testing::DrainTokens(tokenizer);
    // The word "xABy", the blank and "z".
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(store.TextOf(tokens[0]), u"xABy");
    std::vector<Token> parts;
    // The new word gets components although none of the source's tokens covers it alone. The
    // compound is replaced by its own parts a and b, while the plain text on either side is
    // represented by tokens with the texts "x" and "y", in reading order.
    ASSERT_TRUE(compounds.GetComponents(tokens[0], parts));
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(store.TextOf(parts[0]), u"x");
    EXPECT_EQ(parts[1], a);
    EXPECT_EQ(parts[2], b);
    EXPECT_EQ(store.TextOf(parts[3]), u"y");
    // "z" contains no compound, so nothing is filed for it.
    EXPECT_FALSE(compounds.GetComponents(tokens[2], parts));
}

}  // namespace
}  // namespace mv
