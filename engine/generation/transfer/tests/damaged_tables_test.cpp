// Damaged compiled tables: every single-byte change of a small table is
// either refused when loaded or yields a table the passes run with safely.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "engine/generation/transfer/compiled_table_reader.h"
#include "engine/generation/transfer/generation_driver.h"
#include "engine/generation/transfer/tests/grammar_builder.h"
#include "engine/generation/transfer/tests/tree_notation.h"

namespace mv {
namespace {

// The numbers after "#" tie nodes to grammar rules, so the passes look up rules in the damaged
// tables.
constexpr const char* kSentence = "S#1(NP#2(ART N:inu) VPI#3(VT01:mi- NP(PRN)) ADVP(ADV:yoku))";

std::vector<unsigned char> TransferTableBytes() {
    // Binary mode keeps the bytes unchanged on Windows. A file that cannot be opened gives an
    // empty vector.
    std::ifstream in(std::string(MV_BINARY_DIR) + "/" MV_TEST_RULE_DIR_REL "/actions.mvtr", std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

std::vector<unsigned char> GrammarBytes() {
    test::GrammarBuilder builder;
    // The rules mix plain and named lines, steps on both sides of a separator and a rule without
    // one, so changed bytes fall in different kinds of records.
    builder.AddRule({{kLineChild, {{"S0", 2}}}, {kLineChild, {}}, {24, {{"LOC", 1}}}}, {{"Tns"}},
                    {{0xFFFF, ""}, {3, "S0"}, {1, ""}});
    builder.AddRule({{kLineChild, {}}, {kLineChild, {{"Nom", 0}}}}, {}, {{60, ""}});
    builder.AddRule({{kLineChild, {}}, {kLineChild, {}}}, {{"Acc"}}, {{0xFFFF, ""}, {1, ""}});
    return builder.grammar.Serialise();
}

// Loads a copy of the table for each byte and each of five values, the last of which flips one bit
// of the original, and runs the tables that load. MalformedTable counts as a proper refusal;
// another exception escapes and fails the test.
template <typename Table, typename Run>
int Sweep(const std::vector<unsigned char>& good, Run&& run) {
    int accepted = 0;
    for (std::size_t at = 0; at < good.size(); ++at) {
        for (unsigned char value : {0x00, 0x01, 0x7F, 0xFF, static_cast<int>(good[at] ^ 0x10)}) {
            std::vector<unsigned char> bytes = good;
            bytes[at] = value;
            try {
                Table table = Table::Load(bytes);
                ++accepted;
                run(table);
            } catch (const MalformedTable&) {
            }
        }
    }
    return accepted;
}

TEST(DamagedTablesTest, TransferTablesAreRefusedOrSafe) {
    test::TreeNotation trees;
    GenerationPassContext context;
    // The grammar is empty although the nodes carry rule numbers, so the passes must also cope
    // with numbers it does not hold.
    GenerationGrammar grammar;
    context.grammar = &grammar;
    int accepted = Sweep<TransferRuleTable>(TransferTableBytes(), [&](const TransferRuleTable& table) {
        // The table lives for one round of the sweep, so the pointer is set anew each time.
        context.transferRules = &table;
        GenerationTree tree = trees.Tree(kSentence);
        RunGenerationPasses(tree.get(), context);
    });
    // Without this an empty table file would pass, as the sweep would have no bytes to change.
    EXPECT_GT(accepted, 0);
}

TEST(DamagedTablesTest, GenerationGrammarsAreRefusedOrSafe) {
    test::TreeNotation trees;
    GenerationPassContext context;
    // Despite its name this holds the compiled rule table, left undamaged so that the grammar
    // alone varies.
    std::vector<unsigned char> empty = TransferTableBytes();
    TransferRuleTable rules = TransferRuleTable::Load(empty);
    context.transferRules = &rules;
    int accepted = Sweep<GenerationGrammar>(GrammarBytes(), [&](const GenerationGrammar& grammar) {
        context.grammar = &grammar;
        // The passes change the tree, so each grammar gets a fresh one.
        GenerationTree tree = trees.Tree(kSentence);
        RunGenerationPasses(tree.get(), context);
    });
    EXPECT_GT(accepted, 0);
}

}  // namespace
}  // namespace mv
