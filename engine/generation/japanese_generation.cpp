/*
 * Runs the generate step for one sentence: score graph, generation tree, rule passes, then text
 * and word records. Generate uses the graph of a live ReadingChooser when one is registered for
 * the analysis, so the reading selected there is the one written; otherwise it builds a temporary
 * graph. Two pieces of state are shared across calls, the installed pass runner and the map of
 * choosers, each behind its own mutex.
 */
#include "engine/generation/japanese_generation.h"

#include <map>
#include <memory>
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

// The mutex and the runner are function-local statics, so they are initialised on first use, even
// when that happens during the start-up of another source file.
std::mutex& PassesLock() {
    static std::mutex lock;
    return lock;
}

GenerationPassRunner& InstalledPasses() {
    static GenerationPassRunner runner;
    return runner;
}

// Returns a copy, so the passes run without the lock held. A runner installed meanwhile takes
// effect from the next call.
GenerationPassRunner CurrentPasses() {
    std::lock_guard guard(PassesLock());
    return InstalledPasses();
}

bool IsPoliteness(std::int32_t value) { return value >= 21 && value <= 23; }

// The other readings of one analysis: its score graph lives as long as the
// chooser, and the analysis's next generations use it.
class ReadingChooser;

std::mutex& ChoosersLock() {
    static std::mutex lock;
    return lock;
}

// The pointers do not own: a chooser enters itself on construction and takes itself out on
// destruction. The key is the address of the analysis.
std::map<const SentenceAnalysisSteps*, ReadingChooser*>& Choosers() {
    static std::map<const SentenceAnalysisSteps*, ReadingChooser*> choosers;
    return choosers;
}

class ReadingChooser final : public AlternateSentenceChooser {
public:
    // The members depend on their declaration order, since the graph is built on the view and the
    // finder on the graph. Scores are computed before registration, so a lookup cannot find a
    // chooser whose graph has none yet.
    explicit ReadingChooser(SentenceAnalysis& analysis)
        : analysis_(analysis), view_(analysis), graph_(view_), finder_(graph_) {
        graph_.ComputeBaseScores();
        std::lock_guard guard(ChoosersLock());
        Choosers()[&analysis_] = this;
    }
    // This body runs before the members are destroyed, so the entry is gone by the time the graph
    // is.
    ~ReadingChooser() override {
        std::lock_guard guard(ChoosersLock());
        Choosers().erase(&analysis_);
    }
    // A copy would not be registered itself, yet its destructor would remove the original's entry.
    ReadingChooser(const ReadingChooser&) = delete;
    ReadingChooser& operator=(const ReadingChooser&) = delete;

    // An unscored analysis has one reading only.
    int Prepare(std::uint16_t start, std::uint16_t end, int flags) override {
        if (Unscored()) return kNoAlternates;
        // Only the low 16 bits of flags reach the finder.
        return finder_.FindRange(start, end, static_cast<std::uint16_t>(flags));
    }
    bool CountAlternatives(std::uint16_t* count) override {
        *count = 0;
        if (Unscored()) return false;
        std::uint16_t found = 0;
        // SelectTopReadings reports success as 0. On failure the count stays 0, whatever was left
        // in found.
        const bool counted = finder_.SelectTopReadings(found) == 0;
        *count = counted ? found : 0;
        return counted;
    }
    // The finder works on graph_, the same graph that Generate picks up through ChooserOf.
    void SelectAlternative(std::uint16_t index) override { finder_.ResetForReading(index); }

    SentenceAnalysisView& View() { return view_; }
    ScoreGraph& Graph() { return graph_; }

private:
    bool Unscored() { return (view_.AnalysisFlags() & kAnalysisUnscored) != 0; }

    SentenceAnalysis& analysis_;
    SentenceAnalysisView view_;
    ScoreGraph graph_;
    AlternateReadingFinder finder_;
};

// The lock ends with the return, so the caller must keep the chooser alive while it uses the
// pointer.
ReadingChooser* ChooserOf(const SentenceAnalysisSteps& analysis) {
    std::lock_guard guard(ChoosersLock());
    const auto found = Choosers().find(&analysis);
    return found == Choosers().end() ? nullptr : found->second;
}

// Records keep the order of the words. The word flags are not carried over.
GeneratedSentence ToGeneratedSentence(SentenceText sentence) {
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

}  // namespace

