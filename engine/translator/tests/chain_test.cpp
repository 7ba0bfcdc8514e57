/*
 * Checks the translation chain from its settings to its output: dictionary order, the options
 * derived from settings, digit conversion, and whole runs of BasicTranslator. The chain runs use a
 * source that feeds single characters and consumers that pull tokens until EndOfFile and gather
 * their text. Consumers read texts from the chain's own store, so each must be given that store
 * after the chain is built and before Translate. The last test also releases every finished
 * sentence and measures how much the chain still holds.
 */
#include "engine/translator/basic_translator.h"

#include <gtest/gtest.h>

#include "engine/pipeline/tests/pipeline_test_support.h"
#include "engine/translator/digit_converter.h"
#include "engine/translator/eto_j_translator.h"
#include "engine/translator/tbe_archive_set.h"

namespace mv::testing {
namespace {

using namespace tokentype;

// The dictionary is temporary and has nothing set but its number, which is all the ordering test
// varies.
Dictionary_EX Numbered(std::uint16_t number) {
    Dictionary_EX dictionary = Dictionary_EX::CreateTemporaryDictionary();
    dictionary.Get()->SetDictionaryNumber(number);
    return dictionary;
}

// The two user dictionaries, 10005 and 10001, keep the order of the list and not of their numbers.
// Before normalising, 10005 has 1.00 and 10001 has 1.01, while 5 has 2.00; taking off 1.00 gives
// the 0.0, 0.01 and 1.0 expected below.
TEST(OrderDictionariesTest, UserDictionariesComeFirstInListOrder) {
    const DictionaryStack stack = OrderDictionariesForLookup(
        {Numbered(5), Numbered(10005), Numbered(200), Numbered(10001), Numbered(300), Numbered(30002)});
    // Normalised: everything less the smallest priority, 1.00.
    const std::map<std::uint16_t, double> expected = {{10005, 0.0},  {10001, 0.01}, {5, 1.0},
                                                      {200, 2.0},    {300, 2.01},   {30002, 32766.0}};
    // The sizes must agree first, because the loop looks up only the expected numbers and would
    // not notice an extra entry.
    ASSERT_EQ(expected.size(), stack.priorities.size());
    for (const auto& [number, priority] : expected) EXPECT_NEAR(priority, stack.priorities.at(number), 1e-9) << number;
    EXPECT_TRUE(stack.normalised);
}

TEST(DeriveOptionsTest, SettingsMapToAnalysisOptions) {
    TranslationSettings settings;
    settings.speed = 0;
    settings.politeness = 2;
    settings.properNouns = 0;
    settings.digits = 0;
    settings.they = 9;  // unlisted: the default stays
    const TranslationOptions options = DeriveTranslationOptions(settings);
    EXPECT_EQ(0, options.parseEffort);
    EXPECT_EQ(TranslationOptions::kDearu, options.formality);
    EXPECT_EQ(11, options.properNounMode);
    EXPECT_EQ(DigitConverter::kFullWidth, options.digitMode);
    EXPECT_TRUE(options.selectionMode.first && options.selectionMode.second && options.selectionMode.third);
}

TEST(DigitConverterTest, ConvertsTheTextOfNumbersAndWordsOnly) {
    struct Case {
        std::int32_t mode;
        std::uint32_t type;
        std::u16string text;
        std::u16string expected;
    };
    const Case cases[] = {
        {DigitConverter::kUnchanged, Number, u"12", u"12"},
        {DigitConverter::kFullWidth, Number, u"12", u"\uFF11\uFF12"},
        {DigitConverter::kHalfWidth, Word, u"\uFF21\uFF11", u"A1"},
        {DigitConverter::kFullWidth, Period, u"1", u"1"},
    };
    for (const Case& c : cases) {
        TokenIdGenerator generator;
        TokenTextStore store;
        ScriptedSource source(generator, store);
        // The second token is a Word without text. It checks that the converter hands on a token
        // that has nothing to convert.
        source.Text(c.text, c.type).Bare(Word);
        DigitConverter converter(&source);
        converter.SetTokenTextStore(&store);
        converter.SetMode(c.mode);
        const Token token = converter.NextToken();
        // The converter returns the very token it was given and changes only the text stored for
        // it, so anything keyed by the token still matches.
        EXPECT_EQ(source.Tokens()[0], token);
        EXPECT_EQ(c.expected, store.TextOf(token));
        EXPECT_EQ(source.Tokens()[1], converter.NextToken());  // no text: unchanged
    }
}

// Hands out its text one character at a time, as the client's source
// does, with the generator and store the chain gives it.
class CharacterSource final : public Producer {
public:
    explicit CharacterSource(std::u16string text) : text_(std::move(text)) {}
    Token NextToken() override {
        // Once the text is used up, every further call gives a new EndOfFile token, so reading
        // past the end does no harm.
        if (next_ >= text_.size()) return tokenIdGenerator_->NewToken(EndOfFile);
        const Token token = tokenIdGenerator_->NewToken(Word);
        tokenTextStore_->SetText(token, text_.substr(next_++, 1));
        return token;
    }

private:
    std::u16string text_;
    std::size_t next_ = 0;
};

// Pumps its source until EOF, keeping the texts and sentence ends.
class Collector final : public TerminalConsumer {
public:
    bool Pump() override {
        const Token token = Source()->NextToken();
        if (TokenTypeOf(token) == EndOfFile) return false;
        // The bar goes in before the text of the EndOfSentence token itself, so that text, if
        // there is one, shows up after the bar.
        if (TokenTypeOf(token) == EndOfSentence) text += u"|";
        text += tokenTextStore_->TextOf(token);
        return true;
    }
    std::u16string text;
};

TEST(BasicTranslatorTest, UntranslatedSentencesComeOutAsTheyWentIn) {
    TranslationSettings settings;
    settings.fuzzyStrength = 55;  // not a listed strength
    // The threshold lives in the process-wide archive set. It is set to 70 beforehand so that the
    // check after the run shows that a strength of 55 left it alone.
    TBE_ArchiveSet::Instance().similarityThreshold.store(70);
    CharacterSource source(u"Hello.  How are you?");
    Collector collector;
    BasicTranslator chain(&source, &collector, settings);
    collector.SetTokenTextStore(&chain.TextStore());

    // A replaced translator is wired in; without services it translates nothing.
    auto* replacement = new EtoJTranslator(TranslationServices{});
    chain.SetTranslator(replacement);
    EXPECT_EQ(replacement, chain.Translator());
    chain.Translate();
    EXPECT_EQ(u"Hello.|  How are you?|", collector.text);
    EXPECT_EQ(70, TBE_ArchiveSet::Instance().similarityThreshold.load());
    EXPECT_EQ(DigitConverter::kUnchanged, chain.Digits()->Mode());
    // The test created the replacement and deletes it, so the chain is first told to let go of it.
    // Deleting it earlier would leave the chain with a dangling pointer.
    chain.SetTranslator(nullptr);
    delete replacement;
}

// Keeps each sentence's text and lets the chain release the sentence, as
// the client's sink consumer does.
class ReleasingCollector final : public TerminalConsumer {
public:
    explicit ReleasingCollector(BasicTranslator*& chain) : chain_(chain) {}
    bool Pump() override {
        const Token token = Source()->NextToken();
        if (TokenTypeOf(token) == EndOfFile) return false;
        sentence_.push_back(token);
        // The text is read before the sentence is released, while the store still holds it.
        text += tokenTextStore_->TextOf(token);
        if (TokenTypeOf(token) == EndOfSentence) {
            chain_->ReleaseSentence(sentence_);
            sentence_.clear();
            // The peaks are taken after the release, so they count what the chain keeps beyond the
            // finished sentence, such as tokens already read ahead.
            peakSerials = std::max(peakSerials, chain_->Generator().SerialsInUse());
            peakTexts = std::max(peakTexts, chain_->TextStore().Count());
        }
        return true;
    }
    std::u16string text;
    std::uint32_t peakSerials = 0;
    std::size_t peakTexts = 0;

private:
    // A reference to the caller's pointer, because the chain needs its consumer at construction
    // and the consumer needs the chain. The pointer is filled in once both exist and must be set
    // before Translate.
    BasicTranslator*& chain_;
    std::vector<Token> sentence_;
};

TEST(BasicTranslatorTest, ReleasedSentencesKeepTheChainSmall) {
    // Possessives, units and the like make tokens that stages drop on the way.
    std::u16string document;
    // One round is 52 characters, so 3000 rounds give 156,000 characters, each a token of its own
    // at the source.
    for (int k = 0; k < 3000; ++k) document += u"It's the team's 10km run, isn't it? Mr. Lee ran it. ";
    CharacterSource source(document);
    BasicTranslator* chain = nullptr;
    ReleasingCollector collector(chain);
    BasicTranslator translator(&source, &collector, TranslationSettings{});
    chain = &translator;
    collector.SetTokenTextStore(&translator.TextStore());
    translator.Translate();
    // The strings are compared inside EXPECT_TRUE, so a failure prints the short message and not
    // two texts of 156,000 characters.
    EXPECT_TRUE(collector.text == document) << "the text comes back whole";
    // A handful of sentences' worth, not the document's hundreds of thousands.
    EXPECT_LT(collector.peakSerials, 2000u);
    EXPECT_LT(collector.peakTexts, 2000u);
    EXPECT_EQ(0u, translator.Sentences().Count());
}

}  // namespace
}  // namespace mv::testing
