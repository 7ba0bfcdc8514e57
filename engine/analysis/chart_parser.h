#pragma once
// The packed binary chart parser. Cells are built shortest first; each cell
// is seeded with its lexical readings, combined from every split of its span
// by merge-joining the left cell's groups with the right-neighbour lists and
// the right cell's groups, pruned to the beam, closed under unary rules and
// written compactly into the analysis's pool. Islands (SetPOS spans,
// brackets and clauses of long sentences) are built first and sealed. A
// sentence without a parse gets a fragment cover; a parse that hits a limit
// falls back to a word-by-word analysis.

#include <array>
#include <cstdint>
#include <vector>

#include "engine/analysis/chart_cells.h"
#include "engine/analysis/feature_set.h"
#include "engine/analysis/grammar_tables.h"

namespace mv {

class SentenceAnalysis;
class EdgeScore;

inline constexpr std::uint32_t kMaxDerivationsPerSentence = 600000;
inline constexpr std::size_t kMaxDerivationsPerCell = 64999;
inline constexpr std::size_t kBestListSize = 101;
inline constexpr int kClosureDepth = 46;

class ChartParser {
public:
    explicit ChartParser(SentenceAnalysis& analysis, const GrammarTables& grammar = EnglishGrammar());
    ~ChartParser();
    ChartParser(const ChartParser&) = delete;
    ChartParser& operator=(const ChartParser&) = delete;

    // 0 parsed, 61 no parse, 62 a substitute analysis (fragments, a sentence
    // not to be parsed, or the word-by-word analysis after a limit).
    int Parse();

    // Per word: one of its readings is punctuation that ends a phrase (the
    // array has a last slot more, set), and one is a comma.
    const std::vector<bool>& BoundaryFlags() const { return boundary_; }
    const std::vector<bool>& CommaFlags() const { return comma_; }

private:
    struct Position {
        int item = -1;
        int entry = -1;
    };
    struct PackedEntry {
        std::vector<Derivation> derivations;  // the first is the entry's own copy
        float best = 0.0f;
        std::uint16_t serial = 0;
        std::uint16_t state = 0;  // bit 0 marked for removal, bit 1 kept
        std::uint8_t Marks() const { return derivations.front().flags & Derivation::kMarks; }
    };
    struct CategoryItem {
        std::uint32_t key = 0;
        std::vector<PackedEntry> entries;
        FeatureWords unionString{};
        int unionLength = 0;
    };
    struct BestRecord {
        float score = 0.0f;
        std::uint32_t key = 0;
        Derivation first;
    };

    void PrepareWordFlags();
    void FillChart();
    void CombineCells(int c, int d);
    void BuildCell(int x, int e);
    void SeedCell();
    void CombinePair(int leftX, int leftE, int rightX, int rightE, int split);
    void ApplyBinaryRules(std::uint32_t firstRule, std::uint32_t count, const SpanCell& left, int leftStart,
                          const CategoryGroup& leftGroup, const SpanCell& right, int rightStart,
                          const CategoryGroup& rightGroup, int split);
    void AddDerivation(std::uint32_t key, Derivation derivation, const std::uint16_t* features, bool forced);
    void NewEntry(int item, int index, Derivation derivation, const std::uint16_t* features, bool forced);
    void MergeIntoEntry(int item, int index, Derivation derivation, bool forced);
    void RankEntry(int item, int index, bool raise);
    struct HeadRange {
        const std::uint16_t* begin;
        const std::uint16_t* end;
    };
    // The derivations of a group that begin its entries.
    static HeadRange Heads(const SpanCell& cell, int start, const CategoryGroup& group,
                           std::vector<std::uint16_t>& scratch);
    float RuleScore(std::uint32_t rule);
    // Whether the rule's derivations are thinned by the beam (not a clause
    // or an intermediate category).
    bool RulePrunable(std::uint32_t rule) {
        const std::int8_t known = rulePrunable_[rule];
        return known >= 0 ? known != 0 : FindRulePrunable(rule);
    }
    bool FindRulePrunable(std::uint32_t rule);
    // A derivation of a prunable key with this score cannot stay in the cell.
    // The list of best entries only rises while a cell is built: a score it
    // would turn away now, or one below the window under its best, is turned
    // away at the end too. Inline: asked for every pair of daughters.
    bool BelowBeam(float score) const {
        if (best_.empty()) return false;
        if (best_.size() >= beamCap_ && score <= best_.back().score) return true;
        return beamCap_ > 0 && scoreWindow_ > 0 && score < best_.front().score - scoreWindow_;
    }
    int FindItem(std::uint32_t key) const;
    int FindEntry(const CategoryItem& item, std::uint8_t marks, const std::uint16_t* features, bool& found) const;
    void PruneCell();
    void CloseUnary();
    void ApplyUnaryRules(int depth);
    bool AcceptSetPOSIsland();
    void Revive(int item, int entry);
    void WriteCell();
    void SuppressUnpreferred();
    void ReleaseWorkingMemory();
    void ParseWordByWord();
    void BuildTrees();
    const std::uint16_t* Features(std::uint16_t offset) const;
    bool IsSetPOSIsland() const;

    SentenceAnalysis& analysis_;
    const GrammarTables& grammar_;
    EdgeScore* score_ = nullptr;
    int words_ = 0;
    std::vector<bool> boundary_;
    std::vector<bool> comma_;

    // The cell being built.
    int x_ = 0;
    int e_ = 0;
    SpanCell* target_ = nullptr;
    bool beamActive_ = false;
    bool closureActive_ = false;
    std::vector<CategoryItem> items_;
    // The item AddDerivation used last.
    std::size_t lastItem_ = 0;
    std::array<Position, kClosureDepth> closure_{};
    int closureDepth_ = -1;
    Position lastCreated_;
    std::vector<BestRecord> best_;
    std::uint16_t serial_ = 0;
    // Vectors of cells already written, emptied, for the next cells.
    std::vector<std::vector<Derivation>> spareDerivations_;
    std::vector<std::vector<PackedEntry>> spareEntries_;
    // Working space of WriteCell, kept from cell to cell.
    std::vector<std::size_t> writeOffsets_;
    std::vector<int> writeStarts_;
    std::vector<CategoryGroup> writeGroups_;
    struct WriteSlot {
        int item = -1;
        std::size_t start = 0;
    };
    std::vector<WriteSlot> writeSlots_;
    // Each rule's score part, worked out on its first use in the sentence.
    std::vector<float> ruleScores_;
    // Per rule: -1 not known yet, else RulePrunable's answer.
    std::vector<std::int8_t> rulePrunable_;
    // The analysis's beam width (at most the best list's size) and score
    // window, read once a sentence.
    std::size_t beamCap_ = 0;
    float scoreWindow_ = 0.0f;
    // Working space of ApplyBinaryRules.
    std::vector<int> binaryRights_;
    std::vector<std::uint16_t> binaryLefts_;
    std::vector<std::uint16_t> binaryRightHeads_;
    std::vector<std::uint16_t> writeHeads_;
    // Working space of SuppressUnpreferred.
    std::vector<int> suppressEntryOf_;
    std::vector<int> suppressFirstOf_;
    std::vector<bool> suppressed_;
};

}  // namespace mv