// An empty runner turns the passes off again, because GenerateJapanese tests it before the call.
void InstallGenerationPasses(GenerationPassRunner runner) {
    std::lock_guard guard(PassesLock());
    InstalledPasses() = std::move(runner);
}

void GenerateJapanese(AnalysisView& analysis, ScoreGraph& graph) {
    if (!graph.generationRoot) graph.generationRoot = GenerationTreeBuilder(analysis, graph).BuildGenerationTree();
    // An empty forest gives no tree; the passes are skipped and the root stays null for the
    // caller.
    if (!graph.generationRoot) return;
    // The transfer and generation rule passes reorder the tree here, in
    // their fixed order (flat readings get only the single-element rules).
    if (const GenerationPassRunner passes = CurrentPasses()) {
        GenerationPassInput input;
        input.flatReading = (analysis.AnalysisFlags() & kAnalysisFlatReading) != 0;
        input.switches = analysis.Switches();
        // The lambda refers to the analysis by reference, so a runner must not keep the input
        // beyond its call.
        input.bracedSourceText = [&analysis](std::uint16_t first, std::uint16_t last) {
            return analysis.BracedSourceText(first, last);
        };
        // The graph's own root is handed over, so a root replaced by a pass is the one
        // GenerateSentenceText then reads.
        passes(graph.generationRoot, input);
    }
}

// The order is fixed: GenerateText writes the target offsets into the nodes, and both the word
// records and the range search read them. A null root yields empty text and no records.
SentenceText GenerateSentenceText(AnalysisView& analysis, ScoreGraph& graph) {
    GenerateJapanese(analysis, graph);
    const GenerationSwitches switches = analysis.Switches();
    SentenceText result;
    GenerationNode* root = graph.generationRoot.get();
    result.text = GenerateText(root, analysis, switches.properNouns, switches.showArticles);
    result.words = CollectWordRecords(root, analysis, switches.widthMode);
    // The range is searched only until a node is found; later readings keep the offsets of that
    // first hit.
    if (graph.rangeSet && !graph.rangeNodeFound && root) {
        const RangeNode node = FindNodeForRange(graph, root, Extent{graph.rangeStart, graph.rangeEnd});
        graph.rangeNodeFound = node.found;
        graph.rangeNodeStart = node.targetStart;
        graph.rangeNodeEnd = node.targetEnd;
    }
    // Done last, because root points into this tree.
    if (analysis.AnalysisFlags() & kAnalysisUnscored) graph.generationRoot.reset();
    return result;
}

GeneratedSentence JapaneseGeneration::Generate(SentenceAnalysisSteps& steps, std::int32_t formality) {
    auto* analysis = dynamic_cast<SentenceAnalysis*>(&steps);
    if (!analysis) throw std::invalid_argument("generation needs the engine's sentence analysis");
    // A formality outside 21 to 23 leaves a usable value in the analysis alone and otherwise sets
    // 23. Passing 0 keeps a stored 22 but turns a stored 0 into 23.
    if (IsPoliteness(formality)) analysis->formality = formality;
    else if (!IsPoliteness(analysis->formality)) analysis->formality = 23;

    // A chooser's analysis is generated in the reading it selected.
    if (ReadingChooser* chooser = ChooserOf(steps))
        return ToGeneratedSentence(GenerateSentenceText(chooser->View(), chooser->Graph()));
    SentenceAnalysisView view(*analysis);
    ScoreGraph graph(view);
    // Scores come before the tree: as long as the graph is not computed, the builder takes the
    // first root and first derivations.
    graph.ComputeBaseScores();
    return ToGeneratedSentence(GenerateSentenceText(view, graph));
}

// The chooser keeps a reference to the analysis, which must outlive it. Another kind of analysis
// gives null here, where Generate would throw.
std::unique_ptr<AlternateSentenceChooser> JapaneseGeneration::NewAlternateChooser(SentenceAnalysisSteps& steps) {
    auto* analysis = dynamic_cast<SentenceAnalysis*>(&steps);
    if (!analysis) return nullptr;
    return std::make_unique<ReadingChooser>(*analysis);
}

void InstallGenerationServices() {
    // Static because the services hold a bare pointer to it after this function returns.
    static JapaneseGeneration generation;
    TranslationServices services = InstalledTranslationServices();
    services.generation = &generation;
    InstallTranslationServices(services);
}

}  // namespace mv
