/*
 * Runs transfer rule tables, read from .mvtr files under the build directory, over small trees. A
 * rule's effect is read off the tree, as a text it writes into a node, a changed category or
 * structure, or a mark bit in inflectionBits. Some tests alter a loaded table in memory first, to
 * place a prerequisite or a rule where the case needs it. The closing tests call the pattern
 * functions directly and hand damaged bytes to the table loader.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "engine/generation/transfer/compiled_table_reader.h"
#include "engine/generation/transfer/transfer_rules.h"
#include "engine/generation/transfer/tests/tree_notation.h"
#include "engine/generation/transfer/tree_edits.h"

namespace mv {
namespace {

using test::Show;

// A file that cannot be opened gives an empty vector, not an error here. Load then throws
// MalformedTable, so that exception may simply mean that the rule file was not built.
std::vector<unsigned char> TableBytes(const std::string& name) {
    std::ifstream in(std::string(MV_BINARY_DIR) + "/" MV_TEST_RULE_DIR_REL "/" + name + ".mvtr", std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

TransferRuleTable Table(const std::string& name) { return TransferRuleTable::Load(TableBytes(name)); }

class TransferRulesTest : public ::testing::Test {
protected:
    // Returns how far the scan through the rules got. The options come from the fixture, so a test
    // sets them before it calls this.
    std::size_t Run(GenerationNode* root, const TransferRuleTable& table, bool singleElementOnly = false) {
        return SelectRulesFromTable(root, singleElementOnly, table, table.rules.size(), table.scanLimit, options);
    }
    // Loads the table anew on each call, so changes made to a table in memory need the other
    // overload.
    std::string Run(const std::string& tree, const std::string& table) {
        GenerationTree root = trees.Tree(tree);
        Run(root.get(), Table(table));
        return Show(root.get());
    }
    TransferOptions options;
    test::TreeNotation trees;
};

TEST_F(TransferRulesTest, RulesWhosePrerequisitesAreMissingAreSkipped) {
    TransferRuleTable table = Table("prefilter");
    GenerationTree root = trees.Tree("S(NP(ART=the N:taberu) NPadj)");
    Run(root.get(), table);
    EXPECT_EQ(Show(root.get()), "S(NP(ART:article N:verb) NPadj)");
    EXPECT_NE(root->firstChild->inflectionBits & GenerationNode::MarkBit(1), 0);

    // The same rules with a prerequisite that no tree sets: nothing happens.
    for (TransferRule& rule : table.rules) rule.prerequisites[0] = 16000;
    // A fresh tree is needed because the first run has already rewritten the texts and set the
    // mark.
    GenerationTree again = trees.Tree("S(NP(ART=the N:taberu) NPadj)");
    Run(again.get(), table);
    EXPECT_EQ(Show(again.get()), "S(NP(ART N:taberu) NPadj)");
    EXPECT_EQ(again->firstChild->inflectionBits, 0);
}

TEST_F(TransferRulesTest, ScanStopsAtTheLimitWithoutANumberCategory) {
    TransferRuleTable table = Table("scan_limit");
    ASSERT_EQ(table.scanLimit, 1u);
    GenerationTree words = trees.Tree("NP(N)");
    // With a limit of 1 the scan ends after the first rule, and only mark 1 is set.
    EXPECT_EQ(Run(words.get(), table), 1u);
    EXPECT_EQ(words->firstChild->inflectionBits, GenerationNode::MarkBit(1));

    GenerationTree number = trees.Tree("NP(N NUMBER1000)");
    // NUMBER1000 lifts the limit: the scan goes on to 2, and the second rule adds its mark to the
    // first.
    EXPECT_EQ(Run(number.get(), table), 2u);
    EXPECT_EQ(number->firstChild->inflectionBits, GenerationNode::MarkBit(1) | GenerationNode::MarkBit(2));
}

TEST_F(TransferRulesTest, SingleElementOnlySkipsLongerRules) {
    GenerationTree root = trees.Tree("S(NP GONE VPI)");
    // With the flag off, the same tree and table give VPI the text m0, as the next test shows;
    // that rule has more than one element and is left out here.
    Run(root.get(), Table("passing"), true);
    EXPECT_EQ(Show(root.get()), "S(NP GONE VPI)");
}

TEST_F(TransferRulesTest, GoneIsPassedOverInEverySearchMode) {
    EXPECT_EQ(Run("S(NP GONE VPI)", "passing"), "S(NP GONE VPI:m0)");
    EXPECT_EQ(Run("S(ADJP GONE VPI)", "passing"), "S(ADJP GONE VPI:m1)");
    EXPECT_EQ(Run("S(ADVP GONE VPI)", "passing"), "S(ADVP GONE VPI:m2)");
    EXPECT_EQ(Run("S(PRN GONE VPI GONE N)", "passing"), "S(PRN GONE VPI GONE N:m3)");
    // Another node between them ends an adjacent search; a later search descends into it.
    EXPECT_EQ(Run("S(NP ART VPI)", "passing"), "S(NP ART VPI)");
    EXPECT_EQ(Run("S(ADJP ART(VPI))", "passing"), "S(ADJP ART(VPI:m1))");
    // Within the clause: not into another clause.
    EXPECT_EQ(Run("S(ADVP S(VPI))", "passing"), "S(ADVP S(VPI))");
    // An element that sees 5SKIP stops at it like at any other node.
    EXPECT_EQ(Run("S(ADJ 5SKIP VPI)", "passing"), "S(ADJ 5SKIP VPI:m4)");
    // ADV belongs to the rule that sees 5SKIP, so VPI gets m5 only without the 5SKIP between them.
    // The ADJ rule passes over it and writes m4.
    EXPECT_EQ(Run("S(ADV 5SKIP VPI)", "passing"), "S(ADV 5SKIP VPI)");
    EXPECT_EQ(Run("S(ADV VPI)", "passing"), "S(ADV VPI:m5)");
}

TEST_F(TransferRulesTest, NodeTestsOfTheRules) {
    EXPECT_EQ(Run("S(NP(N N))", "matching"), "S(NP:two-or-more(N N))");
    // GONE does not count as a child, so this NP has one and not two.
    EXPECT_EQ(Run("S(NP(N GONE))", "matching"), "S(NP(N GONE))");
    // GONE does not take the first place either: the ADV after it is first in VPI, while the ADV
    // directly under S is not touched.
    EXPECT_EQ(Run("S(VPI(GONE ADV) ADV)", "matching"), "S(VPI(GONE ADV:first-in-vpi) ADV)");
    EXPECT_EQ(Run("S(PRN:katana PRN:kan)", "matching"), "S(PRN:globbed PRN:kan)");
    EXPECT_EQ(Run("S(ART ADVP)", "matching"), "S(ART ADVP:phrase)");
    EXPECT_EQ(Run("S(ART ADV)", "matching"), "S(ART ADV)");
    EXPECT_EQ(Run("S(N ADJ N ART)", "matching"), "S(N ADJ:modifier N ART)");
    // The tree is a single node, so this also shows that a rule can match the root, which has
    // neither parent nor siblings.
    GenerationTree features = trees.Tree("ADJP");
    features->SetFeatureString(0, "P1x");
    Run(features.get(), Table("matching"));
    EXPECT_EQ(Show(features.get()), "ADJP:features");
}

TEST_F(TransferRulesTest, ActionsChangeTheTree) {
    // The copy takes the whole subtree along, and the original stays in its place.
    EXPECT_EQ(Run("S(NP(N:inu) VPI)", "actions"), "S(NP(N:inu) VPI NP(N:inu))");
    // A removed node leaves GONE behind, so its neighbours keep their positions; its child N goes
    // with it.
    EXPECT_EQ(Run("S(ADJ PRN(N) ADV)", "actions"), "S(ADJ GONE ADV)");
    EXPECT_EQ(Run("S(N:taberu)", "actions"), "S(N:tabeta)");
    EXPECT_EQ(Run("S(N:iku)", "actions"), "S(N:iki)");
    EXPECT_EQ(Run("S(NP(Nom))", "actions"), "S(NP:moved(Nom))");
    // The node an edge test remembered; moves along the siblings.
    EXPECT_EQ(Run("S(NP(PRN))", "actions"), "S(NP:edge(PRN))");
    EXPECT_EQ(Run("S(ART ADVP N)", "actions"), "S(ART:first ADVP N:after)");
    // Post-order: the inner node changes the outer one before the outer one is visited
    // (in pre-order the outer one would turn its own parent first).
    EXPECT_EQ(Run("LISTING(NPgr(NPgr))", "actions"), "LISTING(VPI(NPgr))");

    GenerationTree marked = trees.Tree("S(N:miru)");
    marked->firstChild->SetFeatureString(0, "111");
    Run(marked.get(), Table("actions"));
    EXPECT_EQ(Show(marked.get()), "S(N:kiru)");
    EXPECT_EQ(marked->firstChild->inflectionBits, 1 << 10);
    // Only the middle position changes, from 1 to 2; the positions around it keep their value.
    EXPECT_EQ(marked->firstChild->FeatureString(0), "121");
}

// Rules are only searched for where their first node's category occurs, and
// that has to follow every change the rules before (or the rule itself) make.
TEST_F(TransferRulesTest, FirstNodesMadeByTheRulesAreFound) {
    // ADV is first turned into ADVP, and only then can the rule that starts at ADVP write "seen".
    // A list of first nodes made once before the run would miss it.
    EXPECT_EQ(Run("S(ADV VPI)", "first_node"), "S(ADVP:seen VPI:verbal)");
    EXPECT_EQ(Run("S(N:a N:b N:a)", "first_node"), "S(NP:again N:b NP:again)");
    EXPECT_EQ(Run("S(NP(N:b))", "first_node"), "S(NP(N:b))");
    // Post-order: the parent turned by its child is visited after it, and turns its own parent.
    EXPECT_EQ(Run("VPI(NP(PRN))", "first_node"), "PRN:verbal(PRN(PRN))");
    // Only where the Japanese category fits; one an earlier rule sets counts too.
    EXPECT_EQ(Run("S(ADJ N%VV N)", "first_node"), "S(ADJ:verbal-j N:verbal-j N)");
}

// Rules are visited by their first prerequisite: one that an earlier rule's
// action brings about makes its rules candidates, in later words of the rule mask too.
TEST_F(TransferRulesTest, PrerequisitesMadeByEarlierRulesAreFoundFarOn) {
    TransferRuleTable table = Table("first_node");
    ASSERT_EQ(table.scanLimit, table.rules.size());
    ASSERT_NE(table.rules[1].prerequisites[0], 0) << "the ADVP rule needs the category ADVP";
    TransferRule never = table.rules[0];
    never.prerequisites = {};
    never.prerequisites[0] = 16000;
    // A hundred rules that cannot match move the ADVP rule from index 1 to 101, past the first 64
    // rules.
    table.rules.insert(table.rules.begin() + 1, 100, never);
    // Without a raised limit the scan would end at the old rule count, before it reached the rules
    // that were moved back.
    table.scanLimit = static_cast<std::uint32_t>(table.rules.size());
    table.index = nullptr;  // worked out again for the rules as they now stand
    GenerationTree root = trees.Tree("S(ADV VPI)");
    // The full rule count shows that the scan ran to the end and did not stop among the inserted
    // rules.
    EXPECT_EQ(Run(root.get(), table), table.rules.size());
    EXPECT_EQ(Show(root.get()), "S(ADVP:seen VPI:verbal)");
}

TEST_F(TransferRulesTest, GlomMarkIsWrittenOnlyWhenShown) {
    EXPECT_EQ(Run("S(GLOM)", "actions"), "S(GLOM)");
    options.showGloms = 1;
    EXPECT_EQ(Run("S(GLOM)", "actions"), "S(GLOM:\x81\x61)");
}

TEST_F(TransferRulesTest, OptionTestsSelectRules) {
    // The first row sets no mark, and each later row differs from it in one value. For option2, 1
    // and 3 set the mark but 2 does not, so the rule tests the lowest bit and not whether the
    // value is nonzero. 0x00FFFFFF fills the three lower bytes of option 30, which must not count.
    struct Case {
        int politeness, option2, option30, mode;
        std::uint16_t bits;
    } cases[] = {
        {21, 0, 0, 0, 0},
        {22, 0, 0, 0, GenerationNode::MarkBit(1)},
        {21, 1, 0, 0, GenerationNode::MarkBit(2)},
        {21, 3, 0, 0, GenerationNode::MarkBit(2)},
        {21, 2, 0, 0, 0},
        {21, 0, 0x01000000, 0, GenerationNode::MarkBit(3)},  // option byte 3 is option 30's fourth byte
        {21, 0, 0x00FFFFFF, 0, 0},
        {21, 0, 0, 1, GenerationNode::MarkBit(4)},
    };
    TransferRuleTable table = Table("options");
    for (const Case& c : cases) {
        // The options outlive each round, so all four values are written again; a value left from
        // the row before would set a mark of its own.
        options.values[0] = c.politeness;
        options.values[1] = c.mode;
        options.values[2] = c.option2;
        options.values[30] = c.option30;
        GenerationTree root = trees.Tree("NP(N)");
        Run(root.get(), table);
        EXPECT_EQ(root->firstChild->inflectionBits, c.bits) << c.politeness << " " << c.option2 << " " << c.option30;
    }
}

TEST(TransferPatternTest, NamePatternsFeaturePositionsAndGlobs) {
    EXPECT_TRUE(MatchesNamePattern("NP*", "NP"));
    EXPECT_TRUE(MatchesNamePattern("NP*", "NPadj"));
    EXPECT_FALSE(MatchesNamePattern("NP*", "N"));
    EXPECT_TRUE(MatchesNamePattern("*ish", "reddish"));
    // The fixed part after the star must reach the end of the name; here a hyphen follows it.
    EXPECT_FALSE(MatchesNamePattern("*ish", "fish-"));
    EXPECT_TRUE(MatchesNamePattern("*", ""));
    EXPECT_TRUE(MatchesNamePattern("NP", "NP"));
    EXPECT_FALSE(MatchesNamePattern("NP", "NPs"));
    // The end found inside a double-byte character does not count.
    EXPECT_FALSE(MatchesNamePattern("*\x61", "\x82\x61"));

    // In a feature pattern the star stands for one position, so it takes the 2 and the 1 has to
    // match the 1.
    EXPECT_TRUE(MatchesFeaturePositions("*1", "21"));
    EXPECT_TRUE(MatchesFeaturePositions("C", "S"));
    EXPECT_FALSE(MatchesFeaturePositions("P", "S"));
    // The third 1 of the pattern has no position left to match, so a string that is too short
    // fails.
    EXPECT_FALSE(MatchesFeaturePositions("111", "11"));

    EXPECT_TRUE(MatchesGlob("ta?e*", "tabete"));
    // The backslash takes the star literally, which is why "ba" fails below.
    EXPECT_TRUE(MatchesGlob("\\*a", "*a"));
    EXPECT_FALSE(MatchesGlob("\\*a", "ba"));
    EXPECT_TRUE(MatchesGlob("?", "\x82\xa0"));  // one double-byte character
    // The star takes "tabe", which \1 puts before "ta". A text that does not match, like "tabeyo",
    // comes back unchanged.
    EXPECT_EQ(PatternReplace("*ru", "\\1ta", "taberu"), "tabeta");
    EXPECT_EQ(PatternReplace("*ru", "\\1ta", "tabeyo"), "tabeyo");
    // The wildcards take "k" and "na". There is no third one, so \3 leaves just its digit.
    EXPECT_EQ(PatternReplace("?a*", "\\2-\\1-\\3", "kana"), "na-k-3");
}

TEST(TransferRuleTableTest, RefusesMalformedTables) {
    std::vector<unsigned char> good = TableBytes("actions");
    // Without this check a table that never loads, such as one from a missing file, would let the
    // throwing cases below pass for the wrong reason.
    ASSERT_NO_THROW(TransferRuleTable::Load(good));
    auto put32 = [](std::vector<unsigned char>& bytes, std::size_t at, std::uint32_t value) {
        // Writes the lowest byte first, the byte order the table's numbers are stored in.
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
    };
    // The offsets count from the start of the file, so a change to the table's layout has to be
    // followed here.
    struct Change {
        const char* what;
        std::size_t offset;
        std::uint32_t value;
    } changes[] = {
        {"rule's first element past the table", 32, 0x7FFF},
        {"scan limit past the rules", 12, 99},
        {"element count past the table", 16, 0xFFFFFF},
        {"string pool size", 24, 3},
        {"trie node count", 28, 0xFFFFFF},
    };
    for (const Change& change : changes) {
        // Damages a new copy each time, so that one bad value cannot hide behind another.
        std::vector<unsigned char> bytes = good;
        put32(bytes, change.offset, change.value);
        EXPECT_THROW(TransferRuleTable::Load(bytes), MalformedTable) << change.what;
    }
    std::vector<unsigned char> badMagic = good;
    badMagic[0] = 'X';
    EXPECT_THROW(TransferRuleTable::Load(badMagic), MalformedTable);
    // The cuts leave nothing, part of the header, half of the table and the table without its last
    // byte.
    for (std::size_t cut : {std::size_t{0}, std::size_t{10}, good.size() / 2, good.size() - 1}) {
        EXPECT_THROW(TransferRuleTable::Load(std::span(good).first(cut)), MalformedTable) << cut;
    }
}

}  // namespace
}  // namespace mv
