#pragma once
// The score graph of one sentence: for every forest node and every
// derivation the N best scores of the complete analyses below it, each with
// a back-pointer code saying which derivation and which child scores made
// it, and the N best readings of the whole sentence. Records live in large
// fixed blocks addressed by record number, so scoring allocates nothing per
// node.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "engine/generation/generation_node.h"
#include "engine/generation/parse_forest_view.h"

namespace mv {

inline constexpr float kEndScore = 1.0e30f;
inline constexpr int kMaxScoresPerList = 20;
inline constexpr std::size_t kScoreBlockSize = 64000;
inline constexpr std::size_t kMaxScoreBlocks = 800;

// Record flags.
inline constexpr std::uint16_t kRecordPinned = 0x0001;
inline constexpr std::uint16_t kRecordPruned = 0x0002;

// Relation of a node's extent to a walk's range.
enum ScoreRelation : int {
    kRelationDisjoint = 1,
    kRelationOverlap = 2,
    kRelationContainsUsable = 3,
    kRelationContains = 4,
    kRelationSame = 5,
    kRelationInside = 6,
};

// Walk events.
enum WalkEvent : int {
    kBeforeNode = 1,
    kBeforeDerivation = 2,
    kAfterDerivation = 3,
    kAfterNode = 4,
};

inline bool IsUsableScore(float score) { return !(score > 1.0e29f); }

struct Extent {
    std::uint16_t start = 0xFFFF;
    std::uint16_t end = 0xFFFF;

    bool operator==(const Extent&) const = default;
};

// One score record inside a block.
class ScoreRecord {
public:
    ScoreRecord(unsigned char* base, std::uint16_t scoreOffset, std::uint16_t size)
        : base_(base), scoreOffset_(scoreOffset), size_(size) {}

    std::uint16_t Code(int i) const;
    void SetCode(int i, std::uint16_t code);
    float Score(int i) const;
    void SetScore(int i, float score);
    std::uint16_t Flags() const;
    void SetFlags(std::uint16_t flags);
    void SetFlag(std::uint16_t bit, bool on) { SetFlags(on ? Flags() | bit : Flags() & ~bit); }
    bool Has(std::uint16_t bit) const { return (Flags() & bit) != 0; }

private:
    unsigned char* base_;
    std::uint16_t scoreOffset_;
    std::uint16_t size_;
};

class ScoreGraph {
public:
    explicit ScoreGraph(const ParseForestView& forest);
    ~ScoreGraph();
    ScoreGraph(const ScoreGraph&) = delete;
    ScoreGraph& operator=(const ScoreGraph&) = delete;

    // Sizes and allocates the blocks and runs the base scoring walk; does
    // nothing for an unscored analysis. With too little memory the number of
    // scores per list is lowered (not below 2).
    void ComputeBaseScores();
    void RunBaseScoreWalker();

    // The largest block count an allocation may reach (800; tests lower it
    // to exercise the fall-back without touching 51 MB).
    void SetBlockLimit(std::size_t limit) { blockLimit_ = limit; }

    bool Computed() const { return !blocks_.empty(); }
    ScoreRecord Record(std::uint32_t number) const;
    ScoreRecord NodeRecord(ForestNodeRef node) const;
    ScoreRecord DerivationRecord(DerivationRef derivation) const;
    const ParseForestView& Forest() const { return forest_; }

    // Source extent of a node: start of its first word to end of its last.
    Extent ExtentOf(ForestNodeRef node) const;
    // Relation of the node to the range; usable scores of a node that
    // contains the range are looked for among the first checkCount scores
    // when its record is pinned, else in the first score.
    int Relation(Extent extent, Extent range, ForestNodeRef node, std::uint16_t checkCount) const;

    // Visit marks of the current walk (one per node record).
    void ClearMarks();
    bool Mark(ForestNodeRef node);

    // Merges the lists of contributors (a node's derivations, or the roots)
    // into one list of at most N scores with codes (index << 5 | position),
    // the index counting only contributors that gave a score; sets the
    // pruned bit of the others.
    void MergeLists(const std::vector<ScoreRecord>& contributors, float* scores, std::uint16_t* codes);

    std::uint8_t topSelected = 0;
    std::uint16_t scoresPerList = 1;
    std::uint16_t recordSize = 0;
    std::uint16_t scoreOffset = 0;
    std::uint16_t recordsPerBlock = 0;
    std::uint16_t blockCount = 0;
    std::uint8_t rangeSet = 0;
    std::uint16_t rangeStart = 0;
    std::uint16_t rangeEnd = 0;
    std::uint16_t rangeNodeFound = 0;
    std::uint16_t rangeNodeStart = 0xFFFF;
    std::uint16_t rangeNodeEnd = 0xFFFF;
    std::uint16_t chosenReading = 0;
    std::vector<Extent> extents;
    std::uint16_t readingCount = 0;
    std::array<std::uint16_t, kMaxScoresPerList + 1> topCodes{};
    std::array<float, kMaxScoresPerList + 1> topScores{};
    std::uint8_t topPinnedByWalk = 0;
    std::array<std::uint16_t, kMaxScoresPerList + 1> readingOrder{};
    // The sentence's generation tree.
    GenerationTree generationRoot;

private:
    struct BlockFree {
        void operator()(unsigned char* block) const { std::free(block); }
    };
    using Block = std::unique_ptr<unsigned char, BlockFree>;

    void Layout(int n);
    void AllocateBlocks();
    void SelectSentenceTopScores();

    const ParseForestView& forest_;
    std::vector<Block> blocks_;
    std::size_t blockLimit_ = kMaxScoreBlocks;
    std::vector<std::uint8_t> marks_;
};

// Walks the forest from its roots, depth first, telling the events of every
// node and derivation to OnVisit; each node is visited once per walk.
class GraphWalker {
public:
    GraphWalker(ScoreGraph& graph) : graph_(graph), forest_(graph.Forest()) {}
    virtual ~GraphWalker() = default;

    void Walk(ForestNodeRef roots, Extent range, std::uint16_t checkCount);

protected:
    // True skips: the node's derivations at event 1, the derivation at 2.
    virtual bool OnVisit(int relation, ForestNodeRef node, DerivationRef derivation, int event) = 0;

    // The node one below the top of the stack (the parent in this walk), or
    // null at a root.
    ForestNodeRef StackParent() const { return depth_ >= 1 ? stack_[depth_ - 1] : nullptr; }

    ScoreGraph& graph_;
    const ParseForestView& forest_;
    Extent range_;
    std::uint16_t checkCount_ = 0;

private:
    void Visit(ForestNodeRef node);

    static constexpr int kMaxDepth = 400;
    std::array<ForestNodeRef, kMaxDepth> stack_{};
    int depth_ = -1;
};

// Fills every node's and derivation's list bottom-up.
class BaseScoreGraphWalker : public GraphWalker {
public:
    using GraphWalker::GraphWalker;

protected:
    bool OnVisit(int relation, ForestNodeRef node, DerivationRef derivation, int event) override;

private:
    void ScoreDerivation(DerivationRef derivation);
    void CombineChildLists(const ScoreRecord& first, const ScoreRecord& second, ScoreRecord& out);
    void MergeDerivationLists(ForestNodeRef node);
};

// The index of a contributing derivation or root in a back-pointer code.
inline constexpr int kMaxContributors = 2048;

}  // namespace mv
