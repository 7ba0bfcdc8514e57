// The English analysis behind the translator stage: the stage prepares,
// looks up and parses every sentence with it before generation.
#include <gtest/gtest.h>

#include "engine/analysis/english_analysis.h"
#include "engine/analysis/sentence_analysis.h"
#include "engine/dictionary/tests/dictionary_fixture.h"
#include "engine/pipeline/tests/pipeline_test_support.h"
#include "engine/translator/eto_j_translator.h"

namespace mv {
namespace {

using namespace testing;
using namespace tokentype;

// Drives an EtoJTranslator over scripted tokens and records what its analysis looked up and how
// often it asked for generation. CountingGeneration counts the calls and returns an empty
// sentence. RecordingServices gives the translator analyses that do the real look-up and copy the
// outcome into a shared list. The fixture owns a small dictionary and the stores that Connect
// hands to the translator. Sentences are worked on while Drain pulls tokens, so records, call
// count and undefined words are checked only after it.
class CountingGeneration final : public GenerationServices {
public:
    GeneratedSentence Generate(SentenceAnalysisSteps&, std::int32_t) override {
        ++calls;
        return {};
    }
    int calls = 0;
};

// What the look-up of each sentence found: word texts and reading counts.
struct LookUpRecord {
    std::vector<std::string> words;
    // Runs parallel to words: entry i is the reading count of the span made of word i alone.
    // Longer spans are not recorded.
    std::vector<std::size_t> readings;
    int result = -1;
};

class RecordingAnalysis final : public SentenceAnalysis {
public:
    RecordingAnalysis(const TranslationOptions& options, const AnalysisSwitches& switches,
                      const Dictionary_EX& dictionary, std::vector<LookUpRecord>& records)
        : SentenceAnalysis(options, switches, dictionary), records_(records) {}

    // Runs the real look-up first, since the cells are filled by it, then copies the counts. The
    // result is handed on unchanged, so the translator behaves as it would with a plain
    // SentenceAnalysis.
    int LookUpAllWords(const std::function<void(const std::string&, std::uint16_t)>& failed) override {
        LookUpRecord record;
        record.result = SentenceAnalysis::LookUpAllWords(failed);
        for (std::size_t i = 0; i < words.size(); ++i) {
            record.words.push_back(words[i].text);
            record.readings.push_back(Cell(i, i).count);
        }
        records_.push_back(record);
        return record.result;
    }

private:
    // A reference to the list in RecordingServices. The translator owns the analyses it is given,
    // so what a test wants to read afterwards must be kept outside them.
    std::vector<LookUpRecord>& records_;
};

class RecordingServices final : public AnalysisServices {
public:
    // Every analysis made here writes into the same list, so the records stand in the order of the
    // look-ups.
    std::unique_ptr<SentenceAnalysisSteps> NewAnalysis(const TranslationOptions& options,
                                                       const AnalysisSwitches& switches,
                                                       const Dictionary_EX& dictionary) override {
        return std::make_unique<RecordingAnalysis>(options, switches, dictionary, records);
    }
    std::vector<LookUpRecord> records;
};

class TranslatorAnalysis : public ::testing::Test {
protected:
    TranslatorAnalysis() : source(generator, store) {
        DictionarySource dictionary;
        // Except for the period the entries are plain nouns, which is enough because the tests ask
        // whether a word is found, not what it means. "glorp" and "zzyzx" are left to be unknown.
        for (const char* word : {"the", "dog", "run", "zxjCR", "."})
            dictionary.entries.push_back(SimpleEntry(word, word[0] == '.' ? "PRD" : "N"));
        // A countable noun: its plural is found through the word forms.
        dictionary.entries[1].finePOSes[0].grammarCodes[0] = "S0000000000100";
        dictionaries.push_back(OpenWritten(dir, dictionary));
    }

    // Has to run before the first NextToken. The undefined set is the fixture's own, so the
    // serials of words not found can be read there afterwards.
    void Connect(EtoJTranslator& translator) {
        translator.SetLink(&source);
        translator.SetTokenIdGenerator(&generator);
        translator.SetTokenTextStore(&store);
        translator.SetUndefinedWordSet(&undefined);
        translator.SetArchiveSet(nullptr);
        translator.SetDictionaries(dictionaries);
    }

    std::u16string Drain(EtoJTranslator& translator) {
        std::u16string out;
        // Pulling a token is what makes the translator work, so the loop has to go on to EndOfFile
        // even where the text is not used.
        for (Token t = translator.NextToken(); TokenTypeOf(t) != EndOfFile; t = translator.NextToken())
            out += store.TextOf(t);
        return out;
    }

