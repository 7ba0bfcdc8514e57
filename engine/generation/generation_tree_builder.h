#pragma once
// The generation tree of the sentence's chosen reading: one node per forest
// node on the reading's path, children in the order of the chosen
// derivation, every word's dictionary translation chosen and applied,
// untranslatable words given a fallback text and spans kept in English given
// their source text.

#include <string_view>

#include "engine/generation/generation_node.h"
#include "engine/generation/parse_forest_view.h"
#include "engine/generation/score_graph.h"

namespace mv {

// Japanese categories the builder writes.
inline constexpr int kJapaneseNoun = 134;
inline constexpr int kJapaneseAdjective = 136;
inline constexpr int kJapaneseSuruVerb = 194;
inline constexpr int kJapaneseAdverbNi = 49;

inline constexpr std::string_view kSurfaceFormMarker = "zxqUSE_SURFACE_FORM";

// The name of a category or part-of-speech code; empty for codes of 15000
// and above and for codes without a name.
std::string_view CategoryName(int code);

class GenerationTreeBuilder {
public:
    // The graph is read only for a scored analysis.
    GenerationTreeBuilder(AnalysisView& analysis, const ScoreGraph& graph);

    // The tree of the graph's chosen reading (null for an empty forest).
    GenerationTree BuildGenerationTree();
    GenerationTree BuildNode(ForestNodeRef forestNode, int position);
    void ChooseWord(GenerationNode* node, const FinePOS_EX& finePOS, const Paraphrase_EX& paraphrase);
    void ApplyParaphrase(GenerationNode* node, const Paraphrase_EX& text, const Paraphrase_EX& caseFrame);
    void UntranslatedWordText(GenerationNode* node);
    // The text a surface-form translation repeats for the word.
    std::string SurfaceWord(std::uint16_t index) const;
    void FinishKeepSourceSpans(GenerationNode* chain);

private:
    // Without computed scores the first root and first derivations are taken.
    bool Unscored() const { return (analysis_.AnalysisFlags() & kAnalysisUnscored) != 0 || !graph_.Computed(); }
    bool Pruned(std::uint32_t record) const { return !Unscored() && graph_.Record(record).Has(kRecordPruned); }

    AnalysisView& analysis_;
    const ScoreGraph& graph_;
    GenerationSwitches switches_;
};

// Both readings of the same gross part of speech (prepositions of agreeing
// classes).
bool SameGrossPOSGroup(const FinePOS_EX& a, const FinePOS_EX& b);
bool IsVerbLike(const GenerationNode* node);

// The text a surface-form translation stands for: "{word}" and the rest, a
// blank inside the braces before a non-empty rest after an ASCII word.
std::string SurfaceFormText(std::string_view word, std::string_view rest);

}  // namespace mv
