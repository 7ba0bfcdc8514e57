// The word look-up over a small dictionary stack: span readings, special
// tokens, unknown words, filters, the user's settings and the parse limits.
#include <gtest/gtest.h>

#include <memory>

#include "engine/analysis/pos_names.h"
#include "engine/analysis/sentence_analysis.h"
#include "engine/analysis/tests/sentence_tokens.h"
#include "engine/analysis/word_lookup.h"
#include "engine/dictionary/generic_entry_template.h"
#include "engine/dictionary/tests/dictionary_fixture.h"

namespace mv {
namespace {

using namespace testing;
using namespace tokentype;

// Every punctuation pseudo-word the test sentences need.
std::vector<EntrySource> PunctuationEntries() {
    // The three ordinary words are the known vocabulary of the test sentences. "a.m" has to be
    // here because preparation splits it off "10AM" and it is then looked up as a word.
    return {SimpleEntry(".", "PRD"), SimpleEntry(",", "CMA"), SimpleEntry("zxjCR", "EOSMARK"), SimpleEntry("a.m", "N"),
            SimpleEntry("the", "ART"), SimpleEntry("dog", "N"), SimpleEntry("runs", "VI01")};
}

// Keeps the analysis of the latest look-up, which Index, Readings and Headwords read. The list of
// undefined words is never cleared, so it adds up over the look-ups of one test.
class WordLookUp : public ::testing::Test {
protected:
    // The number is part of the file name, so that dictionaries with different numbers can lie
    // side by side in the same directory.
    Dictionary_EX Compiled(std::vector<EntrySource> entries, std::uint16_t number = 1) {
        DictionarySource source;
        source.number = number;
        source.entries = std::move(entries);
        return OpenWritten(dir_, source, CompiledFormat::k50, "d" + std::to_string(number) + ".sdej");
    }
    // Makes one dictionary, number 1, from the given entries followed by the common ones. The
    // rewriting composite around it is what lets an inflected form such as "dogs" find "dog".
    Dictionary_EX Stack(std::vector<EntrySource> entries) {
        for (EntrySource& entry : PunctuationEntries()) entries.push_back(entry);
        return Dictionary_EX::MakeRewritingComposite({Compiled(std::move(entries))});
    }

    // Prepares the tokens into a new analysis and looks them up.
    int LookUp(const Dictionary_EX& stack, const std::vector<TypedText>& parts, TranslationOptions options = {},
               AnalysisSwitches switches = {true, true, false}) {
        // Replaces the former analysis, so references to its cells must not be used after another
        // look-up.
        analysis_ = std::make_unique<SentenceAnalysis>(options, switches, stack);
        const std::vector<Token> tokens = sentence_.Make(parts);
        const PreparationContext context{&sentence_.generator, &sentence_.store, nullptr};
        analysis_->PrepareWords(tokens, true, false, context);
        // The callback gets the word's text and its start offset, not its index in the word list.
        return analysis_->LookUpAllWords(
            [this](const std::string& word, std::uint16_t position) { undefined_.emplace_back(word, position); });
    }

    // Finds the first word with this text, so for a repeated word only the first one can be asked
    // about. If there is none, the test is marked as failed but goes on with word 0.
    std::size_t Index(const std::string& text) const {
        for (std::size_t i = 0; i < analysis_->words.size(); ++i) {
            if (analysis_->words[i].text == text) return i;
        }
        ADD_FAILURE() << "no word " << text;
        return 0;
    }
    // POS names of the readings of a span.
    std::vector<std::string> Readings(std::size_t first, std::size_t last) const {
        std::vector<std::string> names;
        for (const Derivation& derivation : analysis_->Cell(first, last)) {
            // ReadingAt takes firstLink as the index of a reading, which fits lexical derivations;
            // the check guards that assumption.
            EXPECT_EQ(derivation.link, Derivation::kLexical);
            names.push_back(POSName(analysis_->ReadingAt(derivation.firstLink).finePOS.POSCode()));
        }
        return names;
    }
    std::vector<std::string> Readings(const std::string& word) const {
        const std::size_t i = Index(word);
        return Readings(i, i);
    }
    // Headwords of the readings of a span.
    std::vector<std::string> Headwords(std::size_t first, std::size_t last) const {
        // Shows which entry a reading came from. This tells "etc" from "etc." where the part of
        // speech would not say which headword matched.
        std::vector<std::string> keys;
        for (const Derivation& derivation : analysis_->Cell(first, last))
            keys.push_back(analysis_->ReadingAt(derivation.firstLink).Entry().KeyText());
        return keys;
    }
    // Takes the part of speech from the template itself, so the expectations follow a change in
    // the template table. The name must exist, as the result is dereferenced at once.
    static std::string TemplatePOS(const char* name) { return POSName(FindGenericEntryTemplate(name)->posCode); }

