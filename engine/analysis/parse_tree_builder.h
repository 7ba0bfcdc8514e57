#pragma once
// Tree extraction: turns the packed derivations of the whole-sentence cell
// into the analysis's forest of shared, scored nodes; identical nodes of a
// derivation are interned. A sentence without an "S" gets a fragment cover.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "engine/analysis/parse_tree.h"

namespace mv {

class SentenceAnalysis;
class EdgeScore;
struct GrammarTables;
struct Derivation;

class ParseTreeBuilder {
public:
    // The flags are the parser's per-word boundary and comma flags.
    ParseTreeBuilder(SentenceAnalysis& analysis, const GrammarTables& grammar, EdgeScore& score,
                     const std::vector<bool>& boundary, const std::vector<bool>& comma);

    // Builds the roots (or the fragment cover) and sets the analysis's root
    // chain, tree count sum and fragment flag.
    void BuildResult();
    // The nodes of derivation i of cell (x, e).
    const std::vector<ParseTreeNode*>& BuildNodes(int x, int e, int i);

    // Frees all nodes and alternatives of the analysis.
    static void Reset(SentenceAnalysis& analysis);

private:
    struct Interned {
        ParseTreeNode* node;
        std::uint32_t bucket;
        std::size_t order;
    };

    // A new record is taken over by its node.
    ParseTreeNode* Intern(std::vector<Interned>& table, ScoringRecord&& record);
    void AddAlternative(ParseTreeNode* node, ParseTreeNode* first, ParseTreeNode* second, std::uint16_t rule,
                        float score);
    ScoringRecord RecordFor(int x, int e, const Derivation& derivation) const;
    void CommaCheck(int x, int e, Derivation& derivation);
    void Prune(int x, std::vector<ParseTreeNode*>& nodes);
    int CellCost(int x, int e) const;
    int CoverCost(int s, int t);
    void CollectFragments(int s, int t, std::vector<std::pair<int, int>>& out);
    ParseTreeNode* FragmentCover();
    ParseTreeNode* LinkNode(int category, ParseTreeNode* first, ParseTreeNode* second, int x, int e);
    bool PreferMarked() const;

    SentenceAnalysis& analysis_;
    const GrammarTables& grammar_;
    EdgeScore& score_;
    const std::vector<bool>& boundary_;
    const std::vector<bool>& comma_;
    int words_ = 0;
    // The place of derivation i of a cell in builtIndex_, made on the cell's
    // first use.
    std::uint32_t& BuiltIndex(std::size_t cellIndex, int i);
    // Per cell: where its derivations begin in builtIndex_ (kNoStart before
    // its first use). Per derivation of a used cell: 1 + where its nodes are
    // in built_, 0 while not built, kInProgress while being built. Few of a
    // cell's derivations are ever built, so a slot of four bytes each keeps
    // the table small.
    static constexpr std::size_t kNoStart = ~std::size_t{0};
    static constexpr std::uint32_t kInProgress = ~std::uint32_t{0};
    std::vector<std::size_t> cellStart_;
    std::vector<std::uint32_t> builtIndex_;
    // The nodes of each built derivation. A deque never moves what it holds,
    // so the vectors handed out stay valid.
    std::deque<std::vector<ParseTreeNode*>> built_;
    // Emptied working vectors, kept for the next calls.
    std::vector<std::vector<Interned>> spareTables_;
    std::vector<ParseTreeNode*> pruneKept_;
};

}  // namespace mv
