#pragma once
// Alternate readings of a range of the sentence: finds the smallest
// constituent around the range for which the forest holds at least two
// readings, collects its best analyses, rescores the whole sentence with
// each of them pinned in turn and leaves the resulting readings, best first,
// in the score graph's top list.

#include <array>
#include <cstdint>
#include <vector>

#include "engine/generation/score_graph.h"

namespace mv {

struct GenerationNode;

inline constexpr int kNoAlternates = 101;

// FindRange flags.
inline constexpr std::uint16_t kRangeInTarget = 0x0001;
inline constexpr std::uint16_t kRangeExcludeExact = 0x0002;

class AlternateReadingFinder {
public:
    struct TopEntry {
        ForestNodeRef node = nullptr;
        float score = kEndScore;
        std::uint16_t code = 0;
    };

    explicit AlternateReadingFinder(ScoreGraph& graph) : graph_(graph), forest_(graph.Forest()) { Init(); }

    void Init();
    // 0 when an extent with two readings was found (the score graph then
    // holds it as its range), kNoAlternates otherwise. The range is in
    // source characters, or in output bytes with kRangeInTarget.
    int FindRange(std::uint16_t start, std::uint16_t end, std::uint16_t flags);
    // Fills the sentence top list with one reading per best analysis of the
    // found extent; returns 0.
    int SelectTopReadings(std::uint16_t& count);
    // Deletes the generation tree and makes the reading the one to build.
    void ResetForReading(std::uint16_t index);

    // i = 1 for a node's first reading, 2 for a further one.
    void RecordExtent(ForestNodeRef node, int i);
    // False when the list is full and the score does not beat its last entry.
    bool InsertTopEntry(float score, std::uint16_t code, ForestNodeRef node);
    void CheckJExtent(GenerationNode* chain);

    std::uint16_t topCount = 0;
    std::vector<Extent> seenExtents;
    std::uint16_t rangeStart = 0xFFFF;
    std::uint16_t rangeEnd = 0xFFFF;
    std::uint16_t foundStart = 0xFFFF;
    std::uint16_t foundEnd = 0xFFFF;
    bool found = false;
    bool excludeExact = false;
    std::array<TopEntry, kMaxScoresPerList> topEntries{};

    ScoreGraph& Graph() { return graph_; }

private:
    friend class PinnableScoreGraphWalker;

    ScoreGraph& graph_;
    const ParseForestView& forest_;
};

// The search for the tree node of a source range: the first node (in
// pre-order) whose forest node's extent equals the range.
struct RangeNode {
    bool found = false;
    std::uint16_t targetStart = 0xFFFF;
    std::uint16_t targetEnd = 0xFFFF;
};
RangeNode FindNodeForRange(const ScoreGraph& graph, const GenerationNode* tree, Extent range);

}  // namespace mv
