#pragma once
// The working state of the English analysis of one sentence: the options
// it was built with, the prepared words, the user's part-of-speech
// settings, the chart with its reading table, the sentence's temporary
// dictionaries and the subject-domain counts. Token preparation, look-up,
// parsing, scoring and transfer all read and write it; it belongs to one
// thread. It implements the steps the translator drives
// (SentenceAnalysisSteps).

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/analysis/chart_cells.h"
#include "engine/analysis/dictionary_priorities.h"
#include "engine/analysis/domain_counts.h"
#include "engine/analysis/node_pool.h"
#include "engine/analysis/parse_tree.h"
#include "engine/analysis/pos_setting.h"
#include "engine/analysis/word_record.h"
#include "engine/dictionary/dictionary_ex.h"
#include "engine/pipeline/token.h"
#include "engine/translator/analysis_services.h"
#include "engine/translator/translation_options.h"

namespace mv {

class TokenTextStore;

// One entry of the reading table: what a lexical derivation's first link
// names. The entry is the fine POS's own.
struct Reading {
    FinePOS_EX finePOS;
    std::optional<Paraphrase_EX> paraphrase;

    Entry_EX Entry() const { return finePOS.Entry(); }
};

// Calls (narrow word, its byte position in the narrow sentence) for each
// word that no dictionary knows.
using UndefinedWordCallback = std::function<void(const std::string&, std::uint16_t)>;

class SentenceAnalysis : public SentenceAnalysisSteps {
public:
    // Dictionary numbers of the sentence's temporary dictionaries.
    static constexpr std::uint16_t kSpecialTokenDictionary = 30003;
    static constexpr std::uint16_t kUnknownWordDictionary = 30002;
    // The options' mode word, and the alternate-word stage's.
    static constexpr std::uint16_t kNormalMode = 1;
    static constexpr std::uint16_t kAlternateWordMode = 20;
    // Analysis flags.
    static constexpr std::uint16_t kPreferMarkedReadings = 0x0001;
    static constexpr std::uint16_t kWordByWordBuilt = 0x0002;
    static constexpr std::uint16_t kDoNotParse = 0x0004;
    static constexpr float kNoPruningMargin = 3.0e38f;
    // Index of the technical-domain switch that makes domain 2 active.
    static constexpr std::size_t kDomainTwoSwitch = 9;

    // The dictionary is the translation's stack; the analysis holds a use
    // of it so that its readings stay valid.
    SentenceAnalysis(const TranslationOptions& options, const Dictionary_EX& dictionary);
    SentenceAnalysis(const TranslationOptions& options, const AnalysisSwitches& switches,
                     const Dictionary_EX& dictionary);
    ~SentenceAnalysis() override;
    SentenceAnalysis(const SentenceAnalysis&) = delete;
    SentenceAnalysis& operator=(const SentenceAnalysis&) = delete;

    // Replaces words, groups and pseudo-word readings; state := flag != 0.
    void LoadPreparedSentence(const std::vector<WordRecord>& words, const std::vector<WordGroup>& groups,
                              const std::vector<PseudoWordReading>& readings, bool flag);

    std::uint16_t Mode() const { return mode; }
    // Returns the previous mode.
    std::uint16_t SetMode(std::uint16_t value);

    // 0, 131 or 132; `out` receives the stored, changed or conflicting
    // setting. A sentence without words keeps no settings (3).
    std::uint16_t AddPOSSetting(const POSSetting& in, POSSetting& out);
    std::vector<POSSetting> CopyPOSSettings() const { return posSettings; }

    // The source text of the sentence's tokens from `first` to `last`
    // (matched by serial); a line break gives one space.
    std::u16string SourceTextBetween(Token first, Token last) const;
    std::u16string BracedSourceText(Token first, Token last) const;

    void ClearWords();
    void ClearWordGroups() { wordGroups.clear(); }
    // Frees every cell's derivations and group list and the cell pool.
    void FreeCellReadings();
    // Frees every cell's feature store and its fragment-cover words.
    void ReleaseChartScores();
    void Reset();

    // The chart.
    SpanCell& Cell(std::size_t first, std::size_t last) { return cells[SpanCellIndex(first, last)]; }
    const SpanCell& Cell(std::size_t first, std::size_t last) const { return cells[SpanCellIndex(first, last)]; }
    bool HasChart() const { return !cells.empty(); }
    // Appends to the reading table; the index a lexical derivation keeps.
    std::uint16_t AddReading(const FinePOS_EX& finePOS);
    const Reading& ReadingAt(std::size_t index) const { return readings.at(index); }
    bool FallbackOption() const { return optionBytes[3] != 0; }
    const Dictionary_EX& MainDictionary() const { return mainDictionary_; }

