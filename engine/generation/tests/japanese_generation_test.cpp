/*
 * Runs the English-to-Japanese translator from token input to text output on a tiny sentence, with
 * a hand-built parse in place of real word lookup and parsing. The translator pulls tokens from
 * the scripted source, takes its analysis object from HandParsedServices and leaves the Japanese
 * to JapaneseGeneration, whose words come back as output tokens and as source-to-target
 * correspondences. The fixture owns the lexicon, text store and token id generator that these
 * parts share. Generation passes and translation services are installed outside the fixture's
 * objects, so the code that changes them also puts them back.
 */
#include "engine/generation/japanese_generation.h"

#include <gtest/gtest.h>

#include <map>

#include "engine/analysis/sentence_analysis.h"
#include "engine/generation/tests/test_lexicon.h"
#include "engine/pipeline/tests/pipeline_test_support.h"
#include "engine/pipeline/token_type_helpers.h"
#include "engine/translator/eto_j_translator.h"
#include "engine/translator/translation_services.h"

namespace mv {
namespace {

using namespace tokentype;
using testing::ScriptedSource;
using testing::TestLexicon;
using testing::TestWord;

// The engine's sentence analysis with the steps before generation made
// small: every word token becomes a word, each word gets its reading from a
// test lexicon, and the parse is a right-branching tree of readings (one
// alternative per node, as the translator's default mode keeps them).
class HandParsedAnalysis final : public SentenceAnalysis {
public:
    HandParsedAnalysis(const TranslationOptions& options, const AnalysisSwitches& switches,
                       const Dictionary_EX& dictionary, const std::map<std::string, TestWord>& lexicon)
        : SentenceAnalysis(options, switches, dictionary), lexicon_(lexicon) {}

    // Blanks and punctuation get no WordRecord but still advance the position, so start and end
    // are offsets in the whole narrowed sentence. For "cats sleep well." the words lie at 0-4,
    // 5-10 and 11-15, end exclusive.
    int PrepareWords(const std::vector<Token>& sentence, bool, bool, const PreparationContext& context) override {
        tokens = sentence;
        textStore = context.store;
        std::uint16_t at = 0;
        for (Token token : sentence) {
            const std::string narrow = NarrowSentenceText(context.store->TextOf(token));
            if (TokenTypeOf(token) == Word) {
                WordRecord word;
                word.token = token;
                word.text = narrow;
                word.start = at;
                word.end = static_cast<std::uint16_t>(at + narrow.size());
                words.push_back(word);
            }
            at = static_cast<std::uint16_t>(at + narrow.size());
        }
        wordCount = static_cast<std::uint16_t>(words.size());
        return 0;
    }
    // Looks nothing up: Parse fetches each reading itself, so the words are simply reported as
    // found and the flag is the one lasting effect.
    int LookUpAllWords(const std::function<void(const std::string&, std::uint16_t)>&) override {
        analysisFlags |= kPreferMarkedReadings;
        return kLookUpAllFound;
    }
    // Makes one leaf per word, then joins them from the right end. Three words give a 15000 node
    // over words 1-2 (rule 11) and above it the sentence node over words 0-2 (rule 10). At least
    // one word is needed, because the last leaf is the starting point; a single word becomes the
    // root itself. A text absent from the lexicon makes at() throw.
    int Parse() override {
        std::vector<ParseTreeNode*> leaves;
        for (std::uint16_t i = 0; i < words.size(); ++i) {
            const TestWord& word = lexicon_.at(words[i].text);
            ParseTreeNode* leaf = Node(word.finePOS.POSCode(), 0, i);
            leaf->record.flags |= ScoringRecord::kLexical;
            leaf->record.finePOS = word.finePOS;
            leaf->record.paraphrase = word.paraphrase;
            Alternative(leaf, nullptr, nullptr, 0xFFFF);
            leaves.push_back(leaf);
        }
        const auto last = static_cast<std::uint16_t>(leaves.size() - 1);
        ParseTreeNode* right = leaves.back();
        // The test comes before the decrement, so the body sees size - 2 down to 0 and the
        // unsigned index never wraps while it is in use.
        for (std::size_t i = leaves.size() - 1; i-- > 0;) {
            ParseTreeNode* joint = Node(i == 0 ? kSentenceCategory : 15000, static_cast<std::uint16_t>(last - i), last);
            Alternative(joint, leaves[i], right, static_cast<std::uint16_t>(10 + i));
            right = joint;
        }
        forest.SetRoots(right);
        return kParseComplete;
    }

private:
    // spanLength is the number of words less one, so a leaf passes 0 and the first word of a node
    // is spanEnd - spanLength.
    ParseTreeNode* Node(int category, std::uint16_t spanLength, std::uint16_t lastWord) {
        ParseTreeNode* node = forest.NewNode();
        node->record.category = category;
        node->record.spanLength = spanLength;
        node->record.spanEnd = lastWord;
        return node;
    }
    // Puts the new alternative at the head of the node's list, so after several calls the latest
    // would come first. Parse calls it once per node; leaves pass null children and rule 0xFFFF.
    void Alternative(ParseTreeNode* node, ParseTreeNode* first, ParseTreeNode* second, std::uint16_t rule) {
        NodeAlternative* alternative = forest.NewAlternative();
        alternative->first = first;
        alternative->second = second;
        alternative->rule = rule;
        alternative->id = forest.NextId();
        alternative->next = node->alternatives;
        node->alternatives = alternative;
    }

