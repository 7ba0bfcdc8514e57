// Token preparation: from one sentence's tokens to the words, groups and
// pseudo-word readings of its analysis.
#include <gtest/gtest.h>

#include "engine/analysis/tests/sentence_tokens.h"
#include "engine/analysis/token_preparer.h"

namespace mv {
namespace {

using namespace testing;
using namespace tokentype;

// Turns short lists of typed tokens into words, word groups and pseudo-word readings and compares
// these with the expected ones. Prepare makes the tokens with a fresh generator and store, hands
// both to a TokenPreparer and returns the three lists it filled. Texts flattens the words into one
// string, so that a table row can spell out a whole sentence. Line builds token lists from plain
// text for the heading cases. The tests start with texts and sentence ends and go on to offsets,
// flags, groups, compounds and colons.
struct Prepared {
    std::vector<WordRecord> words;
    std::vector<WordGroup> groups;
    std::vector<PseudoWordReading> readings;

    // Texts joined by "|", zero-width words marked with "@".
    std::string Texts() const {
        std::string joined;
        for (const WordRecord& word : words) {
            if (!joined.empty()) joined += '|';
            joined += word.text;
            // Equal start and end mean that the word covers no source text of its own. A zxjTITLE
            // put in after "there" shows as "zxjTITLE@", while the zxjDOTDOT of a run of periods
            // has a width and shows without the mark.
            if (word.start == word.end) joined += '@';
        }
        return joined;
    }
};

// sentenceEnds holds indexes into parts. They fit the token list because Make creates one token
// for each part, in order, and puts EndOfSentence behind them.
Prepared Prepare(const std::vector<TypedText>& parts, const std::set<std::uint32_t>& sentenceEnds = {}) {
    SentenceTokens sentence;
    const std::vector<Token> tokens = sentence.Make(parts);
    // The preparer gets the address of this set and of the store, so both have to live until Run
    // has returned.
    std::set<std::uint32_t> ends;
    // The preparer knows sentence ends by token serial, not by position, so each index is
    // translated first; at() throws if an index is out of range.
    for (std::uint32_t index : sentenceEnds) ends.insert(TokenSerialOf(tokens.at(index)));
    TokenPreparer preparer(&sentence.generator);
    preparer.SetTextStore(&sentence.store);
    preparer.SetSentenceEndTokens(&ends);
    Prepared prepared;
    preparer.Run(prepared.words, prepared.groups, prepared.readings, tokens);
    return prepared;
}

// A sentence is closed by one last word. If it has no terminator, a zero-width zxjTITLE or similar
// mark is put in; if its period or question mark stands before a closing quote, a second,
// zero-width one follows the quote. Hence "go", Period, CloseQuote gives
// "go|zxjPRDor0|zxjCLOSEQ|.@".
TEST(TokenPreparation, WordsAndPseudoWords) {
    struct Case {
        const char* name;
        std::vector<TypedText> tokens;
        const char* words;
    };
    // Spaces make no words, but they decide what joins: "Mr" and a period give "Mr.", with a space
    // between them "Mr|.". Tabs give zxjTAB except at the end of the sentence and after a comma,
    // and a comma before a closing quote moves behind it. The suffix split from "10AM" has no
    // width, while "p.m." in "10p.m" with its period has one.
    const Case cases[] = {
        {"a run of periods", {W("Wait"), Pd(), Pd(), Pd()}, "Wait|zxjDOTDOT|."},
        {"two periods between words", {W("a"), Pd(), Pd(), W("b")}, "a|zxjDOTDOT|.|b|zxjTITLE@"},
        {"attached period of an abbreviation", {W("Mr"), Pd(), Sp(), W("Smith"), Pd()}, "Mr.|Smith|."},
        {"period after a space", {W("Mr"), Sp(), Pd(), Sp(), W("Smith"), Pd()}, "Mr|.|Smith|."},
        {"time suffix", {W("at"), Sp(), W("10AM")}, "at|10|a.m@|zxjTITLE@"},
        {"time suffix and period", {W("at"), Sp(), W("10p.m"), Pd(), Sp(), W("Go"), Pd()}, "at|10|p.m.|Go|."},
        {"quote-final period",
         {W("He"), Sp(), W("said"), Sp(), T(OpenQuote, "\""), W("go"), Pd(), T(CloseQuote, "\"")},
         "He|said|zxjOPENQ|go|zxjPRDor0|zxjCLOSEQ|.@"},
        {"quote-final question mark", {W("Why"), T(QuestionMark, "?"), T(CloseQuote, "\"")},
         "Why|zxjQMARKor0|zxjCLOSEQ|zxjQMARKorPRD@"},
        {"no terminator", {W("Hello"), Sp(), W("there")}, "Hello|there|zxjTITLE@"},
        {"question mark ends it", {W("Why"), T(QuestionMark, "?")}, "Why|?"},
        {"tabs at the end", {W("a"), T(Tab, "\t"), W("b"), T(Tab, "\t"), T(Tab, "\t"), W("c"), T(Tab, "\t")},
         "a|zxjTAB|b|zxjTAB|zxjTAB|c|zxjTITLE@"},
        {"tab after a comma", {W("a"), W(","), T(Tab, "\t"), W("b"), Pd()}, "a|,|b|."},
        {"comma before a closing quote", {T(OpenQuote, "\""), W("Yes"), W(","), T(CloseQuote, "\""), W("he"), Pd()},
         "zxjOPENQ|Yes|zxjCLOSEQ|,|he|."},
        {"dashes, minus and bullets",
         {T(Bullet, "*"), W("a"), T(Dash, "--"), T(Minus, "-"), N("5"), T(Plus, "+"), T(NonClosingHyphen, "-"), Pd()},
         "zxjBULLET|a|zxjDASH|zxjMINUS|5|zxjPLUS|zxqHYPHEN|."},
        // emphasis marks glued to the words they enclose set them off as a quotation does, each
        // pair by pseudo-words of its own mark
        {"emphasis around a word", {W("Run"), Sp(), W("*"), W("make"), W("*"), Sp(), W("first"), Pd()},
         "Run|zxjSTAROPEN|make|zxjSTARCLOSE|first|."},
        {"emphasis around two words", {W("is"), Sp(), W("_"), W("very"), Sp(), W("big"), W("_"), Pd()},
         "is|zxjLINEOPEN|very|big|zxjLINECLOSE|."},
        {"double marks", {W("**"), W("Note"), W("**"), W(":"), Sp(), W("__"), W("read"), W("__"), Pd()},
         "zxjSTAR2OPEN|Note|zxjSTAR2CLOSE|:|zxjLINE2OPEN|read|zxjLINE2CLOSE|."},
        {"emphasis inside a quotation",
         {T(OpenQuote, "\""), W("*"), W("no"), W("*"), T(CloseQuote, "\""), Pd()},
         "zxjOPENQ|zxjSTAROPEN|no|zxjSTARCLOSE|zxjCLOSEQ|."},
        {"marks between blanks", {N("2"), Sp(), W("*"), Sp(), N("3"), Sp(), W("*"), Sp(), N("4"), Pd()}, "2|*|3|*|4|."},
        {"unlike marks", {W("*"), W("a"), W("_"), Pd()}, "*|a|_|."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Prepare(c.tokens).Texts(), c.words);
    }
}

// Splits at single blanks and puts a Space token between the words. An empty text gives one Word
// token without text.
std::vector<TypedText> Line(const std::string& text) {
    std::vector<TypedText> parts;
    std::size_t at = 0;
    while (at <= text.size()) {
        // Without a further blank find returns npos, which is cut to the text's size; the last
        // word then ends there, and the next start lies past the end and stops the loop.
        const std::size_t space = std::min(text.find(' ', at), text.size());
        const std::string word = text.substr(at, space - at);
        if (!parts.empty()) parts.push_back(Sp());
        if (word == ".") {
            // Overwrites the Space just added, so the period is attached to the word before it:
            // "Bug ." gives Word, Period. A "." therefore must not be the first thing in the line.
            parts.back() = Pd();
        } else {
            parts.push_back(W(word));
        }
        at = space + 1;
    }
    return parts;
}

// A line without a stop is closed by zxjTITLE if it reads as a heading and by zxjCR if not.
// Capitals alone do not make a heading: the six words of "Paid Professional Support For Your
// Company" do, the ten of the quick brown fox line do not.
TEST(TokenPreparation, AHeadingEndsWithItsOwnLineEnd) {
    // words separated by blanks; a "." ends the line with a period
    const std::pair<const char*, const char*> cases[] = {
        {"Report a Bug", "zxjTITLE"},
        {"Previous topic", "zxjTITLE"},
        {"Paid Professional Support For Your Company", "zxjTITLE"},
        {"Installation", "zxjTITLE"},
        {"Acid transactions , even after power loss", "zxjCR"},
        {"The Quick Brown Fox Jumps Over The Lazy Dog Again", "zxjCR"},
        {"Report a Bug .", "."},
        // a verb before a determiner asks, with or without its stop
        {"Open the file", "zxjCR"},
        {"Check your settings", "zxjCR"},
        {"About the author", "zxjTITLE"},
        {"Using the library", "zxjTITLE"},
        {"How to install the local certificates", "zxjTITLE"},
        {"How to install the local certificates .", "."},
        // a line all in capitals reads as its title-case spelling would
        {"WARRANTY", "zxjTITLE"},
        {"KNOWN BUGS", "zxjTITLE"},
        {"OPEN THE FILE", "zxjCR"},
        {"READ THE MANUAL FIRST .", "."},
        {"THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG AGAIN", "zxjCR"},
    };
    for (const auto& [line, end] : cases) {
        SCOPED_TRACE(line);
        const Prepared p = Prepare(Line(line));
        // back() on an empty list would be undefined, so this check has to stop the case first.
        ASSERT_FALSE(p.words.empty());
        EXPECT_EQ(p.words.back().text, end);
    }
}

TEST(TokenPreparation, OffsetsAreNarrowBytesAndPseudoWordsHaveNoWidth) {
    const Prepared p = Prepare({W("\xE6\x97\xA5\xE6\x9C\xAC"), Sp(), W("ok")});  // two double-byte characters
    ASSERT_EQ(p.words.size(), 3u);
    EXPECT_EQ(p.words[0].start, 0);
    // Each character takes three bytes in the UTF-8 literal but two in the narrow text, so the
    // word ends at 4 and, after the blank, "ok" starts at 5.
    EXPECT_EQ(p.words[0].end, 4);
    EXPECT_EQ(p.words[1].start, p.words[0].end + 1);
    EXPECT_TRUE(p.words[0].spaceFollows);
    EXPECT_FALSE(p.words[1].spaceFollows);
    // The closing mark that was put in sits at the end of the last real word with no width, so
    // offsets never point past the source text.
    EXPECT_EQ(p.words[2].start, p.words[1].end);
    EXPECT_EQ(p.words[2].end, p.words[1].end);
}

TEST(TokenPreparation, SentenceEndPeriodsAreNotMerged) {
    // Token 1 (the period after "No") ends a numbered item.
    EXPECT_EQ(Prepare({W("No"), Pd(), Sp(), N("5"), Pd()}, {1}).Texts(), "No|.|5|.");
    // The same tokens without a marked end: now the period joins its abbreviation and "No." is one
    // word.
    EXPECT_EQ(Prepare({W("No"), Pd(), Sp(), N("5"), Pd()}).Texts(), "No.|5|.");
}

TEST(TokenPreparation, TimeNumbersCarryTheirFlags) {
    const Prepared am = Prepare({N("10AM")});
    ASSERT_GE(am.words.size(), 2u);
    // 10 can be an hour, so the number gets both flags; the 30 below cannot and gets only
    // kTimeNumber.
    EXPECT_EQ(am.words[0].readingFlags, WordRecord::kTimeNumber | WordRecord::kHourNumber);
    const Prepared pm = Prepare({N("30pm")});
    EXPECT_EQ(pm.words[0].readingFlags, WordRecord::kTimeNumber);
    // A mark written apart from its hour is the time of day too; after any other word it is
    // the verb, and after a year or the minutes of a time the number keeps its own reading.
    const Prepared apart = Prepare({N("2"), Sp(), W("PM"), Pd()});
    EXPECT_EQ(apart.Texts(), "2|p.m|.");
    EXPECT_EQ(apart.words[0].readingFlags, WordRecord::kTimeNumber | WordRecord::kHourNumber);
    // "q@" is what the measure-unit splitter writes for "am" after a number; here it becomes the
    // same "a.m" as the other spellings.
    EXPECT_EQ(Prepare({N("9"), W("q@"), Pd()}).Texts(), "9|a.m|.");
    EXPECT_EQ(Prepare({W("I"), Sp(), W("am"), Pd()}).Texts(), "I|am|.");
    const Prepared year = Prepare({N("1999"), Sp(), W("am"), Pd()});
    EXPECT_EQ(year.Texts(), "1999|am|.");
    EXPECT_EQ(year.words[0].readingFlags, 0);
    const Prepared clock = Prepare({N("10"), W(":"), N("30"), Sp(), W("am"), Pd()});
    EXPECT_EQ(clock.Texts(), "10|:|30|a.m|.");
    // Word 2 is the 30, after 10 and the colon. The mark still turns into "a.m", but the minutes
    // get no time flags.
    EXPECT_EQ(clock.words[2].readingFlags, 0);
    EXPECT_EQ(Prepare({W("am")}).Texts(), "am|zxjTITLE@");
    // A word that merely ends in "am" is not split, as there is no number before it.
    EXPECT_EQ(Prepare({W("Ram")}).Texts(), "Ram|zxjTITLE@");

    const Prepared quoted = Prepare({W("go"), Pd(), T(CloseQuote, "\"")});
    // Words 1 and 3 are two readings of one period, before and after the closing quote. Both carry
    // the flag, and the second has no token because it was put in.
    EXPECT_EQ(quoted.words[1].readingFlags, WordRecord::kSentenceFinalAlternative);
    EXPECT_EQ(quoted.words[3].readingFlags, WordRecord::kSentenceFinalAlternative);
    EXPECT_EQ(quoted.words[3].token, kNoWordToken);
}

TEST(TokenPreparation, CapitalSequences) {
    struct Case {
        const char* name;
        std::vector<TypedText> tokens;
        // First and last word of each group, both included. Indexes count prepared words, so
        // spaces do not count and "J" with its period is one word: in "by Free Software
        // Foundation, Inc." the group runs from 1 to 5, with the comma as word 4.
        std::vector<std::pair<int, int>> groups;
    };
    const Case cases[] = {
        {"X of Y", {W("the"), Sp(), W("Bank"), Sp(), W("of"), Sp(), W("England"), Sp(), W("said"), Pd()}, {{1, 3}}},
        {"X of lower case", {W("Bank"), Sp(), W("of"), Sp(), W("trees"), Pd()}, {}},
        {"two joiners end it", {W("Bank"), Sp(), W("of"), Sp(), W("the"), Sp(), W("West"), Pd()}, {}},
        {"day name ends it", {W("Acme"), Sp(), W("Corp"), Sp(), W("Monday"), Pd()}, {{0, 1}}},
        {"ampersand", {W("Smith"), Sp(), W("&"), Sp(), W("Wesson"), Pd()}, {{0, 2}}},
        {"initial", {W("J"), Pd(), Sp(), W("Smith"), Sp(), W("came"), Pd()}, {{0, 1}}},
        // The words before ", Inc." are the company's name even when the dictionaries know
        // them in lower case (free, software); the suffix and its comma belong to it.
        {"company suffix",
         {W("by"), Sp(), W("Free"), Sp(), W("Software"), Sp(), W("Foundation"), W(","), Sp(), W("Inc."), Sp(), W("in"),
          Sp(), W("Boston"), Pd()},
         {{1, 5}}},
        {"ampersand company", {W("Smith"), Sp(), W("&"), Sp(), W("Wesson"), W(","), Sp(), W("Ltd"), Pd()}, {{0, 4}}},
        {"comma without a suffix", {W("Red"), Sp(), W("Hat"), W(","), Sp(), W("Fedora"), Pd()}, {{0, 1}}},
        {"suffix after lower case", {W("the"), Sp(), W("shop"), W(","), Sp(), W("Inc."), Pd()}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Prepared p = Prepare(c.tokens);
        std::vector<std::pair<int, int>> groups;
        for (const WordGroup& group : p.groups) {
            EXPECT_EQ(group.kind, WordGroup::kCapitalSequence);
            groups.emplace_back(group.first, group.last);
        }
        // The whole list is compared, so a case with an empty list fails as soon as any group is
        // found.
        EXPECT_EQ(groups, c.groups) << p.Texts();
    }
}

TEST(TokenPreparation, LowerCaseIIsThePronounExceptAsABracketedListMark) {
    EXPECT_EQ(Prepare({W("i"), Sp(), W("think"), Sp(), W("i"), W("'m"), Sp(), W("late")}).Texts(), "I|think|I|'m|late|zxjCR@");
    // Between round brackets the letter is a list mark and stays small.
    EXPECT_EQ(Prepare({W("see"), Sp(), T(OpenParen, "("), W("i"), T(CloseParen, ")")}).Texts(), "see|(|i|)|zxjTITLE@");
    // Only the lone letter: words that begin with it keep their case.
    EXPECT_EQ(Prepare({W("it"), Sp(), W("is"), Sp(), W("iron")}).Texts(), "it|is|iron|zxjTITLE@");
}

TEST(TokenPreparation, CapitalsAmidLowerCaseAndAllCapitals) {
    // The words are The, old, NASA, Report, the open bracket, Draft, the closing bracket and the
    // period, numbered 0 to 7. A capital at the start of the sentence or of a bracket is due to
    // its place, so it does not count as one amid lower case.
    const Prepared p = Prepare({W("The"), Sp(), W("old"), Sp(), W("NASA"), Sp(), W("Report"), Sp(),
                                T(OpenParen, "("), W("Draft"), T(CloseParen, ")"), Pd()});
    EXPECT_FALSE(p.words[0].wordFlags & WordRecord::kCapitalAmidLowerCase);  // first word
    EXPECT_TRUE(p.words[2].wordFlags & WordRecord::kCapitalAmidLowerCase);
    EXPECT_TRUE(p.words[2].wordFlags & WordRecord::kAllCapitals);
    EXPECT_TRUE(p.words[3].wordFlags & WordRecord::kCapitalAmidLowerCase);
    EXPECT_FALSE(p.words[5].wordFlags & WordRecord::kCapitalAmidLowerCase);  // first in its bracket
}

TEST(TokenPreparation, HyphenCompoundsAndColons) {
    // Each hyphen is a word of its own, so "state" is word 1 and "art" word 7. The colon of 10:30
    // is word 11 and the one after "as" is word 15.
    const Prepared p = Prepare({W("a"), Sp(), W("state"), W("-"), W("of"), W("-"), W("the"), W("-"), W("art"), Sp(),
                                W("idea"), Sp(), W("at"), Sp(), N("10"), T(Colon, ":"), N("30"), Sp(), W("or"), Sp(),
                                W("as"), T(Colon, ":"), Sp(), W("x"), Pd()});
    EXPECT_EQ(p.words[1].text, "state");
    EXPECT_EQ(p.words[1].hyphenCompoundStarts, 1);
    EXPECT_EQ(p.words[7].text, "art");
    EXPECT_EQ(p.words[7].hyphenCompoundEnds, 1);
    // Only the colon with no space after it gets the extra reading; the second colon is followed
    // by one.
    ASSERT_EQ(p.readings.size(), 1u);
    EXPECT_EQ(p.readings[0].text, "zxjCOLON_NOSPACE");
    EXPECT_EQ(p.words[p.readings[0].first].text, ":");
    // The reading points to its word by index, and the colon keeps its own text in the word list.
    EXPECT_EQ(p.readings[0].first, 11);

    const Prepared spaced = Prepare({W("well"), Sp(), W("-"), Sp(), W("known"), Pd()});
    // Blanks on both sides of the hyphen keep the words from forming a compound.
    EXPECT_EQ(spaced.words[0].hyphenCompoundStarts, 0);
}

TEST(TokenPreparation, NoTextTokensMakeNoWords) {
    // Make still adds the EndOfSentence token, so the list is not empty. Without any text not even
    // a closing zxjTITLE or zxjCR is put in.
    const Prepared p = Prepare({});
    EXPECT_TRUE(p.words.empty());
    EXPECT_TRUE(p.groups.empty());
}

}  // namespace
}  // namespace mv
