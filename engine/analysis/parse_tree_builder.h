#pragma once
// Tree extraction: turns the packed derivations of the whole-sentence cell
// into the analysis's forest of shared, scored nodes; identical nodes of a
// derivation are interned. A sentence without an "S" gets a fragment cover.

#include <cstdint>
#include <memory>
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

    ParseTreeNode* Intern(std::vector<Interned>& table, ScoringRecord& record);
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
    // Per cell (made on its first use), per derivation: its nodes once built.
    // The slots never move, so the vectors handed out stay valid.
    struct Built {
        bool done = false;
        std::vector<ParseTreeNode*> nodes;
    };
    std::vector<std::unique_ptr<Built[]>> built_;
    // The derivations being built, innermost last: as deep as the tree, so a
    // scan beats hashing.
    std::vector<std::uint64_t> inProgress_;
    // Emptied working vectors, kept for the next calls.
    std::vector<std::vector<Interned>> spareTables_;
    std::vector<ParseTreeNode*> pruneKept_;
};

}  // namespace mv