    // Borrowed from HandParsedServices, which must outlive each analysis it makes.
    const std::map<std::string, TestWord>& lexicon_;
};

class HandParsedServices final : public AnalysisServices {
public:
    std::unique_ptr<SentenceAnalysisSteps> NewAnalysis(const TranslationOptions& options,
                                                       const AnalysisSwitches& switches,
                                                       const Dictionary_EX& dictionary) override {
        return std::make_unique<HandParsedAnalysis>(options, switches, dictionary, lexicon);
    }
    std::map<std::string, TestWord> lexicon;
};

class JapaneseGenerationChain : public ::testing::Test {
protected:
    // generator and store are declared before source, so they exist when its constructor receives
    // them. The map's keys are the forms in the sentence, while the readings are filed under the
    // base form: "cats" finds "cat".
    JapaneseGenerationChain() : source(generator, store) {
        analysis.lexicon = {{"cats", lexicon.Add("cat", "N", "neko", 134)},
                            {"sleep", lexicon.Add("sleep", "VI01", "nemur-u", 186)},
                            {"well", lexicon.Add("well", "ADV", "yoku", 49)}};
    }
    // A pass installed by one test would otherwise still run in the translations of the next.
    ~JapaneseGenerationChain() override { InstallGenerationPasses(nullptr); }

    // Translates the words (a sentence closed by a period) and returns the
    // output text with the correspondences filed for it.
    std::u16string Translate(const std::vector<std::u16string>& words) {
        for (std::size_t i = 0; i < words.size(); ++i) {
            if (i > 0) source.Text(u" ", Space);
            source.Text(words[i], Word);
        }
        source.Text(u".", Period).Bare(EndOfSentence);
        EtoJTranslator translator(TranslationServices{&analysis, &generation});
        translator.SetLink(&source);
        translator.SetTokenIdGenerator(&generator);
        translator.SetTokenTextStore(&store);
        translator.SetCorrespondenceMap(&correspondences);
        translator.SetArchiveSet(nullptr);
        std::u16string out;
        // Asking for tokens is what drives the translation. The loop ends at EndOfFile without
        // adding that token's text.
        for (Token t = translator.NextToken(); TokenTypeOf(t) != EndOfFile; t = translator.NextToken())
            out += store.TextOf(t);
        return out;
    }

    TestLexicon lexicon;
    HandParsedServices analysis;
    JapaneseGeneration generation;
    TokenIdGenerator generator;
    TokenTextStore store;
    ScriptedSource source;
    CorrespondenceMap correspondences;
};

TEST_F(JapaneseGenerationChain, AParsedSentenceGetsJapaneseWordsInTreeOrderWithTheirCorrespondences) {
    const std::u16string out = Translate({u"cats", u"sleep", u"well"});
    EXPECT_EQ(out, u"\u306d\u3053\u306d\u3080\u308b\u3088\u304f");  // ねこねむるよく
    ASSERT_FALSE(correspondences.empty());  // the end of the input files a list of its own
    const std::vector<WordCorrespondence>& words = correspondences.begin()->second;
    ASSERT_EQ(words.size(), 3u);
    const std::u16string english[] = {u"cats", u"sleep", u"well"};
    const std::u16string japanese[] = {u"\u306d\u3053", u"\u306d\u3080\u308b", u"\u3088\u304f"};
    for (std::size_t i = 0; i < words.size(); ++i) {
        ASSERT_EQ(words[i].sourceTokens.size(), 1u);
        EXPECT_EQ(store.TextOf(words[i].sourceTokens[0]), english[i]);
        ASSERT_EQ(words[i].targetTokens.size(), 1u);
        EXPECT_EQ(store.TextOf(words[i].targetTokens[0]), japanese[i]);
        // The dictionary number that TestLexicon gives its readings when none is passed to it.
        EXPECT_EQ(words[i].info.dictID, 100u);
    }
}

TEST_F(JapaneseGenerationChain, InstalledRulePassesReorderTheTree) {
    // A stand-in for the transfer and generation rules: the verb phrase's
    // words swap places.
    InstallGenerationPasses([](GenerationTree& root, const GenerationPassInput& input) {
        EXPECT_FALSE(input.flatReading);
        EXPECT_EQ(input.bracedSourceText(0, 1), "{cats sleep}");
        // The root's children are "cats" and the joint node over "sleep well"; the second is the
        // phrase to change.
        GenerationNode* phrase = root->firstChild->nextSibling;
        // The detached first child still carries its sibling, so the second is taken from it and
        // not from the phrase. Both links must be cut before they are tied the other way round, or
        // the two words would point at each other.
        GenerationNode* first = DetachFirstChild(phrase);
        GenerationNode* second = DetachNextSibling(first);
        SetNextSibling(second, first);
        SetFirstChild(phrase, second);
    });
    EXPECT_EQ(Translate({u"cats", u"sleep", u"well"}), u"\u306d\u3053\u3088\u304f\u306d\u3080\u308b");
}

// Only the generation service may change; the analysis service found beforehand must still be in
// place. The earlier pair is restored at the end for the tests that follow.
TEST(InstallGenerationServices, TheTranslatorFindsTheEngineGeneration) {
    const TranslationServices before = InstalledTranslationServices();
    InstallGenerationServices();
    const TranslationServices after = InstalledTranslationServices();
    EXPECT_NE(after.generation, nullptr);
    EXPECT_NE(dynamic_cast<JapaneseGeneration*>(after.generation), nullptr);
    EXPECT_EQ(after.analysis, before.analysis);
    InstallTranslationServices(before);
}

}  // namespace
}  // namespace mv