    TempDir dir;
    std::vector<Dictionary_EX> dictionaries;
    TokenIdGenerator generator;
    TokenTextStore store;
    // Built from generator and store, so it must stay below them in the declaration order.
    ScriptedSource source;
    std::set<std::uint32_t> undefined;
};

TEST_F(TranslatorAnalysis, SentencesAreLookedUpAndParsedForGeneration) {
    RecordingServices analysis;
    CountingGeneration generation;
    EtoJTranslator translator(TranslationServices{&analysis, &generation});
    Connect(translator);
    // Spaces count as tokens: "The" is 0, "dogs" 2 and "glorp" 4, the index used for the undefined
    // word below.
    source.Text(u"The").Text(u" ", Space).Text(u"dogs").Text(u" ", Space).Text(u"glorp").Text(u".", Period);
    source.Bare(EndOfSentence);

    Drain(translator);
    // The parse (a fragment cover at least, with the fallback on) goes on
    // to generation.
    EXPECT_EQ(generation.calls, 1);
    ASSERT_EQ(analysis.records.size(), 1u);
    const LookUpRecord& record = analysis.records[0];
    EXPECT_EQ(record.words, (std::vector<std::string>{"The", "dogs", "glorp", "."}));
    // One unknown word of four, the period counted, gives 56. That result does not keep the
    // sentence from generation.
    EXPECT_EQ(record.result, 56);
    // "dogs" reached "dog" through the stack's word forms.
    EXPECT_GT(record.readings[1], 0u);
    EXPECT_EQ(undefined, (std::set<std::uint32_t>{TokenSerialOf(source.Tokens()[4])}));
}

TEST_F(TranslatorAnalysis, AnalysisOnlyReportsTheWordsNotFound) {
    CountingGeneration generation;
    EtoJTranslator translator(TranslationServices{&EnglishAnalysis(), &generation});
    Connect(translator);
    translator.SetAnalysisOnly(true);
    source.Text(u"the").Text(u" ", Space).Text(u"zzyzx").Text(u" ", Space).Text(u"dog").Text(u".", Period);
    source.Bare(EndOfSentence);
    Drain(translator);
    // Index 2 is "zzyzx". The look-up still runs and fills the set, while generation is left out.
    EXPECT_EQ(undefined, (std::set<std::uint32_t>{TokenSerialOf(source.Tokens()[2])}));
    EXPECT_EQ(generation.calls, 0);
}

TEST_F(TranslatorAnalysis, SentencesWithoutEnglishPassThroughUnanalysed) {
    struct Case {
        const char* name;
        std::vector<std::u16string> words;
    };
    const Case cases[] = {
        {"Japanese", {u"\u65E5\u672C\u8A9E\u306E\u6587\u7AE0\u3067\u3059", u"\u3002"}},
        {"katakana word", {u"\u30C6\u30B9\u30C8"}},
        {"Cyrillic", {u"\u041F\u0440\u0438\u0432\u0435\u0442", u"."}},
        {"number and euro", {u"5", u"\u20AC"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingServices analysis;
        CountingGeneration generation;
        EtoJTranslator translator(TranslationServices{&analysis, &generation});
        Connect(translator);
        // Rebuilt with the same single blanks that go into the source, so the output can be
        // compared character by character.
        std::u16string text;
        for (const std::u16string& word : c.words) {
            if (!text.empty()) source.Text(u" ", Space);
            if (!text.empty()) text += u' ';
            source.Text(word);
            text += word;
        }
        source.Bare(EndOfSentence);
        EXPECT_EQ(Drain(translator), text);
        // No record means that the sentence did not even reach the look-up. Nothing in these cases
        // is an English word, not even the number with its euro sign.
        EXPECT_TRUE(analysis.records.empty());
        EXPECT_EQ(generation.calls, 0);
    }
}

TEST_F(TranslatorAnalysis, WordsWithCharactersOutsideTheCodePageAreLookedUpWhole) {
    RecordingServices analysis;
    CountingGeneration generation;
    EtoJTranslator translator(TranslationServices{&analysis, &generation});
    Connect(translator);
    const std::u16string words[] = {u"the", u"dog", u"Z\u00FCrich", u"\U0001F600", u"caf\u00E9"};
    for (const std::u16string& word : words) source.Text(word).Text(u" ", Space);
    source.Text(u".", Period).Bare(EndOfSentence);
    Drain(translator);
    ASSERT_EQ(analysis.records.size(), 1u);
    const std::vector<std::string>& looked = analysis.records[0].words;
    // The five words and the period; the spaces make none.
    ASSERT_EQ(looked.size(), 6u);
    // The texts are held narrow, so each is turned back to wide before comparing. Equality shows
    // that the accented letters and the surrogate pair came through without loss.
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(WideSentenceText(looked[i]), words[i]) << i;
}

}  // namespace
}  // namespace mv