    // The translator's steps.
    void MergeActiveDomains(const DomainSet& domains) override { domainCounts.MergeActiveDomains(domains); }
    void SetSurroundingDomains(const DomainSet& leaning, const DomainSet& open) override {
        domainCounts.SetSurroundingDomains(leaning, open);
    }
    DomainSet ActiveDomainSet() const override { return domainCounts.ActiveDomainSet(); }
    std::int32_t CountedDomain(int domain) const override { return domainCounts.Count(domain); }
    int PrepareWords(const std::vector<Token>& sentence, bool keepTokens, bool longSentence,
                     const PreparationContext& context) override;
    std::size_t WordCount() const override { return wordCount; }
    void AddPOSSetting(const POSSettingSpan& span) override;
    std::uint16_t AdjustPOSSetting(const POSSettingSpan& span, POSSettingSpan& out) override;
    std::vector<POSSettingSpan> POSSettingSpans() override;
    int LookUpAllWords(const std::function<void(const std::string&, std::uint16_t)>& failed) override;
    int Parse() override;
    void ComputeBaseScores() override;

    // 1. Copies of the options.
    WeightPercent weightPercent;
    std::int32_t levelCode = 13;
    SelectionModeFlags selectionMode;
    std::uint8_t optionAfterSelection = 0;
    std::int32_t formality = 23;
    std::uint8_t formalityFlag = 0;
    std::int32_t threeWayCode = 0;
    // The last 20 bytes are the technical-domain switches.
    std::array<std::uint8_t, 132> optionBlock{};
    // 2. Stage flags: allow priority 2, allow priority 5, domain-count mode.
    std::array<std::uint8_t, 3> stageFlags{1, 1, 0};
    // 3.
    std::uint16_t mode = kNormalMode;
    // 4. The fourth is the fallback option (word-by-word analysis and
    // fragment cover).
    std::array<std::uint8_t, 4> optionBytes{0, 0, 0, 1};
    std::uint8_t optionAfterLevel = 1;
    // 5. Parse limits.
    std::uint16_t beamWidth = 0;
    float scoreWindow = 1.0f;
    float pruningMargin = kNoPruningMargin;
    // 6.
    std::uint32_t derivationCounter = 0;
    // 7.
    std::uint16_t effortPercentage = 10;
    // 8. Filled when the sentence ends with EndOfSentence.
    const TokenTextStore* textStore = nullptr;
    std::uint32_t reservedWord = 0;
    std::vector<Token> tokens;
    // 9.
    std::uint16_t analysisFlags = 0;
    // 10.
    UndefinedWordCallback undefinedWordCallback;
    // 11.
    std::uint16_t wordCount = 0;
    // 12. Working fields of parsing and scoring.
    std::uint32_t parserWord = 0;
    std::uint8_t parserByte = 0;
    std::uint32_t scoringWord = 0;
    // 14. n*(n+1)/2 cells, empty when there is no chart.
    std::vector<SpanCell> cells;
    // 15.
    std::vector<Reading> readings;
    std::uint32_t lookUpWord = 0;
    std::uint32_t scoreWord = 0;
    // 16.
    std::vector<WordRecord> words;
    // 17. Technical-variant dictionaries by dictionary number.
    std::map<std::uint32_t, Dictionary_EX> variantDictionaries;
    // 18.
    std::vector<WordGroup> wordGroups;
    // 19.
    std::vector<PseudoWordReading> pseudoWordReadings;
    // 20.
    std::vector<POSSetting> posSettings;
    // 21.
    Dictionary_EX specialTokenDictionary;
    Dictionary_EX unknownWordDictionary;
    // 22.
    DomainCounts domainCounts;
    // 23.
    DictionaryPriorities dictionaryPriorities;
    // 24. Parse-tree nodes come from the first pool, the finished cells'
    // derivation arrays and group lists from the second.
    std::vector<float> scoreValues;
    std::vector<float> scoreValues2;
    NodePool treePool;
    NodePool cellPool;
    std::int32_t state = 0;
    std::uint16_t stateWord1 = 0;
    std::uint16_t stateWord2 = 0;
    // The parse forest (its roots, nodes and alternatives).
    ParseForest forest;

private:
    struct OffsetPair {
        std::size_t characters = 0;
        std::size_t bytes = 0;
        Token token = 0;
    };

    // The byte offset in the narrow sentence of a character offset, and back.
    std::uint16_t ByteOffsetOf(std::size_t characters);
    std::uint16_t CharacterOffsetOf(std::size_t bytes);
    void BuildOffsetMap();
    POSSettingSpan SpanOfSetting(const POSSetting& setting);

    Dictionary_EX mainDictionary_;
    std::vector<Token> sentenceTokens_;
    std::vector<OffsetPair> offsetMap_;
    const TokenTextStore* textStoreForOffsets_ = nullptr;
};

}  // namespace mv
