/*
 * Lets generation walk and query a finished sentence analysis through the AnalysisView interface
 * without copying it. References handed out are the addresses of the analysis's own tree records
 * under an opaque type, so turning one back is a cast and needs no lookup. Callers go from the
 * roots to derivations to child nodes, then ask for facts or chart cells by span.
 */
#pragma once
// The analysis of one sentence (its words, chart and parse forest) as
// generation reads it.

#include "engine/analysis/sentence_analysis.h"
#include "engine/generation/parse_forest_view.h"

namespace mv {

// The view borrows the analysis, which must outlive it and the references it gives out. The
// analysis is held non-const because RememberFinePOS writes into its cells.
class SentenceAnalysisView final : public AnalysisView {
public:
    explicit SentenceAnalysisView(SentenceAnalysis& analysis) : analysis_(analysis) {}

    // Ref and its counterparts Node and Alternative must stay exact inverses. Node may only be
    // given a reference made from a ParseTreeNode, as the cast checks nothing.
    static ForestNodeRef Ref(const ParseTreeNode* node) { return reinterpret_cast<ForestNodeRef>(node); }
    static const ParseTreeNode* Node(ForestNodeRef ref) { return reinterpret_cast<const ParseTreeNode*>(ref); }
    static DerivationRef Ref(const NodeAlternative* alternative) {
        return reinterpret_cast<DerivationRef>(alternative);
    }
    static const NodeAlternative* Alternative(DerivationRef ref) {
        return reinterpret_cast<const NodeAlternative*>(ref);
    }

    // Roots are chained through nextResult and a node's derivations through next; null ends either
    // chain.
    ForestNodeRef FirstRoot() const override { return Ref(analysis_.forest.Roots()); }
    ForestNodeRef NextRoot(ForestNodeRef root) const override { return Ref(Node(root)->nextResult); }
    DerivationRef FirstDerivation(ForestNodeRef node) const override { return Ref(Node(node)->alternatives); }
    DerivationRef NextDerivation(DerivationRef derivation) const override {
        return Ref(Alternative(derivation)->next);
    }
    ForestNodeFacts NodeFacts(ForestNodeRef node) const override;
    DerivationFacts DerivationFactsOf(DerivationRef derivation) const override;
    std::uint32_t RecordCount() const override { return analysis_.forest.Counter(); }
    std::uint16_t AnalysisFlags() const override;
    // The list length is the analysis's mode, the same number that Switches passes on as mode.
    int ScoresPerList() const override { return analysis_.Mode(); }
    std::size_t WordCount() const override { return analysis_.words.size(); }
    WordFacts Word(std::size_t index) const override;

    std::optional<std::pair<FinePOS_EX, Paraphrase_EX>> Reading(ForestNodeRef node) const override;
    // Points into the node's record, so it is good only as long as the forest is.
    const SemanticSlot* NodeSemanticSlots(ForestNodeRef node) const override { return Node(node)->record.slots; }
    std::uint8_t CellKind(std::uint16_t spanLength, std::uint16_t lastWord) const override;
    bool CellKeepsSource(std::uint16_t spanLength, std::uint16_t lastWord) const override;
    std::string DecodeFeatureGroup(std::uint16_t spanLength, std::uint16_t lastWord, std::uint16_t offset,
                                   int group) const override;
    std::optional<FinePOS_EX> RememberedFinePOS(std::uint16_t spanLength, std::uint16_t lastWord) const override;
    void RememberFinePOS(std::uint16_t spanLength, std::uint16_t lastWord, const FinePOS_EX& finePOS) override;
    int CompareRememberedChoice(const FinePOS_EX& remembered, const FinePOS_EX& candidate) const override;
    bool CellKindAdmits(std::uint8_t kind, int category) const override;
    // Clears the top bit of the grammar's rule number: 0x8005 becomes 5, and numbers below 0x8000
    // pass unchanged.
    std::uint16_t GenerationRuleOf(std::uint16_t grammarRule) const override { return grammarRule & 0x7FFF; }
    std::string BracedSourceText(std::uint16_t firstWord, std::uint16_t lastWord) const override;
    GenerationSwitches Switches() const override;

private:
    // Null when the span does not fit the sentence or there is no chart cell for it; the chart
    // queries rely on this check instead of making their own.
    const SpanCell* CellOf(std::uint16_t spanLength, std::uint16_t lastWord) const;

    SentenceAnalysis& analysis_;
};

}  // namespace mv
