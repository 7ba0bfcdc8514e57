// Sentences per second through the generation passes: dissolving, the
// generation grammar, traces, both conversion passes, case frames, the
// particle rules, a table of transfer rules and number units.
#include <benchmark/benchmark.h>

#include <span>
#include <string>

#include "engine/dictionary/dictionary_ex.h"
#include "engine/dictionary/entry_pair_handles.h"
#include "engine/generation/generation_node.h"
#include "engine/generation/transfer/generation_driver.h"
#include "engine/generation/transfer/node_names.h"

namespace mv {
// Builds a three-rule grammar and one small sentence tree by hand, then times the generation
// passes on a fresh deep copy of that tree in each iteration. The grammar and the transfer rules
// are static and reach the passes by pointer through the context, beside two option values. Nodes
// name their rules by number, so the grammar and the tree must be changed together. The dictionary
// behind the word nodes is declared before the tree and so outlives it.
std::span<const unsigned char> BenchTransferRuleBytes();
}

namespace {

using namespace mv;

// A grammar whose rules regroup two or three children and reorder them.
GenerationGrammar BenchGrammar() {
    GenerationGrammar grammar;
    // Appends one rule to the flat arrays: a rule holds only the start and count of its lines and
    // steps. Each start is taken before anything is appended, so it is the index of the rule's
    // first record.
    auto addRule = [&](int children, int wrapCategory, std::uint16_t code) {
        GenerationRuleRecord rule;
        rule.lineCount = static_cast<std::uint16_t>(children + 1);
        rule.firstLine = static_cast<std::uint16_t>(grammar.lines.size());
        for (int i = 0; i <= children; ++i) {
            GrammarLineRecord line;
            // One line per child and a closing line at position 0, so the rules below take 3, 3
            // and 4 lines.
            line.position = i < children ? kLineChild : 0;
            // Only the first line can carry the wrapping item, which spans all the children; a
            // category of 0 means no wrapping.
            if (i == 0 && wrapCategory != 0) {
                line.itemCount = 1;
                line.firstItem = static_cast<std::uint16_t>(grammar.items.size());
                grammar.items.push_back({static_cast<std::uint32_t>(wrapCategory), kItemPlain,
                                         static_cast<std::uint8_t>(children)});
            }
            grammar.lines.push_back(line);
        }
        rule.stepCount = 2;
        rule.firstStep = static_cast<std::uint16_t>(grammar.steps.size());
        grammar.steps.push_back({kPassSeparator, 0});
        grammar.steps.push_back({code, static_cast<std::uint16_t>(wrapCategory)});
        grammar.rules.push_back(rule);
        return static_cast<std::uint16_t>(grammar.rules.size() - 1);
    };
    // The order of these calls matters: the numbers in the comments are those Sentence stores in
    // generationRule.
    addRule(2, CategoryCodeOfName("S0"), 1);   // 1: S -> NP VPI, reordered inside S0
    addRule(2, 0, 1);                          // 2: VPI -> VT01 NP: object first
    addRule(3, 0, 3);                          // 3: NP -> ART ADJ N: reversed
    return grammar;
}

// Owns the temporary dictionary whose entries the word nodes are made from, so it should live as
// long as the trees built from it.
class Sentence {
public:
    Sentence() : dictionary_(Dictionary_EX::CreateTemporaryDictionary()) {}

    // "the old dog saw the small cat in the garden" shaped as S(NP VPI(VT01 NP)).
    GenerationNode* Build() {
        GenerationNode* s = Node("S", "");
        s->generationRule = 1;
        GenerationNode* subject = NounPhrase("the", "old", "dog");
        GenerationNode* vpi = Node("VPI", "");
        vpi->generationRule = 2;
        GenerationNode* verb = Node("VT01", "mi-", "see");
        SetBufferText(verb->caseFrameText, "(NP* :+wo:Acc)");
        SetFirstChild(vpi, verb);
        SetNextSibling(verb, NounPhrase("the", "small", "cat"));
        SetFirstChild(s, subject);
        SetNextSibling(subject, vpi);
        // The caller takes ownership of the whole tree of 11 nodes: four phrases and seven words.
        return s;
    }

private:
    GenerationNode* Node(const char* category, const char* text, const char* key = nullptr) {
        auto* node = new GenerationNode;
        node->categoryCode = CategoryCodeOfName(category);
        // Word nodes keep this value; Build and NounPhrase overwrite it for the phrases.
        node->generationRule = kNoGenerationRule;
        if (*text != '\0') SetBufferText(node->text, text);
        // Only words pass a key, so phrases get neither an entry pair nor the lexical flag.
        if (key != nullptr) {
            Entry_EX entry = dictionary_.Get()->AddEntry(key);
            FinePOS_EX finePOS = entry.AddFinePOS();
            node->entryPair = std::make_unique<EntryPairHandles>(finePOS, finePOS.AddParaphrase());
            node->flags |= kNodeLexical;
        }
        return node;
    }

    GenerationNode* NounPhrase(const char* article, const char* adjective, const char* noun) {
        GenerationNode* np = Node("NP", "");
        np->generationRule = 3;
        // The Japanese words are fixed, so the two noun phrases differ only in their English keys.
        GenerationNode* a = Node("ART", "sono", article);
        GenerationNode* b = Node("ADJ", "huru-i", adjective);
        GenerationNode* c = Node("N", "inu", noun);
        c->conjugationClass = 134;
        SetFirstChild(np, a);
        SetNextSibling(a, b);
        SetNextSibling(b, c);
        return np;
    }

    Dictionary_EX dictionary_;
};

void BM_GenerationPasses(benchmark::State& state) {
    // Static, so repeated calls of this function do not build the tables again.
    static const GenerationGrammar grammar = BenchGrammar();
    static const TransferRuleTable rules = TransferRuleTable::Load(BenchTransferRuleBytes());
    GenerationPassContext context;
    context.grammar = &grammar;
    context.transferRules = &rules;
    context.options.values[0] = 22;
    context.options.values[2] = 1;
    Sentence sentence;
    GenerationTree source(sentence.Build());
    for (auto _ : state) {
        // The passes change the tree they are given, so each iteration works on a copy; making and
        // freeing it is part of the measured time.
        GenerationTree tree(DeepCopy(source.get()));
        RunGenerationPasses(tree.get(), context);
        benchmark::DoNotOptimize(tree.get());
    }
    // One item per iteration makes items per second read as sentences per second.
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("sentences");
}
BENCHMARK(BM_GenerationPasses);

}  // namespace