    TempDir dir_;
    SentenceTokens sentence_;
    std::unique_ptr<SentenceAnalysis> analysis_;
    std::vector<std::pair<std::string, std::uint16_t>> undefined_;
};

// Puts a Space between words and a period straight after the last one. The period normally counts
// as a word too, so n texts give a sentence of n + 1 words.
std::vector<TypedText> Words(const std::vector<std::string>& texts) {
    std::vector<TypedText> parts;
    for (const std::string& text : texts) {
        if (!parts.empty()) parts.push_back(Sp());
        parts.push_back(W(text));
    }
    parts.push_back(Pd());
    return parts;
}

TEST_F(WordLookUp, UnknownWordsGiveTheResult) {
    const Dictionary_EX stack = Stack({});
    // Eight words and the period: five unknown of nine.
    EXPECT_EQ(LookUp(stack, Words({"the", "dog", "runs", "blorf", "zibber", "quonk", "plimb", "vash"})), 57);
    EXPECT_EQ(undefined_.size(), 5u);
    // One word more: five of ten is not more than half.
    EXPECT_EQ(LookUp(stack, Words({"the", "dog", "runs", "the", "blorf", "zibber", "quonk", "plimb", "vash"})), 56);
    // Three results in all: 0 when nothing is unknown, 56 when some words are, 57 when they are
    // more than half.
    EXPECT_EQ(LookUp(stack, Words({"the", "dog", "runs"})), 0);
    // Unknown words still get generic readings.
    EXPECT_FALSE(Readings("runs").empty());
    // One unknown word of three, the period counted.
    EXPECT_EQ(LookUp(stack, Words({"the", "blorf"})), 56);
    EXPECT_FALSE(Readings("blorf").empty());
}

TEST_F(WordLookUp, MultiWordEntryEndingInAPeriod) {
    const Dictionary_EX stack = Stack({SimpleEntry("etc.", "ADV"), SimpleEntry("etc", "N")});
    // At the sentence end the period stays the sentence's own.
    ASSERT_EQ(LookUp(stack, {W("dog"), Sp(), W("etc"), Pd()}), 0);
    const std::size_t etc = Index("etc");
    // The one-word span takes both entries, so the sentence can use "etc." and still have its
    // final period as a word of its own.
    EXPECT_EQ(Headwords(etc, etc), (std::vector<std::string>{"etc", "etc."}));
    EXPECT_TRUE(Readings(etc, etc + 1).empty());

    // Mid-sentence (a period the sentence-end stage kept apart) it covers
    // both words as well.
    analysis_ = std::make_unique<SentenceAnalysis>(TranslationOptions{}, stack);
    // The words are filled in by hand and loaded as prepared, so no preparation step can join
    // "etc" to its period.
    std::vector<WordRecord> words(4);
    const char* texts[] = {"etc", ".", "the", "dog"};
    for (std::size_t i = 0; i < 4; ++i) {
        words[i].text = texts[i];
        words[i].start = static_cast<std::uint16_t>(i * 4);
        words[i].end = static_cast<std::uint16_t>(i * 4 + 3);
        // Only this flag says that the period is attached to "etc". The offsets are evenly spaced,
        // 0 to 3, 4 to 7 and so on, and leave a gap of one after every word.
        words[i].spaceFollows = i != 0;
    }
    analysis_->LoadPreparedSentence(words, {}, {}, false);
    LookUpAllWords(*analysis_, nullptr, 0, stack);
    // Unlike at the sentence end, the two-word span now has a reading as well.
    EXPECT_EQ(Headwords(0, 1), (std::vector<std::string>{"etc."}));
    EXPECT_EQ(Headwords(0, 0), (std::vector<std::string>{"etc", "etc."}));
}

TEST_F(WordLookUp, SpecialTokens) {
    const Dictionary_EX stack = Stack({});
    // The result is 0 although most of these texts are in no dictionary: a recognised special
    // token does not count as unknown. Preparation turns "10AM" into "10" and "a.m", so the check
    // below asks for "10".
    ASSERT_EQ(LookUp(stack, {W("the"), Sp(), W("xk12"), Sp(), N("1999"), Sp(), T(NumberSequence, "3-4"), Sp(),
                             N("4th"), Sp(), N("10AM"), Sp(), T(InternetName, "www.example.org"), Sp(),
                             T(PhoneNumber, "(03)1234-5678"), Sp(), W("U.S.A."), Pd()}),
              0);
    // Reported as undefined, yet an identifier and not unknown.
    ASSERT_EQ(undefined_.size(), 1u);
    EXPECT_EQ(undefined_[0].first, "xk12");
    EXPECT_EQ(undefined_[0].second, analysis_->words[Index("xk12")].start);
    EXPECT_EQ(Readings("xk12"), (std::vector<std::string>{TemplatePOS("N_IDENTIFIER")}));
    // Readings are compared in order: the year comes before the plain number.
    EXPECT_EQ(Readings("1999"), (std::vector<std::string>{TemplatePOS("N_YEAR"), TemplatePOS("N_DECINUM")}));
    EXPECT_EQ(Readings("3-4"), (std::vector<std::string>{TemplatePOS("DECIHYPHENDECI")}));
    EXPECT_EQ(Readings("4th"), (std::vector<std::string>{TemplatePOS("N_ORDNUM")}));
    // The time flags set in preparation put the hour and the minute reading ahead of the plain
    // number, which stays possible.
    EXPECT_EQ(Readings("10"), (std::vector<std::string>{TemplatePOS("N_HOURNUM"), TemplatePOS("N_MINNUM"),
                                                    TemplatePOS("N_DECINUM")}));
    EXPECT_EQ(Readings("www.example.org"), (std::vector<std::string>{TemplatePOS("N_INTERNET_ADDRESS")}));
    EXPECT_EQ(Readings("(03)1234-5678"), (std::vector<std::string>{TemplatePOS("N_PHONENUM")}));
    EXPECT_EQ(Readings("U.S.A."), (std::vector<std::string>{TemplatePOS("INITIALSEQUENCE")}));

    // The range's translation is written in full-width digits.
    const std::size_t range = Index("3-4");
    const Reading& reading = analysis_->ReadingAt(analysis_->Cell(range, range).derivations[0].firstLink);
    // Readings of special tokens belong to a dictionary number of their own, which tells them from
    // readings found in the stack.
    EXPECT_EQ(reading.Entry().GetDictionary().DictionaryNumber(), SentenceAnalysis::kSpecialTokenDictionary);
    // Seven bytes are compared: two for each full-width digit and three for "{-}".
    EXPECT_EQ(reading.finePOS.Paraphrases().Current().StoredTranslation().substr(0, 7), "\x82\x52{-}\x82\x53");
}

TEST_F(WordLookUp, NumberTexts) {
    std::string digits;
    EXPECT_TRUE(IsOrdinalNumber("1,000th", digits));
    // On success the number is returned without its suffix and with its comma kept.
    EXPECT_EQ(digits, "1,000");
    EXPECT_TRUE(IsOrdinalNumber("3RD", digits));
    // "th" is accepted after 3 as well, and capitals do not matter, but "st" after 2 is turned
    // down.
    EXPECT_TRUE(IsOrdinalNumber("3th", digits));
    EXPECT_FALSE(IsOrdinalNumber("2st", digits));
    EXPECT_TRUE(IsYearNumber("1999-2001"));
    EXPECT_TRUE(IsYearNumber("2004/05"));
    // 1000 and 2201 are out of the range of years, and a comma rules a year out, though "1,999" is
    // still a decimal number.
    EXPECT_FALSE(IsYearNumber("1000"));
    EXPECT_FALSE(IsYearNumber("2201"));
    EXPECT_FALSE(IsYearNumber("1,999"));
    EXPECT_TRUE(IsDecimalNumberText("1,999"));
    EXPECT_TRUE(IsDecimalNumberText("3.14"));
    // A hyphen at either end makes the text something other than a decimal number; signs are not
    // part of it.
    EXPECT_FALSE(IsDecimalNumberText("-5"));
    EXPECT_FALSE(IsDecimalNumberText("5-"));
    EXPECT_TRUE(IsDigitsHyphenDigits("3-4"));
    EXPECT_FALSE(IsDigitsHyphenDigits("3-4-5"));
    // With true the last letter may lack its period, with false it may not. Small letters such as
    // "e.g." are no initials.
    EXPECT_TRUE(IsInitialSequence("U.S", true));
    EXPECT_FALSE(IsInitialSequence("U.S", false));
    EXPECT_FALSE(IsInitialSequence("e.g.", false));
    EXPECT_EQ(FullWidthDigitText("1-2"), "\x82\x50{-}\x82\x51");
    // A very long text is not converted: the 100 digits come back narrow, followed by three
    // periods.
    EXPECT_EQ(FullWidthDigitText(std::string(100, '1')), std::string(100, '1') + "...");
}

TEST_F(WordLookUp, CapitalisedWords) {
    const Dictionary_EX stack = Stack({SimpleEntry("zorb", "N")});
    ASSERT_EQ(LookUp(stack, Words({"The", "dog", "saw", "Zorb"})), 56);  // "saw" is unknown here
    // A common word at the start gets no proper-name readings; a word known
    // only in small letters gets them beside its own.
    EXPECT_EQ(Readings("The"), (std::vector<std::string>{"ART"}));
    const std::vector<std::string> zorb = Readings("Zorb");
    EXPECT_GT(zorb.size(), 1u);
    // The entry's own reading stands first and the name readings follow it.
    EXPECT_EQ(zorb[0], "N");
}

TEST_F(WordLookUp, AllCapitalWordsAndHeadlines) {
    const Dictionary_EX stack = Stack({});
    // The headline's three words stay unknown.
    ASSERT_EQ(LookUp(stack, Words({"the", "dog", "XQZ", "runs", "ABC", "DEF", "GHI", "runs"})), 56);
    // Amid small letters it is also a noun written as it stands.
    EXPECT_EQ(Readings("XQZ"),
              (std::vector<std::string>{TemplatePOS("N_ALLCAPWORD"), TemplatePOS("N_IDENTIFIER")}));
    EXPECT_TRUE(analysis_->words[Index("XQZ")].wordFlags & WordRecord::kAllCapitalsReading);
    // A run of three is left to the other readers.
    EXPECT_FALSE(analysis_->words[Index("ABC")].wordFlags & WordRecord::kAllCapitalsReading);
}

TEST_F(WordLookUp, CapitalsWordKnownOnlyInSmallLettersIsAName) {
    const Dictionary_EX stack = Stack({SimpleEntry("zorb", "N"), SimpleEntry("ZAP", "N")});
    // Amid small letters the small-letter noun goes: the word is a name or an acronym.
    LookUp(stack, Words({"the", "ZORB", "project", "uses", "ZAP"}));
    // The list is compared as a whole, so it also shows that the noun reading of "zorb" is gone.
    EXPECT_EQ(Readings("ZORB"),
              (std::vector<std::string>{TemplatePOS("N_ALLCAPWORD"), TemplatePOS("N_IDENTIFIER")}));
    // A word stored in capitals keeps its own reading.
    EXPECT_EQ(Readings("ZAP").front(), "N");
    // A line in capitals keeps the small-letter readings.
    LookUp(stack, Words({"ZORB", "ZAP"}));
    EXPECT_EQ(Readings("ZORB").front(), "N");
}

TEST_F(WordLookUp, CapitalSequencesWeighByTheirLength) {
    const Dictionary_EX stack = Stack({});
    // Looks up the sentence and returns the weight of the reading that spans the whole sequence,
    // word first to word last.
    const auto sequenceWeight = [&](const std::vector<std::string>& texts, std::size_t first, std::size_t last) {
        LookUp(stack, Words(texts));
        const SpanCell& sequence = analysis_->Cell(first, last);
        EXPECT_EQ(sequence.count, 1);
        EXPECT_TRUE(sequence.flags & SpanCell::kMarkedSpan);
        // The count check above does not stop the test, so an empty cell gives weight 0 here
        // instead of a read past the end of its derivations.
        return sequence.count ? analysis_->ReadingAt(sequence.derivations[0].firstLink).finePOS.FinePOSWeight() : 0;
    };
    const int two = sequenceWeight({"the", "dog", "Zed", "Qal", "runs"}, 2, 3);
    const int four = sequenceWeight({"the", "dog", "Zed", "Qal", "Rop", "Sel", "runs"}, 2, 5);
    // Rules out a weight of 0, with which the next line would hold for any factor.
    EXPECT_NE(two, 0);
    // The weight follows the length less one: two words count 1, four words count 3, so the longer
    // sequence weighs three times as much.
    EXPECT_EQ(four, 3 * two);
}

TEST_F(WordLookUp, CooccurrenceCodesNeedTheirPartner) {
    EntrySource from = SimpleEntry("from", "PREP");
    // The second code names the partner this reading needs in the sentence. "from_to" is met
    // without any entry offering it.
    from.finePOSes[0].grammarCodes = {"", "from_to", ""};
    EntrySource into = SimpleEntry("into", "PREP");
    into.finePOSes[0].grammarCodes = {"", "zz_partner", ""};
    // A second part of speech without a code, which must survive when the preposition is dropped.
    into.finePOSes.push_back(SimpleEntry("into", "ADV").finePOSes[0]);
    const Dictionary_EX stack = Stack({from, into});
    ASSERT_EQ(LookUp(stack, Words({"from", "into"})), 0);
    EXPECT_EQ(Readings("from"), (std::vector<std::string>{"PREP"}));  // a built-in name
    EXPECT_EQ(Readings("into"), (std::vector<std::string>{"ADV"}));   // nobody names zz_partner

    EntrySource partner = SimpleEntry("onto", "PREP");
    // The first code is the name a word offers. "onto" thus supplies the partner that "into" asks
    // for, and the preposition comes back.
    partner.finePOSes[0].grammarCodes = {"zz_partner", "", ""};
    ASSERT_EQ(LookUp(Stack({into, partner}), Words({"into", "onto"})), 0);
    EXPECT_EQ(Readings("into"), (std::vector<std::string>{"PREP", "ADV"}));
}

TEST_F(WordLookUp, CrossingRestrictedSpansKeepThePreferredOne) {
    // The words are numbered big 0, dog 1, runs 2, fast 3. This entry covers 0 to 2 and the next
    // one 1 to 3, so they overlap without either containing the other.
    EntrySource first = SimpleEntry("big dog runs", "N");
    first.finePOSes[0].priority = 5;
    EntrySource crossing = SimpleEntry("dog runs fast", "VP");
    crossing.finePOSes[0].priority = 5;
    EntrySource inside = SimpleEntry("dog", "N");
    inside.finePOSes[0].priority = 5;
    std::vector<EntrySource> second{crossing, SimpleEntry("fast", "ADV")};
    // This stack is not built by Stack, so the common entries, the period among them, have to be
    // added here.
    for (EntrySource& entry : PunctuationEntries()) second.push_back(entry);
    const Dictionary_EX stack = Dictionary_EX::MakeRewritingComposite(
        {Compiled({first, inside, SimpleEntry("big", "ADJ")}, 1), Compiled(second, 2)});
    TranslationOptions options;
    // The smaller value wins: dictionary 1 with 0.0 goes before dictionary 2 with 1.0.
    options.dictionaryStack.priorities = {{1, 0.0}, {2, 1.0}};
    options.dictionaryStack.range = 1.0;
    options.dictionaryStack.normalised = true;
    ASSERT_EQ(LookUp(stack, Words({"big", "dog", "runs", "fast"}), options), 0);
    EXPECT_EQ(Readings(0, 2), (std::vector<std::string>{"N"}));  // dictionary 1 is preferred
    EXPECT_TRUE(Readings(1, 3).empty());                         // crossing: emptied
    EXPECT_TRUE(Readings(1, 1).empty());                         // inside: emptied
    // Word 3 lies outside the span that won, so its readings stay.
    EXPECT_EQ(Readings(3, 3), (std::vector<std::string>{"ADV"}));

    // Without the switch for priority 5 nothing is fixed.
    ASSERT_EQ(LookUp(stack, Words({"big", "dog", "runs", "fast"}), options, {true, false, false}), 0);
    // The second switch is the only one that differs from the default of LookUp. With it off, the
    // crossing entry keeps its span.
    EXPECT_EQ(Readings(1, 3), (std::vector<std::string>{"VP"}));
}

TEST_F(WordLookUp, ParseLimitsFollowLengthAndEffort) {
    const Dictionary_EX stack = Stack({});
    struct Case {
        std::size_t words;
        std::uint16_t effort;
        std::uint16_t beam;
        float window;
        float margin;
    };
    // For three words the margin shrinks as the effort grows: 3 + 5 - 1 = 7 at effort 10, 3 at 60
    // and 1.5 at 100. Longer sentences start from a smaller base, so 54 words at effort 10 give
    // 1.31 + 4 = 5.31 and 55 words 4.3. The beam narrows with both.
    const Case cases[] = {
        {3, 10, 19, 6.0f, 3.0f + 5 - 1},          // band 0, effort band 1
        {54, 10, 13, 4.0f, 1.31f + 5 - 1},        // band 10
        {55, 10, 10, 3.0f, 0.3f + 5 - 1},         // 55 and more: the last row
        {80, 10, 10, 3.0f, 0.3f + 5 - 1},
        {3, 4, 0, 0.0f, 3.0e38f},                 // no beam
        {3, 100, 1, 0.0f, 1.5f},                  // band 10 halves the margin
        {3, 60, 9, 5.4f, 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.words) + " words at " + std::to_string(c.effort));
        TranslationOptions options;
        options.parseEffort = c.effort;
        // One text fewer than the case asks for, because the period added by Words is a word too:
        // 54 means 53 times "the" and the period.
        std::vector<std::string> texts(c.words - 1, "the");
        LookUp(stack, Words(texts), options);
        // The limits depend on the word count, so a wrong count ends the test before it shows up
        // as wrong limits.
        ASSERT_EQ(analysis_->WordCount(), c.words);
        EXPECT_EQ(analysis_->beamWidth, c.beam);
        EXPECT_FLOAT_EQ(analysis_->scoreWindow, c.window);
        EXPECT_FLOAT_EQ(analysis_->pruningMargin, c.margin);
    }
}

TEST_F(WordLookUp, UserSettingBecomesAnIsland) {
    const Dictionary_EX stack = Stack({SimpleEntry("dog runs", "VP")});
    analysis_ = std::make_unique<SentenceAnalysis>(TranslationOptions{}, stack);
    // "the" takes offsets 0 to 3 and "dog" 4 to 7, which puts "runs" at 8, the start given in the
    // setting.
    const std::vector<Token> tokens = sentence_.Make(Words({"the", "dog", "runs"}));
    analysis_->PrepareWords(tokens, true, false, {&sentence_.generator, &sentence_.store, nullptr});
    // Characters 8-12 are "runs"; a verb setting.
    analysis_->AddPOSSetting(POSSettingSpan{2, 8, 10});
    // The look-up is what turns the setting into marks on the cell, so the setting has to be added
    // before this call.
    ASSERT_EQ(analysis_->LookUpAllWords([](const std::string&, std::uint16_t) {}), 0);
    const SpanCell& runs = analysis_->Cell(2, 2);
    EXPECT_TRUE(runs.flags & SpanCell::kIsland);
    // The type given in the setting is kept on the cell as it was.
    EXPECT_EQ(runs.setPOSType, 2);
    // Fallback readings are held apart from the cell's own. The size must be certain before the
    // second one is read.
    ASSERT_EQ(runs.setPOSFallbackReadings.size(), 2u);
    EXPECT_EQ(POSName(runs.setPOSFallbackReadings[1].POSCode()), TemplatePOS("VT01_SETPOS"));
    EXPECT_EQ(Readings(2, 2), (std::vector<std::string>{"VI01"}));  // its own readings stay
    EXPECT_TRUE(Readings(1, 2).empty());                             // the span containing it is emptied
}

TEST_F(WordLookUp, TheStackAnswersATextAgainAlike) {
    EntrySource dog = SimpleEntry("dog", "N");
    // With this code the noun is countable, so the stack leads the plural "dogs" to "dog".
    dog.finePOSes[0].grammarCodes[0] = "S0000000000100";
    const Dictionary_EX stack = Stack({dog, SimpleEntry("dog days", "N")});
    for (const char* text : {"dogs", "dog", "dogx"}) {
        SCOPED_TRACE(text);
        std::vector<std::vector<std::string>> answers;
        std::vector<bool> longer;
        // The second round puts the same text to the same stack, so an answer that the stack might
        // have kept must equal the first. The callback's flag is compared too, as it is part of
        // the answer.
        for (int round = 0; round < 2; ++round) {
            ReasonForFurtherLookupsHelper callback;
            std::vector<std::string> keys;
            for (auto it = stack.Lookup(text, &callback); !it.AtEnd(); it.Next()) keys.push_back(it.Current().KeyText());
            answers.push_back(keys);
            longer.push_back(callback.flag);
        }
        EXPECT_EQ(answers[0], answers[1]);
        EXPECT_EQ(longer[0], longer[1]);
    }
    // Guards against two empty answers passing as alike: "dogs" has to be found and "dogx" must
    // not be.
    ReasonForFurtherLookupsHelper callback;
    EXPECT_FALSE(stack.Lookup("dogs", &callback).AtEnd());
    EXPECT_TRUE(stack.Lookup("dogx", &callback).AtEnd());
}

TEST_F(WordLookUp, LongerSpansAreLookedUpWhileLongerHeadwordsExist) {
    const Dictionary_EX stack = Stack({SimpleEntry("in spite of", "PREP"), SimpleEntry("in", "PREP"),
                                       SimpleEntry("spite", "N"), SimpleEntry("of", "PREP")});
    ASSERT_EQ(LookUp(stack, Words({"in", "spite", "of", "the", "dog"})), 0);
    // "in spite" is no entry itself, so the look-up must go on past a two-word span without a
    // match to reach the three words.
    EXPECT_EQ(Readings(0, 2), (std::vector<std::string>{"PREP"}));
}

TEST_F(WordLookUp, WordCellsCarryCaseMarks) {
    const Dictionary_EX stack = Stack({SimpleEntry("Paris", "N")});
    ASSERT_EQ(LookUp(stack, Words({"the", "dog", "Paris"})), 0);
    const SpanCell& paris = analysis_->Cell(2, 2);
    EXPECT_TRUE(paris.flags & SpanCell::kCapitalInitial);
    // "Paris" is stored with its capital and matched in that form, while "the" below is matched by
    // a small-letter key.
    EXPECT_TRUE(paris.flags & SpanCell::kUpperCaseKeyMatched);
    EXPECT_TRUE(analysis_->Cell(0, 0).flags & SpanCell::kLowerCaseKeyMatched);
    // This mark belongs to the whole analysis, not to a single cell.
    EXPECT_TRUE(analysis_->analysisFlags & SentenceAnalysis::kPreferMarkedReadings);
}

}  // namespace
}  // namespace mv
