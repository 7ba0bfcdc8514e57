// Sentence ends: the plain ender that honours marked ends, and the English
// rules of the finder.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/pipeline/english/code_line.h"
#include "engine/pipeline/markup_tag_queries.h"
#include "engine/pipeline/tests/sentence_test_support.h"

namespace mv {
namespace {

using testing::SentenceRun;
using testing::TestLexicon;
using Sentences = std::vector<std::string>;

// Lists the tokens by registry name in order, so a failed comparison shows "Newline" rather than a
// raw token value. A type the registry doesn't know still appears, as "#" and its number.
std::vector<std::string> TypeNames(const std::vector<Token>& tokens) {
    std::vector<std::string> names;
    for (Token token : tokens) {
        names.push_back(testing::TypeName(token));
    }
    return names;
}

// --- The plain ender -------------------------------------------------------

struct MarkedCase {
    // The lambda at the end of the instantiation makes this the last part of the test's name.
    // GoogleTest accepts only letters, digits and underscores there, and no name may occur twice
    // in a suite.
    const char* name;
    std::u16string text;
    std::vector<std::string> types;
};

class MarkedEnds : public ::testing::TestWithParam<MarkedCase> {};

// Compares the complete list, so a surplus token at the end fails just like a missing one. The
// drain drops EOF, which is why no case lists EndOfFile.
TEST_P(MarkedEnds, TokensOut) {
    SentenceRun run(std::make_unique<EnglishSentenceEnder>());
    run.Source().Text(GetParam().text);
    EXPECT_EQ(TypeNames(run.AllTokens()), GetParam().types);
}

// Open text gets a Newline at EOF unless it already ends in one, and then an EndOfSentence. Blank
// text gets the Newline but no end, and empty text gets nothing. A full stop alone ends nothing
// here, as "Ab. Cd" shows. In "a%end% %end% b" the first mark closes the sentence; only a blank
// has come since when the second arrives, so that one turns into IgnoredEndOfSentence. After
// ContinueSentence the next mark is ignored too, and the sentence runs on.
INSTANTIATE_TEST_SUITE_P(
    Ender, MarkedEnds,
    ::testing::Values(
        MarkedCase{"UnmarkedTextIsOneSentenceEndingInALineBreak", u"Ab. Cd",
                   {"Word", "Period", "Space", "Word", "Newline", "EndOfSentence"}},
        MarkedCase{"TextEndingInALineBreakGetsNoOther", u"Ab\n", {"Word", "Newline", "EndOfSentence"}},
        MarkedCase{"EmptyText", u"", {}},
        MarkedCase{"BlankTextHasNoSentence", u"  ", {"Space", "Newline"}},
        MarkedCase{"SecondMarkAfterBlanksIsIgnored", u"a%end% %end% b",
                   {"Word", "EndOfSentence", "Space", "IgnoredEndOfSentence", "Space", "Word", "Newline",
                    "EndOfSentence"}},
        MarkedCase{"ContinuedSentenceIgnoresTheMark", u"a %CONT%%end%b",
                   {"Word", "Space", "ContinueSentence", "IgnoredEndOfSentence", "Word", "Newline",
                    "EndOfSentence"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The SkippedSent token passes the tokenizer as it is and gets no EndOfSentence before or after
// it. Only the text that follows is closed with a Newline and an EndOfSentence.
TEST(SentenceEnder, SkippedSentenceEndsWhereItStands) {
    SentenceRun run(std::make_unique<EnglishSentenceEnder>());
    run.Source().Text(u"a ").Bare(tokentype::SkippedSent).Text(u"b");
    // The outer parentheses keep the preprocessor from taking the commas inside the braces for
    // separators of macro arguments. Expected lists with one element can do without them.
    EXPECT_EQ(TypeNames(run.AllTokens()),
              (std::vector<std::string>{"Word", "Space", "SkippedSent", "Word", "Newline", "EndOfSentence"}));
}

// --- The English rules -----------------------------------------------------

struct FinderCase {
    const char* name;
    std::u16string text;
    Sentences sentences;
};

class EnglishEnds : public ::testing::TestWithParam<FinderCase> {};

TEST_P(EnglishEnds, WithoutDictionaries) {
    SentenceRun run(std::make_unique<EnglishSentenceEndFinder>());
    // Entries are in upper case because TestCommonWords raises the word it is asked about before
    // the lookup: "The" is found as "THE". The list is passed by address and has to live until the
    // last pull.
    testing::TestCommonWords common({u"THE", u"A", u"IT", u"HE", u"ALL", u"NEXT"});
    // Ender() returns the base class, so the cast is valid only because the run above was built
    // with an EnglishSentenceEndFinder.
    static_cast<EnglishSentenceEndFinder&>(run.Ender()).SetCommonWords(&common);
    run.Source().Text(GetParam().text);
    EXPECT_EQ(run.Sentences(), GetParam().sentences);
}

// Many cases come in pairs that differ in one condition. A line ending in a semicolon closes its
// sentence when it starts with "Whereas" and runs on otherwise. After a long line "12." opens a
// list item, while "123." is read as part of the running sentence. A label line stops before a
// line at the margin but goes on into an indented one, and an address line stops before "Everyone"
// but not before "for". "A. The" splits because THE is on the common list, while "J. R. Tolkien"
// stays whole.
INSTANTIATE_TEST_SUITE_P(
    Finder, EnglishEnds,
    ::testing::Values(
        FinderCase{"TwoPlainSentences", u"The cat sat. The dog ran.", {"The cat sat.", "The dog ran."}},
        FinderCase{"TitleWithoutDictionariesEnds", u"Mr. Smith came.", {"Mr.", "Smith came."}},
        FinderCase{"AbbreviationBeforeANumber", u"See fig. 3 below.", {"See fig. 3 below."}},
        FinderCase{"TimeBeforeAZone", u"At 5 p.m. GMT we met.", {"At 5 p.m. GMT we met."}},
        FinderCase{"TimeBeforeADay", u"At 9 a.m. Monday we met.", {"At 9 a.m. Monday we met."}},
        FinderCase{"CopyrightNotice", u"Acme Inc. All rights reserved.", {"Acme Inc.", "All rights reserved."}},
        FinderCase{"CompanyOffice", u"Acme Co. Chairman Bob spoke.", {"Acme Co. Chairman Bob spoke."}},
        FinderCase{"TwoInitials", u"He met J. R. Tolkien there.", {"He met J. R. Tolkien there."}},
        FinderCase{"InitialBeforeACommonWord", u"I saw A. The man left.", {"I saw A.", "The man left."}},
        FinderCase{"LowerCaseFollowerKeepsGoing", u"It costs 5 dollars. or so.", {"It costs 5 dollars. or so."}},
        FinderCase{"QuestionAndExclamation", u"Is it? Yes! It is.", {"Is it?", "Yes!", "It is."}},
        FinderCase{"ExclamationInsideQuotesEndsAtTheQuote", u"He said \"Stop!\" Then he left.",
                   {"He said \"Stop!\"", "Then he left."}},
        FinderCase{"ClosingBracketAfterAFullStop", u"It ran. (As planned.) Then it stopped.",
                   {"It ran.", "(As planned.) Then it stopped."}},
        FinderCase{"WhereasClauseEndsAtItsLine", u"Whereas the parties agree;\nthe rest follows.",
                   {"Whereas the parties agree;", "the rest follows."}},
        FinderCase{"OtherSemicolonLinesGoOn", u"The parties agree;\nthe rest follows.",
                   {"The parties agree; the rest follows."}},
        FinderCase{"BlankLineEndsASentence", u"First words\n\nSecond words.", {"First words", "Second words."}},
        FinderCase{"ShortHeadingLine", u"Introduction\nThe system starts here and runs on for a good long while.",
                   {"Introduction", "The system starts here and runs on for a good long while."}},
        FinderCase{"LongLineBeforeANumberedLine",
                   u"This line is long enough to hold more than forty letters in all\n12. Next item here.",
                   {"This line is long enough to hold more than forty letters in all", "12. Next item here."}},
        FinderCase{"LinesOfBulletedItems",
                   u"Included tools are:\n\n* apt-get for retrieval of packages\n  from sources\n  * apt-cache for queries\n",
                   {"Included tools are:", "* apt-get for retrieval of packages from sources", "* apt-cache for queries"}},
        FinderCase{"LinesOfDashedItems", u"Steps:\n- Install the package\n- Remove the old files\n",
                   {"Steps:", "- Install the package", "- Remove the old files"}},
        FinderCase{"CodeLinesAreSentencesOfTheirOwn",
                   u"Configure it with this line, like\n    CC=\"ccache gcc\" ./configure\n    make install\nand it works.",
                   {"Configure it with this line, like", "CC=\"ccache gcc\" ./configure", "make install",
                    "and it works."}},
        FinderCase{"AnIndentedBlockAfterABlankLineIsCodeLineByLine",
                   u"It prints:\n\n    Hello, world.\n    Done in 3 seconds.\n\nThen it ends.",
                   {"It prints:", "Hello, world.", "Done in 3 seconds.", "Then it ends."}},
        FinderCase{"FencedLinesAreCodeLines",
                   u"Build it like this:\n```sh\nmake\nThe text of a fenced block stays as it is\n```\nand it works.",
                   {"Build it like this:", "```sh", "make", "The text of a fenced block stays as it is", "```",
                    "and it works."}},
        FinderCase{"TildeFenceIsNotClosedByBackticks",
                   u"Example:\n~~~\nmake\n```\nmake install\n~~~\nThe text goes on in this line for a while.",
                   {"Example:", "~~~", "make", "```", "make install", "~~~",
                    "The text goes on in this line for a while."}},
        FinderCase{"IndentedProseGoesOn", u"The first part of the text\n    goes on in this indented line here.",
                   {"The first part of the text goes on in this indented line here."}},
        FinderCase{"StarInsideALineIsNoBullet", u"Multiply a * b by\nthe count of all the items in the long list.",
                   {"Multiply a * b by the count of all the items in the long list."}},
        FinderCase{"ThreeDigitsAreNoListNumber",
                   u"This line is long enough to hold more than forty letters in all\n123. Next item here.",
                   {"This line is long enough to hold more than forty letters in all 123.", "Next item here."}},
        FinderCase{"LabelLineBeforeALineAtTheMargin",
                   u"Note: this explanation is long enough to pass forty letters easily\nSecond line starts here.",
                   {"Note: this explanation is long enough to pass forty letters easily", "Second line starts here."}},
        FinderCase{"LabelLineBeforeAnIndentedLine",
                   u"Note: this explanation is long enough to pass forty letters easily\n  Second line starts here.",
                   {"Note: this explanation is long enough to pass forty letters easily Second line starts here."}},
        FinderCase{"LineEndingInAWebAddress",
                   u"Copyright (C) 2020 The Example Project Group <https://example.org/>\nEveryone may copy it.",
                   {"Copyright (C) 2020 The Example Project Group <https://example.org/>", "Everyone may copy it."}},
        FinderCase{"LineEndingInAMailAddress",
                   u"Reports go to the team of the project at <bugs@example.org>\nThey answer within a week.",
                   {"Reports go to the team of the project at <bugs@example.org>", "They answer within a week."}},
        FinderCase{"AddressLineBeforeALowerCaseLineGoesOn",
                   u"The files of the release are kept at <https://example.org/>\nfor a year after it.",
                   {"The files of the release are kept at <https://example.org/> for a year after it."}},
        FinderCase{"SeparatorLineStartsASentence", u"Some text ----- More text.", {"Some text", "-----", "More text."}},
        FinderCase{"ContinueMarkAfterAFullStop", u"First part.%CONT% Second part.",
                   {"First part.%CONT% Second part."}},
        FinderCase{"BulletAfterText", u"Buy milk \u2022 Buy bread", {"Buy milk", "\u2022 Buy bread"}},
        FinderCase{"MarkedEndsStillCount", u"no end here%end%and here", {"no end here", "and here"}}),
    [](const auto& info) { return std::string(info.param.name); });

class FinderWithLexicon : public ::testing::Test {
protected:
    Sentences Run(const std::u16string& text) {
        SentenceRun run(std::make_unique<EnglishSentenceEndFinder>());
        // The finder gets a copy of the lexicon as it stands now, so a list changed later has an
        // effect only on the next call of Run, which builds a new pipeline.
        run.Ender().SetDictionaries({std::make_shared<TestLexicon>(lexicon)});
        run.Source().Text(text);
        return run.Sentences();
    }
    // All its lists start unset, which means no answer rather than the answer false. A test fills
    // in only the lists it is about.
    TestLexicon lexicon;
};

TEST_F(FinderWithLexicon, TitleOnTheCannotEndListKeepsTheSentence) {
    lexicon.cannotEnd = std::set<std::string>{"Mr"};
    EXPECT_EQ(Run(u"Mr. Smith came."), Sentences{"Mr. Smith came."});
    // The list only matters for the word on it.
    EXPECT_EQ(Run(u"Dr. Smith came."), (Sentences{"Dr.", "Smith came."}));
}

// A list that is present but empty answers false for each word, where an unset one gives no
// answer. For this text both lead to the same split; the bracket test further down has a text
// where they differ.
TEST_F(FinderWithLexicon, EmptyListsBehaveLikeNoDictionary) {
    lexicon.cannotEnd = std::set<std::string>{};
    lexicon.canUseUpPeriod = std::set<std::string>{};
    EXPECT_EQ(Run(u"Mr. Smith came."), (Sentences{"Mr.", "Smith came."}));
}

// "Inc" is listed as a word that cannot end a sentence and the split still comes, so the rule for
// "All rights reserved" has to win over the list.
TEST_F(FinderWithLexicon, CopyrightNoticeEndsEvenAfterAListedWord) {
    lexicon.cannotEnd = std::set<std::string>{"Inc"};
    EXPECT_EQ(Run(u"Acme Inc. All rights reserved."), (Sentences{"Acme Inc.", "All rights reserved."}));
}

TEST_F(FinderWithLexicon, IdiomAroundAnExclamationMark) {
    EXPECT_EQ(Run(u"Yahoo! Mail is free."), (Sentences{"Yahoo!", "Mail is free."}));
    // TestLexicon looks idioms up by the PunctuationMarkKind of the mark, so the key 2 must be the
    // kind of "!" for this list to be found. The 5 is the index of "!" in "Yahoo! Mail", counted
    // from zero.
    lexicon.idioms[2] = {PunctuationIdiom{"Yahoo! Mail", 5}};
    EXPECT_EQ(Run(u"Yahoo! Mail is free."), Sentences{"Yahoo! Mail is free."});
    // The pattern must match on both sides of the mark.
    EXPECT_EQ(Run(u"Yippee! Mail is free."), (Sentences{"Yippee!", "Mail is free."}));
}

TEST_F(FinderWithLexicon, ClosingBracketEndsOnlyWhenItsTextCannotUseUpTheFullStop) {
    // Without the list every bracketed text may own its full stop.
    EXPECT_EQ(Run(u"It ran. (As planned.) Then it stopped."), (Sentences{"It ran.", "(As planned.) Then it stopped."}));
    // An empty set says of each word that it cannot use up the full stop. The one inside the
    // bracket is then free to close the sentence, and a second split appears after the bracket.
    lexicon.canUseUpPeriod = std::set<std::string>{};
    EXPECT_EQ(Run(u"It ran. (As planned.) Then it stopped."),
              (Sentences{"It ran.", "(As planned.)", "Then it stopped."}));
}

TEST_F(FinderWithLexicon, DictionaryCommonWordsComeBeforeTheChainsList) {
    const std::u16string text = u"I live in the U.S. The weather is nice.";
    // The chain's list alone: "The" is common, so the full stop ends the sentence.
    SentenceRun fallback(std::make_unique<EnglishSentenceEndFinder>());
    testing::TestCommonWords chainList({u"THE"});
    static_cast<EnglishSentenceEndFinder&>(fallback.Ender()).SetCommonWords(&chainList);
    fallback.Source().Text(text);
    EXPECT_EQ(fallback.Sentences(), (Sentences{"I live in the U.S.", "The weather is nice."}));
    // A dictionary that carries the list answers first, even where it disagrees.
    lexicon.common = std::set<std::string>{"weather"};
    SentenceRun run(std::make_unique<EnglishSentenceEndFinder>());
    run.Ender().SetDictionaries({std::make_shared<TestLexicon>(lexicon)});
    // Both lists are set now. The dictionary's list holds just "weather", so for "The" it answers
    // false, and that answer stands although the chain's list has THE. The full stop of "U.S."
    // therefore ends nothing.
    static_cast<EnglishSentenceEndFinder&>(run.Ender()).SetCommonWords(&chainList);
    run.Source().Text(text);
    EXPECT_EQ(run.Sentences(), Sentences{"I live in the U.S. The weather is nice."});
}

// Here the word after the full stop decides: "pens" is on no list, but "Etc" may not begin a
// sentence, so there is no split.
TEST_F(FinderWithLexicon, WordThatCannotBeginASentence) {
    lexicon.cannotBegin = std::set<std::string>{"Etc"};
    EXPECT_EQ(Run(u"Bring pens. Etc is fine."), Sentences{"Bring pens. Etc is fine."});
}

// The text is 2600 words with a blank after each, without a mark or a line break. With no end to
// be found, the finder puts one right after the first token, and the blank that followed that word
// comes out next.
TEST(SentenceEndFinder, WindowWithoutAnEndIsCutAfterItsFirstToken) {
    SentenceRun run(std::make_unique<EnglishSentenceEndFinder>());
    std::u16string text;
    for (int k = 0; k < 2600; ++k) {
        text += u"a ";
    }
    run.Source().Text(text);
    EXPECT_EQ(testing::TypeName(run.Ender().NextToken()), "Word");
    EXPECT_EQ(testing::TypeName(run.Ender().NextToken()), "EndOfSentence");
    EXPECT_EQ(testing::TypeName(run.Ender().NextToken()), "Space");
}

TEST(SentenceEndFinder, HeadingNumbersAreRecorded) {
    SentenceRun run(std::make_unique<EnglishSentenceEndFinder>());
    std::set<std::uint32_t> numbering;
    // The set belongs to the test and is filled while tokens are pulled, so it is read only after
    // the drain. It holds serials, not whole tokens.
    run.Ender().SetNumberingSet(&numbering);
    run.Source().Text(u"Chapter 3. The start of it all.");
    std::vector<Token> tokens = run.AllTokens();
    // One sentence: the heading's full stop does not end it, and is recorded.
    int ends = 0;
    // An ordered set has its smallest serial first. The last check takes that one for the full
    // stop after "3", which relies on serials growing in the order tokens are made.
    std::set<std::uint32_t> periods;
    for (Token token : tokens) {
        ends += TokenTypeOf(token) == tokentype::EndOfSentence;
        if (TokenTypeOf(token) == tokentype::Period) {
            periods.insert(TokenSerialOf(token));
        }
    }
    EXPECT_EQ(ends, 1);
    // Two full stops are expected, after "3" and after "all". This has to be an ASSERT, because
    // *periods.begin() on an empty set would be undefined.
    ASSERT_EQ(periods.size(), 2u);
    EXPECT_EQ(numbering, std::set<std::uint32_t>{*periods.begin()});
}

TEST(SentenceEndFinder, FinalPunctuationOfASentence) {
    TokenIdGenerator generator;
    auto make = [&](std::initializer_list<std::uint32_t> types) {
        std::vector<Token> tokens;
        for (std::uint32_t type : types) {
            tokens.push_back(generator.NewToken(type));
        }
        return tokens;
    };
    namespace tt = tokentype;
    // The blank and the two end tokens behind the full stop must be looked past, as must the
    // closing quote in the next check. A Newline is different: two lines down it counts as a final
    // mark itself, straight after a word.
    EXPECT_TRUE(EndsWithFinalPunctuation(make({tt::Word, tt::Period, tt::Space, tt::EndOfSentence, tt::EndOfFile})));
    EXPECT_TRUE(EndsWithFinalPunctuation(make({tt::Word, tt::QuestionMark, tt::CloseQuote, tt::EndOfSentence})));
    EXPECT_TRUE(EndsWithFinalPunctuation(make({tt::Word, tt::Newline, tt::EndOfSentence})));
    EXPECT_FALSE(EndsWithFinalPunctuation(make({tt::Word, tt::CloseParen, tt::EndOfSentence})));
    EXPECT_FALSE(EndsWithFinalPunctuation(make({tt::Word, tt::Colon, tt::Tab})));
    // With only a closing quote, or only a blank and EOF, the search reaches the front of the list
    // without a mark and must give false rather than read past it.
    EXPECT_FALSE(EndsWithFinalPunctuation(make({tt::CloseQuote})));
    EXPECT_FALSE(EndsWithFinalPunctuation(make({tt::Space, tt::EndOfFile})));
}

// --- Markup: line rules inside preformatted text -----------------------------

// Markup tokens carry their tag text; "<PRE>" and "</PRE>" are all we need.
class FakeMarkupTags : public MarkupTagQueries {
public:
    bool IsMarkupToken(Token token) const override {
        return TokenTypeOf(token) == tokentype::MarkupStartTag || TokenTypeOf(token) == tokentype::MarkupEndTag;
    }
    bool ParseMarkup(const char16_t* text, std::size_t length, std::u16string* name, int* kind) const override {
        std::u16string_view view(text, length);
        // The size check comes first, so front(), back() and view[1] are not read on too short a
        // text. It turns down "<>" as well, which has no name.
        if (view.size() < 3 || view.front() != u'<' || view.back() != u'>') {
            return false;
        }
        // For "</PRE>" of length 6 the name is cut from index 2 with length 6 - 3 = 3, and for
        // "<PRE>" of length 5 from index 1 with length 5 - 2 = 3. Both give "PRE".
        bool end = view[1] == u'/';
        if (name != nullptr) {
            *name = std::u16string(view.substr(end ? 2 : 1, view.size() - (end ? 3 : 2)));
        }
        if (kind != nullptr) {
            *kind = end ? kEndTag : kStartTag;
        }
        return true;
    }
    bool IsSGMLKind() const override { return true; }
};

TEST(SentenceEndFinder, LineBreaksCountOnlyInsidePreformattedText) {
    FakeMarkupTags tags;
    auto run = [&](bool pre) {
        SentenceRun r(std::make_unique<EnglishSentenceEndFinder>());
        r.Ender().SetMarkupTags(&tags);
        r.Ender().SetLineBreakRules(false);  // as the markup chains do
        if (pre) {
            r.Source().Text(u"<PRE>", tokentype::MarkupStartTag);
        }
        r.Source().Text(u"Title\nBody text goes on here.");
        if (pre) {
            r.Source().Text(u"</PRE>", tokentype::MarkupEndTag);
        }
        // This part lies outside the tags in both runs, so its line breaks must stay plain blanks
        // even after a PRE block has been open.
        r.Source().Text(u"\nMore\nwords.");
        return r.Sentences();
    };
    EXPECT_EQ(run(false), (Sentences{"Title Body text goes on here.", "More words."}));
    // Tags have text, so they show up in the sentences. The end tag comes after the full stop that
    // closed the body and so opens the next sentence.
    EXPECT_EQ(run(true), (Sentences{"<PRE>Title", "Body text goes on here.", "</PRE> More words."}));
}

}  // namespace
}  // namespace mv

// Indent and content count together. At four columns "make install" is code, while at two the same
// words are not, and a line there needs marks of code such as an assignment. List items and
// wrapped prose stay text even at four columns.
TEST(CodeLine, IndentedCommandsAreCodeAndIndentedProseIsNot) {
    const struct {
        std::u16string_view line;
        bool code;
    } cases[] = {
        {u"    CC=\"ccache gcc\" ./configure", true},
        {u"    make install", true},
        {u"\tgcc -o binary objs/foo.o", true},
        {u"  export PATH=\"/usr/lib/ccache:$PATH\"", true},  // two columns with the marks of code
        {u"        if ( ccache gcc -o foo.o -c foo.c ) ; \\", true},
        {u"    # a comment of a script", true},
        {u"make install", false},                             // not indented
        {u"  make install", false},                           // two columns without marks
        {u"  building a new request, and use of response() will reduce", false},  // wrapped prose
        {u"    Set CC=gcc in the environment before you build.", false},
        {u"    goes on in this indented line here.", false},
        {u"    the quick brown fox jumps over", false},          // a wrapped line of prose
        {u"    - item of a list", false},
        {u"    12. item of a list", false},
        {u"    ", false},
        {u"  CC=cc ./configure", true},                       // a variable set for the command
        {u"  PATH=$HOME/bin:$PATH make", true},
        {u"  Note=the value is read once at the start of the run, then kept", false},  // prose
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mv::IsIndentedCodeLine(c.line), c.code) << std::string(c.line.begin(), c.line.end());
    }
}

// What stands before a line can outweigh how it reads: the sentence about the cat is text after a
// blank line, but code once the paragraph before ends in a colon. In a list item, four columns are
// a further paragraph of the item and eight are code.
TEST(CodeLine, BlocksIndentedAfterABlankLineAreCodeWhateverTheyReadLike) {
    using Context = mv::IndentedBlockContext;
    const Context afterBlank{.afterBlankLine = true};
    const Context afterColon{.afterBlankLine = true, .paragraphEndsWithColon = true};
    const Context inBlock{.afterCodeLine = true};
    // The paragraph before is itself indented by 4, so a line at 4 columns is no deeper and counts
    // as text, while one at 8 is code.
    const Context indentedText{.afterBlankLine = true, .paragraphIndent = 4};
    const Context listItem{.afterBlankLine = true, .paragraphInListItem = true};
    const struct {
        std::u16string_view line;
        Context context;
        bool code;
    } cases[] = {
        {u"    Hello, world.", afterBlank, true},  // a program's output
        {u"    Done in 3 seconds.", inBlock, true},
        {u"    The cat sleeps on the warm floor of the kitchen.", afterBlank, false},  // an indented sentence
        {u"    The cat sleeps on the warm floor of the kitchen.", afterColon, true},   // announced
        {u"    Hello, world.", Context{}, false},                                     // no blank line before
        {u"    Hello, world.", indentedText, false},  // the text around is indented as far
        {u"        Hello, world.", indentedText, true},
        {u"    A paragraph of the item goes on.", listItem, false},
        {u"        make install", listItem, true},
        {u"  Hello, world.", afterBlank, false},
        {u"    ", afterBlank, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mv::IsIndentedBlockLine(c.line, c.context), c.code) << std::string(c.line.begin(), c.line.end());
    }
}

// A fence needs at least three marks and may be indented by two columns but not by four. A word
// such as "sh" may follow it, but more backticks further on make the line inline code.
TEST(CodeLine, CodeFencesOpenAndCloseBlocks) {
    const struct {
        std::u16string_view line;
        // The character the fence is made of, or 0 when the line is no fence. Which one it is
        // matters for closing: the tilde block in the finder cases goes on past a line of
        // backticks.
        char16_t mark;
    } cases[] = {
        {u"```", u'`'},
        {u"```sh", u'`'},
        {u"  ````python", u'`'},
        {u"~~~", u'~'},
        {u"~~~ text", u'~'},
        {u"``", 0},                  // too short: a quotation mark of old typewriter text
        {u"```a``` b", 0},           // inline code
        {u"    ```", 0},             // indented four: a code line, not a fence
        {u"Use ``` to fence code.", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mv::CodeFenceMark(c.line), c.mark) << std::string(c.line.begin(), c.line.end());
    }
}
