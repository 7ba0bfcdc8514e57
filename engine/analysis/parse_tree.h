#pragma once
// The parse forest of one sentence: shared, scored nodes, each one
// constituent with one reading or translation choice, holding the list of
// its alternative derivations (daughters, rule, score) and the number of
// trees it stands for. The analysis keeps the chain of root nodes; transfer
// and generation read it.

#include <cstdint>
#include <optional>

#include "engine/base/block_arena.h"
#include "engine/dictionary/dictionary_ex.h"
#include "engine/dictionary/semantic_slot.h"

namespace mv {

// What a node is scored by (and keeps): filled from the derivation and its
// cell.
struct ScoringRecord {
    // Flags.
    static constexpr std::uint16_t kVariant = 0x0001;
    static constexpr std::uint16_t kLexical = 0x0004;
    static constexpr std::uint16_t kContent = 0x0008;       // a content category below 15000
    static constexpr std::uint16_t kIntermediate = 0x0010;  // 15000 and above
    static constexpr std::uint16_t kMarkedSpan = 0x0020;    // the cell's flag 0x10
    static constexpr std::uint16_t kExcluded = 0x0040;
    static constexpr std::uint16_t kCommaMark = 0x0080;     // bit 15 of the rule word
    static constexpr std::uint16_t kLearnedWeight = 0x0100;
    static constexpr std::uint16_t kHyphenGroup = 0x0200;

    std::int32_t category = 0;
    // Offset of the derivation's FeatureString in its cell's store.
    std::uint16_t features = 0;
    std::uint16_t flags = 0;
    // The reading: lexical nodes only (the entry is the fine POS's).
    std::optional<FinePOS_EX> finePOS;
    std::optional<Paraphrase_EX> paraphrase;
    // The span: length index x (length x+1) and last word.
    std::uint16_t spanLength = 0;
    std::uint16_t spanEnd = 0;
    std::uint8_t wordCount = 0;
    std::uint8_t secondCount = 0;
    float carried = 0.0f;
    // "N", "SUBJ", "OBJ1", "OBJ2".
    SemanticSlot slots[4];

    std::uint16_t FirstWord() const { return static_cast<std::uint16_t>(spanEnd - spanLength); }
};

struct ParseTreeNode;

// One way of building a node.
struct NodeAlternative {
    NodeAlternative* next = nullptr;
    ParseTreeNode* first = nullptr;   // null for a lexical node
    ParseTreeNode* second = nullptr;  // null for lexical and unary nodes
    std::uint16_t rule = 0xFFFF;      // 0xFFFF: none
    float score = 0.0f;
    std::uint32_t id = 0;
};

struct ParseTreeNode {
    std::uint32_t id = 0;
    ScoringRecord record;
    ParseTreeNode* bucketNext = nullptr;
    NodeAlternative* alternatives = nullptr;
    float treeCount = 0.0f;
    // The next node of a result list (the roots, or a derivation's nodes).
    ParseTreeNode* nextResult = nullptr;
};

// The forest of an analysis: the storage of its nodes and alternatives,
// the root chain, and the counter that numbers nodes and alternatives (it
// also sizes the score graph).
class ParseForest {
public:
    ParseTreeNode* NewNode();
    // A node that takes the record over: written once, not cleared first.
    ParseTreeNode* NewNode(ScoringRecord&& record);
    NodeAlternative* NewAlternative();
    std::uint32_t NextId() { return counter_++; }
    // Forgets every node and alternative.
    void Reset();

    ParseTreeNode* Roots() const { return roots_; }
    void SetRoots(ParseTreeNode* roots) { roots_ = roots; }
    // The sum of the roots' tree counts.
    float TreeCountSum() const { return treeCountSum_; }
    void SetTreeCountSum(float sum) { treeCountSum_ = sum; }
    bool Fragmentary() const { return fragmentary_; }
    void SetFragmentary(bool on) { fragmentary_ = on; }
    // Ids handed out so far (nodes and alternatives).
    std::uint32_t Counter() const { return counter_; }
    std::size_t NodeCount() const { return nodes_.Size(); }

private:
    BlockArena<ParseTreeNode> nodes_;
    BlockArena<NodeAlternative> alternatives_;
    ParseTreeNode* roots_ = nullptr;
    float treeCountSum_ = 0.0f;
    bool fragmentary_ = false;
    std::uint32_t counter_ = 0;
};

}  // namespace mv
