/*
 * Checks case frames and number conversion on small trees written in tree notation. The parser
 * tests look at the slots ParseCaseFrame returns; the others build a tree, run one pass over it
 * and compare the Show text or a single node's text. Frames are put on the verb node, and the pass
 * is then started from the root.
 */
#include <gtest/gtest.h>

#include "engine/generation/transfer/case_frame.h"
#include "engine/generation/transfer/node_names.h"
#include "engine/generation/transfer/number_units.h"
#include "engine/generation/transfer/tree_edits.h"
#include "engine/generation/transfer/tests/tree_notation.h"

namespace mv {
namespace {

using test::Show;

TEST(ParseCaseFrameTest, ReadsTheSlotNotation) {
    CaseFrame frame = ParseCaseFrame("(NP* :+wo:Acc) (?ADVP*) (??PREP' :=DEL03) (*ing{x}) (about :#<nituite>) (:VV)");
    ASSERT_EQ(frame.slots.size(), 6u);
    const CaseFrameSlot& np = frame.slots[0];
    EXPECT_EQ(np.testKind, CaseFrameSlot::kCategory);
    EXPECT_EQ(np.name, "NP");
    EXPECT_TRUE(np.prefix);
    EXPECT_EQ(np.operation, CaseFrameSlot::kSplitLast);
    EXPECT_EQ(np.text, "wo");
    EXPECT_EQ(np.japaneseCategory, JapaneseCategoryCodeOfName("Acc"));
    EXPECT_EQ(frame.slots[1].searchMode, CaseFrameSlot::kOptional);
    EXPECT_EQ(frame.slots[1].operation, CaseFrameSlot::kNone);
    EXPECT_EQ(frame.slots[2].searchMode, CaseFrameSlot::kAnywhereEarlier);
    EXPECT_TRUE(frame.slots[2].primed);
    EXPECT_EQ(frame.slots[2].operation, CaseFrameSlot::kLastChild);
    EXPECT_EQ(frame.slots[2].categoryCode, CategoryCodeOfName("DEL03"));
    EXPECT_TRUE(frame.slots[3].suffix);
    EXPECT_EQ(frame.slots[3].bracedText, "x");
    EXPECT_EQ(frame.slots[4].testKind, CaseFrameSlot::kEntryKey);
    EXPECT_EQ(frame.slots[4].alternativeText, "nituite");
    EXPECT_EQ(frame.slots[4].operation, CaseFrameSlot::kSelf);
    EXPECT_EQ(frame.slots[5].testKind, CaseFrameSlot::kJapaneseCategory);
    EXPECT_EQ(frame.slots[5].name, "VV");
}

// Input over the limits is cut, not refused: twelve slots shrink to kMaxSlots, and 45 letters to
// 30. The operation behind the overlong name must still be read, so the parser has to skip the
// surplus letters and not stop among them.
TEST(ParseCaseFrameTest, KeepsTenSlotsAndThirtyNameCharacters) {
    std::string text;
    for (int i = 0; i < 12; ++i) text += "(NP) ";
    EXPECT_EQ(ParseCaseFrame(text).slots.size(), CaseFrame::kMaxSlots);
    CaseFrame frame = ParseCaseFrame("(" + std::string(45, 'A') + " :+wo)");
    ASSERT_EQ(frame.slots.size(), 1u);
    EXPECT_EQ(frame.slots[0].name, std::string(30, 'A'));
    EXPECT_EQ(frame.slots[0].text, "wo");
}

TEST(ParseCaseFrameTest, FrameSyntaxInsideATextAddsNoOperation) {
    // What a pasted postposition could carry: a stray parenthesis or colon.
    for (const char* text : {"(NP* :+wo(:Acc)", "(NP* :+wo:Acc:#)", "(NP* :+w:o:PostP)", "(NP* :+wo", "(NP* :%wo)"}) {
        // The damaged slot vanishes as a whole. Kept without its operation, it would still be a
        // condition that the frame has to meet.
        EXPECT_TRUE(ParseCaseFrame(text).slots.empty()) << text;
    }
}

class CaseFrameTreeTest : public ::testing::Test {
protected:
    void SetFrame(GenerationNode* node, const char* frame) { SetBufferText(node->caseFrameText, frame); }
    test::TreeNotation trees;
};

TEST_F(CaseFrameTreeTest, SplitsTheNounPhraseBeforeTheVerb) {
    GenerationTree tree = trees.Tree("S(NP(N:inu) VT01:tabe-)");
    SetFrame(tree->firstChild->nextSibling, "(NP* :+wo:Acc)");
    ApplyCaseFrames(tree.get());
    // The noun phrase keeps its place before the verb and gains an inner NP, with the particle
    // beside that. Show prints <<BAD>> where the particle's category name would stand, so its
    // Japanese category is checked separately through conjugationClass.
    EXPECT_EQ(Show(tree.get()), "S(NP(NP(N:inu) <<BAD>>:wo) VT01:tabe-)");
    const GenerationNode* particle = tree->firstChild->firstChild->nextSibling;
    EXPECT_EQ(JapaneseCategoryNameOf(particle->conjugationClass), "Acc");
}

// The tree has no ADVP, yet the result equals that of the frame without the second slot: a miss on
// an optional slot must not hold back the split.
TEST_F(CaseFrameTreeTest, OptionalSlotThatFindsNothingLetsTheOthersMatch) {
    GenerationTree tree = trees.Tree("S(NP(N:inu) VT01:tabe-)");
    SetFrame(tree->firstChild->nextSibling, "(NP* :+wo:Acc) (?ADVP*)");
    ApplyCaseFrames(tree.get());
    EXPECT_EQ(Show(tree.get()), "S(NP(NP(N:inu) <<BAD>>:wo) VT01:tabe-)");
}

TEST_F(CaseFrameTreeTest, PassesOverGoneAndStopsAtOtherNodesWhenAdjacent) {
    GenerationTree passed = trees.Tree("S(NP(N:inu) GONE VT01:tabe-)");
    // Unlike the split, "@" puts the particle next to the matched node, as its sibling, and adds
    // no inner NP.
    SetFrame(LastChild(passed.get()), "(NP :@ni:PostP)");
    ApplyCaseFrames(passed.get());
    EXPECT_EQ(Show(passed.get()), "S(NP(N:inu) <<BAD>>:ni GONE VT01:tabe-)");

    // An ADVP in the same place is a real neighbour, so the plain slot fails and the tree stays as
    // it was.
    GenerationTree blocked = trees.Tree("S(NP(N:inu) ADVP VT01:tabe-)");
    SetFrame(LastChild(blocked.get()), "(NP :@ni:PostP)");
    ApplyCaseFrames(blocked.get());
    EXPECT_EQ(Show(blocked.get()), "S(NP(N:inu) ADVP VT01:tabe-)");

    GenerationTree anywhere = trees.Tree("S(NP(N:inu) ADVP VT01:tabe-)");
    SetFrame(LastChild(anywhere.get()), "(??N :#:PostP)");
    ApplyCaseFrames(anywhere.get());
    EXPECT_EQ(JapaneseCategoryNameOf(anywhere->firstChild->firstChild->conjugationClass), "PostP");
}

// Number units: a DECINUMBER with its digits as entry key and text, then the unit.
class NumberUnitsTest : public ::testing::Test {
protected:
    // Builds a number followed by its unit word, converts it and returns the new digits. The entry
    // key and the visible text are given separately because the conversion uses both.
    std::string Convert(const std::string& key, const std::string& text, const char* unit) {
        GenerationTree tree = trees.Tree(std::string("NP(DECINUMBER=") + key + " " + unit + "=u:unit)");
        SetBufferText(tree->firstChild->text, text);
        ApplyNumberUnits(tree.get());
        // Once the unit's value is in the digits, its own text must be empty, or the unit would be
        // said twice. A key with a hyphen is a range, which is not converted, so the word stays.
        EXPECT_EQ(*tree->firstChild->nextSibling->text, key.find('-') == std::string::npos ? "" : "unit");
        return *tree->firstChild->text;
    }
    test::TreeNotation trees;
};

// Shift-JIS texts of the expected results.
const std::string kFull15 = "\x82\x50\x82\x54";                       // １５
const std::string k1Man5Sen = "\x82\x50\x96\x9c\x82\x54\x90\xe7";       // １万５千
const std::string k1200 = "\x82\x50\x82\x51\x82\x4f\x82\x4f";           // １２００
const std::string k120Man = "\x82\x50\x82\x51\x82\x4f\x96\x9c";         // １２０万
const std::string k10 = "\x82\x50\x82\x4f";                             // １０
const std::string k1Man = "\x82\x50\x96\x9c";                           // １万
const std::string k150Man = "\x82\x50\x82\x54\x82\x4f\x96\x9c";         // １５０万
const std::string k20Oku = "\x82\x51\x82\x4f\x89\xad";                  // ２０億
const std::string k50Man = "\x82\x54\x82\x4f\x96\x9c";                  // ５０万

TEST_F(NumberUnitsTest, WritesTheJapaneseUnits) {
    // Japanese groups by ten thousands: 15 thousand is 15,000, one 万 (10,000) and five 千 (1,000).
    // In the same way 1,200 thousand is 1,200,000, or 120万.
    EXPECT_EQ(Convert("15", kFull15, "NUMBER1000"), k1Man5Sen);
    EXPECT_EQ(Convert("1200", k1200, "NUMBER1000"), k120Man);
    EXPECT_EQ(Convert("10", k10, "NUMBER1000"), k1Man);
    // The text is empty in the million and billion cases, so the digits must come from the key:
    // 1.5 million is 1,500,000, or 150万, and 2 billion is 20 times 億 (100,000,000).
    EXPECT_EQ(Convert("1.5", "", "NUMBER_MILLION"), k150Man);
    EXPECT_EQ(Convert("0.5", "", "NUMBER_MILLION"), k50Man);
    EXPECT_EQ(Convert("2", "", "NUMBER_BILLION"), k20Oku);
    // The comma in key and text is dropped, so the result equals that for 1200.
    EXPECT_EQ(Convert("1,200", "\x82\x50,\x82\x51\x82\x4f\x82\x4f", "NUMBER1000"), k120Man);
}

TEST_F(NumberUnitsTest, LeavesRangesAndOtherNodesAlone) {
    EXPECT_EQ(Convert("3-4", "3-4", "NUMBER1000"), "3-4");
    // Here the unit node has no entry key, unlike the one Convert builds, and both texts stay.
    GenerationTree noEntry = trees.Tree("NP(DECINUMBER=15:x NUMBER1000:unit)");
    ApplyNumberUnits(noEntry.get());
    EXPECT_EQ(Show(noEntry.get()), "NP(DECINUMBER:x NUMBER1000:unit)");
}

// 3 million people, 1.2 million, 2 trillion: the digits say the whole number before the rules
// count it, and the word (with a phrase it was alone in) is gone.
TEST_F(NumberUnitsTest, FoldsDigitsWithTheWordOfTheirUnit) {
    // The inner NP also holds the counted noun, so the number word alone turns to GONE and the
    // phrase around it lives on.
    GenerationTree counted = trees.Tree("NP(NUMBER(DECINUMBER=3:x) NP(NUMBER=million:m NP(N=people:p)))");
    FoldNumberWords(counted.get());
    EXPECT_EQ(*counted->firstChild->firstChild->text, "\x82\x52\x82\x4f\x82\x4f\x96\x9c");  // ３００万
    EXPECT_EQ(Show(counted->firstChild->nextSibling), "NP(GONE NP(N:p))");

    // The unit word is found in spite of its capital letter. It was the sole child of its NP, so
    // the NP goes too; 1.2 million is 1,200,000, or 120万.
    GenerationTree alone = trees.Tree("S(NP(NUMBER(DECINUMBER=1.2:x) NP(N=Million:m)) VT01:v)");
    FoldNumberWords(alone.get());
    EXPECT_EQ(*alone->firstChild->firstChild->firstChild->text, k120Man);
    EXPECT_EQ(Show(alone->firstChild->firstChild->nextSibling), "GONE(GONE)");

    // The word may also be an N directly beside the digits; 兆 is a million millions, so the 2
    // stays as it is.
    GenerationTree trillion = trees.Tree("NP(DECINUMBER=2:x N=trillion:t)");
    FoldNumberWords(trillion.get());
    EXPECT_EQ(*trillion->firstChild->text, "\x82\x51\x92\x9b");  // ２兆

    // a word that is no unit, and a unit word after no digits, stay as they are
    GenerationTree other = trees.Tree("NP(DECINUMBER=3:x NP(N=people:p))");
    FoldNumberWords(other.get());
    EXPECT_EQ(Show(other.get()), "NP(DECINUMBER:x NP(N:p))");
    GenerationTree words = trees.Tree("NP(NUMBER=two:n NUMBER=million:m)");
    FoldNumberWords(words.get());
    EXPECT_EQ(Show(words.get()), "NP(NUMBER:n NUMBER:m)");
}

TEST(InsertUnitTest, GroupsAndZeros) {
    const std::string sen = "\x90\xe7";
    EXPECT_EQ(InsertUnit(k1200, 9, sen), k1200);               // fewer digits than the place
    // Moving the point two places turns 1.234 into 123.4; the digits become full-width while the
    // point stays ASCII.
    EXPECT_EQ(ScaleDigits("1.234", 2), "\x82\x50\x82\x51\x82\x52.\x82\x53");  // １２３.４
    // Leading zeros are dropped even when nothing is shifted.
    EXPECT_EQ(ScaleDigits("007", 0), "\x82\x56");
}

}  // namespace
}  // namespace mv
