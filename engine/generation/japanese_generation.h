#pragma once
// Japanese generation of one analysed sentence: the score graph over its
// forest, the generation tree of the chosen reading, the transfer and
// generation rule passes, and the text with its word records. This is the
// generate step of the translator.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/generation/generation_node.h"
#include "engine/generation/japanese_text_writer.h"
#include "engine/generation/parse_forest_view.h"
#include "engine/generation/score_graph.h"
#include "engine/translator/generation_services.h"

namespace mv {

// What the rule passes (transfer, generation grammar, conversions, case
// frames, particles, number units) are given besides the tree.
struct GenerationPassInput {
    bool flatReading = false;  // the parse hit its limit: a sequence of pieces
    GenerationSwitches switches;
    // "{" + the source text of the words + "}", narrow.
    std::function<std::string(std::uint16_t firstWord, std::uint16_t lastWord)> bracedSourceText;
};

// Runs the rule passes in their fixed order over the tree; may replace the
// root. Until one is installed the tree is written as built, in the English
// order of its words.
using GenerationPassRunner = std::function<void(GenerationTree& root, const GenerationPassInput& input)>;
void InstallGenerationPasses(GenerationPassRunner runner);

// Builds the tree when the graph holds none, then runs the passes.
void GenerateJapanese(AnalysisView& analysis, ScoreGraph& graph);

struct SentenceText {
    std::string text;  // code page 932
    std::vector<WordAlignment> words;
};

// The sentence's Japanese and its word records; the tree stays in the graph
// (for further readings) unless the analysis is unscored.
SentenceText GenerateSentenceText(AnalysisView& analysis, ScoreGraph& graph);

// The engine's generation, for the translator: reads the real sentence
// analysis.
class JapaneseGeneration final : public GenerationServices {
public:
    GeneratedSentence Generate(SentenceAnalysisSteps& analysis, std::int32_t formality) override;
    // While the chooser lives, generating its analysis gives the reading it
    // selected.
    std::unique_ptr<AlternateSentenceChooser> NewAlternateChooser(SentenceAnalysisSteps& analysis) override;
};

// Makes the translator's generate step use JapaneseGeneration (keeps the
// installed analysis).
void InstallGenerationServices();

}  // namespace mv
