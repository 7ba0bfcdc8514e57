#include "engine/generation/japanese_generation.h"

#include <mutex>
#include <stdexcept>
#include <utility>

#include "engine/analysis/sentence_analysis.h"
#include "engine/generation/alternate_reading_finder.h"
#include "engine/generation/generation_tree_builder.h"
#include "engine/generation/sentence_analysis_view.h"
#include "engine/translator/translation_services.h"

namespace mv {

namespace {

std::mutex& PassesLock() {
    static std::mutex lock;
    return lock;
}

GenerationPassRunner& InstalledPasses() {
    static GenerationPassRunner runner;
    return runner;
}

GenerationPassRunner CurrentPasses() {
    std::lock_guard guard(PassesLock());
    return InstalledPasses();
}

bool IsPoliteness(std::int32_t value) { return value >= 21 && value <= 23; }

}  // namespace

void InstallGenerationPasses(GenerationPassRunner runner) {
    std::lock_guard guard(PassesLock());
    InstalledPasses() = std::move(runner);
}

void GenerateJapanese(AnalysisView& analysis, ScoreGraph& graph) {
    if (!graph.generationRoot) graph.generationRoot = GenerationTreeBuilder(analysis, graph).BuildGenerationTree();
    if (!graph.generationRoot) return;
    // The transfer and generation rule passes reorder the tree here, in
    // their fixed order (flat readings get only the single-element rules).
    if (const GenerationPassRunner passes = CurrentPasses()) {
        GenerationPassInput input;
        input.flatReading = (analysis.AnalysisFlags() & kAnalysisFlatReading) != 0;
        input.switches = analysis.Switches();
        input.bracedSourceText = [&analysis](std::uint16_t first, std::uint16_t last) {
            return analysis.BracedSourceText(first, last);
        };
        passes(graph.generationRoot, input);
    }
}

SentenceText GenerateSentenceText(AnalysisView& analysis, ScoreGraph& graph) {
    GenerateJapanese(analysis, graph);
    const GenerationSwitches switches = analysis.Switches();
    SentenceText result;
    GenerationNode* root = graph.generationRoot.get();
    result.text = GenerateText(root, analysis, switches.properNouns, switches.showArticles);
    result.words = CollectWordRecords(root, analysis, switches.widthMode);
    if (graph.rangeSet && !graph.rangeNodeFound && root) {
        const RangeNode node = FindNodeForRange(graph, root, Extent{graph.rangeStart, graph.rangeEnd});
        graph.rangeNodeFound = node.found;
        graph.rangeNodeStart = node.targetStart;
        graph.rangeNodeEnd = node.targetEnd;
    }
    if (analysis.AnalysisFlags() & kAnalysisUnscored) graph.generationRoot.reset();
    return result;
}

GeneratedSentence JapaneseGeneration::Generate(SentenceAnalysisSteps& steps, std::int32_t formality) {
    auto* analysis = dynamic_cast<SentenceAnalysis*>(&steps);
    if (!analysis) throw std::invalid_argument("generation needs the engine's sentence analysis");
    if (IsPoliteness(formality)) analysis->formality = formality;
    else if (!IsPoliteness(analysis->formality)) analysis->formality = 23;

    SentenceAnalysisView view(*analysis);
    ScoreGraph graph(view);
    graph.ComputeBaseScores();
    SentenceText sentence = GenerateSentenceText(view, graph);

    GeneratedSentence generated;
    generated.text = std::move(sentence.text);
    generated.records.reserve(sentence.words.size());
    for (const WordAlignment& word : sentence.words) {
        AlignmentRecord record;
        record.targetStart = word.targetStart;
        record.targetLength = word.targetLength;
        record.sourceStart = word.sourceStart;
        record.sourceLength = word.sourceLength;
        record.info.dictID = word.dictionaryNumber;
        record.info.dictWordLen = word.dictWordLength;
        record.info.sourcePOS = word.sourcePOS;
        record.info.targetPOS = word.targetPOS;
        generated.records.push_back(record);
    }
    return generated;
}

void InstallGenerationServices() {
    static JapaneseGeneration generation;
    TranslationServices services = InstalledTranslationServices();
    services.generation = &generation;
    InstallTranslationServices(services);
}

}  // namespace mv
