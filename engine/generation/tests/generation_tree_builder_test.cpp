/*
 * Builds small parse forests by hand and checks the generation trees made from them. A test puts
 * words into a TestLexicon, places them in a FakeAnalysis as forest nodes with readings and
 * derivations, makes a ScoreGraph over it and lets GenerationTreeBuilder pick one path. The forest
 * is filled before the graph is made. Tests about the choice of a reading compute scores first;
 * the single-word tests mark the analysis as unscored and skip that step. Compared are the texts,
 * classes, flags, rules and source spans of the resulting nodes.
 */
#include "engine/generation/generation_tree_builder.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "engine/analysis/pos_classes.h"
#include "engine/generation/tests/fake_analysis.h"
#include "engine/generation/tests/test_lexicon.h"

namespace mv {
namespace {

using testing::Code;
using testing::FakeAnalysis;
using testing::TestLexicon;
using testing::TestWord;

// One lexical node over one word, built unscored.
GenerationTree BuildOneWord(FakeAnalysis& analysis, const TestWord& word, int category, std::uint16_t at = 0) {
    analysis.flags = kAnalysisUnscored;
    const ForestNodeRef node = analysis.AddWord(category, at, 1.0f);
    analysis.SetReading(node, word.finePOS, word.paraphrase);
    analysis.AddRoot(node);
    ScoreGraph graph(analysis);
    return GenerationTreeBuilder(analysis, graph).BuildGenerationTree();
}

TEST(ApplyParaphrase, SurfaceFormTranslationsBraceTheWord) {
    struct Case {
        const char* word;
        const char* translation;
        const char* text;
    };
    // The marker and the text after it are separate literals to keep them readable, but the split
    // after \x60 is required: a hex escape takes in every hex digit that follows, including B and
    // C. A space stands before the closing brace for "run" followed by "ru", but not when nothing
    // follows, nor for the word that begins with byte 0x82.
    for (const Case& c : {Case{"run", "zxqUSE_SURFACE_FORM" "ru", "{run }ru"},
                          Case{"run", "zxqUSE_SURFACE_FORM", "{run}"},
                          Case{"\x82\x60" "BC", "zxqUSE_SURFACE_FORM" "ru", "{\x82\x60" "BC}ru"},
                          Case{"run", "hasir-u", "hasir-u"}}) {
        TestLexicon lexicon;
        // The entry is "run" in every case while the source word varies, so the third case proves
        // that the braces hold the source text and not the dictionary key.
        const TestWord word = lexicon.Add("run", "VI01", c.translation, 186);
        FakeAnalysis analysis({c.word});
        const GenerationTree tree = BuildOneWord(analysis, word, Code("VI01"));
        ASSERT_TRUE(tree);
        EXPECT_EQ(tree->text.value_or(""), c.text) << c.translation;
        EXPECT_EQ(tree->conjugationClass, 186);
        EXPECT_EQ(tree->baseConjugationClass, 186);
        EXPECT_TRUE(tree->HasFlag(kNodeLexical));
        ASSERT_TRUE(tree->entryPair);
        EXPECT_EQ(tree->sourceStart, 0);
        EXPECT_EQ(tree->sourceEnd, analysis.Word(0).end);
    }
}

TEST(UntranslatedWordText, UntranslatedWordsShowTheirKeyWithAClassByCategory) {
    TestLexicon lexicon;
    const TestWord run = lexicon.Add("run", "VT01", "hasir-u", 186);
    const TestWord ran = lexicon.Add("ran", "VT01", "", 186);
    // With a base form set, the text shows the key of that form: "{ run }su-" and not "ran". The
    // translation "hasir-u" of the base form is not borrowed.
    ran.finePOS.EntryRep()->SetBaseForm(ran.finePOS.Id(), run.finePOS);
    const TestWord quickly = lexicon.Add("quickly", "ADV", "", 10);
    const TestWord big = lexicon.Add("big", "ADJ", "", 10);
    const TestWord cat = lexicon.Add("cat", "N", "", 10);
    struct Case {
        TestWord word;
        const char* category;
        const char* text;
        int conjugationClass;
    };
    for (const Case& c : {Case{ran, "VT01", "{ run }su-", kJapaneseSuruVerb},
                          Case{quickly, "ADV", "{ quickly }-ni", kJapaneseAdverbNi},
                          Case{big, "ADJ", "{ big }", kJapaneseAdjective},
                          Case{cat, "N", "{ cat }", kJapaneseNoun}}) {
        // The source word is "w", so a text taken from the sentence instead of the dictionary
        // would be noticed.
        FakeAnalysis analysis({"w"});
        const GenerationTree tree = BuildOneWord(analysis, c.word, Code(c.category));
        EXPECT_EQ(tree->text.value_or(""), c.text);
        EXPECT_EQ(tree->conjugationClass, c.conjugationClass) << c.text;
        // The words were added with class 186 or 10, but without a translation the class comes
        // from the category and the base class stays 0.
        EXPECT_EQ(tree->baseConjugationClass, 0) << c.text;
    }
}

// "the dog ran": S over (NP (ART the) (N dog)) (V ran); NP has a
// derivation that gives no score (pruned), a worse one and a better one.
struct SentenceForest {
    TestLexicon lexicon;
    FakeAnalysis analysis{{"the", "dog", "ran"}};
    ForestNodeRef the, dog, ran, np, s;
    DerivationRef npDead, npWorse, npBetter;

    // The three derivations of NP are added in the order dead, worse, better, and tests depend on
    // it: the unscored one takes the first, the scored ones go by value. The parameter is the
    // number of scores kept per list.
    explicit SentenceForest(int n) {
        analysis.scoresPerList = n;
        const TestWord wThe = lexicon.Add("the", "ART", "sono", 10);
        const TestWord wDog = lexicon.Add("dog", "N", "inu", 134);
        const TestWord wRan = lexicon.Add("run", "VI01", "hasiQ-ta", 186);
        the = analysis.AddWord(Code("ART"), 0, 0.0f);
        analysis.SetReading(the, wThe.finePOS, wThe.paraphrase);
        dog = analysis.AddWord(Code("N"), 1, 1.0f);
        analysis.SetReading(dog, wDog.finePOS, wDog.paraphrase);
        ran = analysis.AddWord(Code("VI01"), 2, 1.0f);
        analysis.SetReading(ran, wRan.finePOS, wRan.paraphrase);
        np = analysis.AddNode(Code("NP"), 1, 1);
        // The child is a new NP node without derivations of its own, so no score can come from it
        // and the derivation gets pruned.
        npDead = analysis.Derive(np, analysis.AddNode(Code("NP"), 1, 1), nullptr, 0.0f, 6);
        npWorse = analysis.Derive(np, the, dog, -5.0f, 7);
        npBetter = analysis.Derive(np, the, dog, 1.0f, 8);
        s = analysis.AddNode(Code("S"), 2, 2);
        analysis.Derive(s, np, ran, 0.0f, 9);
        analysis.AddRoot(s);
        // Rules 6 and 7 are left without a mapping on purpose, so a test can tell a mapped number
        // such as 108 from one passed through.
        analysis.generationRules = {{8, 108}, {9, 109}};
    }
};

TEST(BuildGenerationTree, FollowsTheChosenReadingSkippingPrunedDerivations) {
    SentenceForest forest(1);
    ScoreGraph graph(forest.analysis);
    graph.ComputeBaseScores();
    ASSERT_TRUE(graph.DerivationRecord(forest.npDead).Has(kRecordPruned));
    const GenerationTree tree = GenerationTreeBuilder(forest.analysis, graph).BuildGenerationTree();
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->categoryCode, Code("S"));
    EXPECT_EQ(tree->generationRule, 109);
    EXPECT_EQ(tree->forestNode, forest.s);
    EXPECT_EQ(tree->sourceStart, kNoTextOffset);  // not a word
    const GenerationNode* np = tree->firstChild;
    ASSERT_TRUE(np);
    // Derivation index 1 counts only contributing derivations: the better one, rule 8.
    EXPECT_EQ(np->generationRule, 108);
    ASSERT_TRUE(np->nextSibling);
    EXPECT_EQ(np->nextSibling->text.value_or(""), "hasiQ-ta");
    EXPECT_EQ(np->nextSibling->backLink, np);
    ASSERT_TRUE(np->firstChild);
    EXPECT_EQ(np->firstChild->text.value_or(""), "sono");
    EXPECT_EQ(np->firstChild->nextSibling->text.value_or(""), "inu");
    // Offsets count characters in "the dog ran": three letters and a space put dog at 4, and the
    // end, 7, is the position after its last letter.
    EXPECT_EQ(np->firstChild->nextSibling->sourceStart, 4);
    EXPECT_EQ(np->firstChild->nextSibling->sourceEnd, 7);
}

TEST(BuildGenerationTree, AnotherReadingTakesTheOtherDerivation) {
    // Three scores per list leave room for a second reading of the sentence. Reading 0 uses the
    // derivation with 1.0, reading 1 the one with -5.0, which carries rule 7.
    SentenceForest forest(3);
    ScoreGraph graph(forest.analysis);
    graph.ComputeBaseScores();
    graph.chosenReading = 1;
    const GenerationTree tree = GenerationTreeBuilder(forest.analysis, graph).BuildGenerationTree();
    ASSERT_TRUE(tree && tree->firstChild);
    EXPECT_EQ(tree->firstChild->generationRule, 7);  // no generation rule mapped: the number itself
}

TEST(BuildGenerationTree, AnUnscoredAnalysisTakesFirstRootAndFirstDerivations) {
    SentenceForest forest(1);
    forest.analysis.flags = kAnalysisUnscored;
    ScoreGraph graph(forest.analysis);
    graph.ComputeBaseScores();
    const GenerationTree tree = GenerationTreeBuilder(forest.analysis, graph).BuildGenerationTree();
    ASSERT_TRUE(tree && tree->firstChild);
    // Rule 6 belongs to the derivation that scoring would prune. Taking it shows that the scores
    // are ignored once the analysis is flagged as unscored, even though they were computed.
    EXPECT_EQ(tree->firstChild->generationRule, 6);
}

TEST(FinishKeepSourceSpans, TheEnglishTextGoesToTheNodeOrItsSameSpanChild) {
    for (bool showArticles : {false, true}) {
        FakeAnalysis analysis({"New", "Deal"});
        TestLexicon lexicon;
        analysis.flags = kAnalysisUnscored;
        analysis.switches.showArticles = showArticles;
        const TestWord w = lexicon.Add("new", "ADJ", "atarasi-i", 136);
        const ForestNodeRef a = analysis.AddWord(Code("ADJ"), 0, 0.0f);
        analysis.SetReading(a, w.finePOS, w.paraphrase);
        const ForestNodeRef b = analysis.AddWord(Code("N"), 1, 0.0f);
        const ForestNodeRef n = analysis.AddNode(Code("N"), 1, 1);
        analysis.Derive(n, a, b, 0.0f);
        const ForestNodeRef np = analysis.AddNode(Code("NP"), 1, 1);
        // NP has N as its only child, so both cover the same two words. This gives the builder two
        // candidates for holding the English text.
        analysis.Derive(np, n, nullptr, 0.0f, 4);
        analysis.AddRoot(np);
        FakeAnalysis::Cell& cell = analysis.CellOf(1, 1);
        cell.keepSource = true;
        cell.kind = 1;
        ScoreGraph graph(analysis);
        const GenerationTree tree = GenerationTreeBuilder(analysis, graph).BuildGenerationTree();
        ASSERT_TRUE(tree);
        EXPECT_TRUE(tree->HasFlag(kNodeKeepSource));
        // With articles shown the text stays on the NP itself; otherwise it moves down to the N of
        // equal span. The flag checked above is on the root either way.
        const GenerationNode* holder = showArticles ? tree.get() : tree->firstChild;
        ASSERT_TRUE(holder);
        EXPECT_EQ(holder->text.value_or(""), "{New Deal}");
        // The holder stands for the whole span, so the nodes for "New" and "Deal" and the
        // translation "atarasi-i" are dropped, and no rule may be applied to it any more.
        EXPECT_EQ(holder->firstChild, nullptr);
        EXPECT_EQ(holder->generationRule, kNoGenerationRule);
        EXPECT_EQ(holder->conjugationClass, IsPOSCodeInClass(12, holder->categoryCode) ? kJapaneseNoun : 0);
    }
}

TEST(ChooseWord, TheRememberedReadingWinsWithinItsGroupAndByPriorityFive) {
    TestLexicon lexicon;
    // All three readings belong to the same word: two nouns, which share a group, and a verb with
    // priority 5, which can win over the noun only through that priority.
    const TestWord own = lexicon.Add("bank", "N", "ginkou", 134);
    const TestWord sameGroup = lexicon.Add("bank", "N", "dote", 134);
    const TestWord verb = lexicon.Add("bank", "VT01", "azuke-ru", 186, 5);
    struct Case {
        TestWord remembered;
        bool honour5;
        const char* text;
        std::uint16_t flags;
    };
    // A remembered reading equal to the node's own changes nothing and sets no flag. The other
    // noun replaces it and is flagged as not own; the verb replaces it only while honourPriority5
    // is on, and gets a different flag.
    for (const Case& c : {Case{sameGroup, false, "dote", kNodeRememberedNotOwn},
                          Case{own, false, "ginkou", 0},
                          Case{verb, true, "azuke-ru", kNodeRememberedPriority5},
                          Case{verb, false, "ginkou", 0}}) {  // class 5 while its switch is off counts as 0
        FakeAnalysis analysis({"bank"});
        analysis.switches.honourPriority5 = c.honour5;
        // The remembered reading is stored in the cell of the word, (0, 0), the same place where
        // BuildOneWord puts its node by default.
        analysis.CellOf(0, 0).remembered = c.remembered.finePOS;
        const GenerationTree tree = BuildOneWord(analysis, own, Code("N"));
        EXPECT_EQ(tree->text.value_or(""), c.text);
        // Masked because the node may carry other flags, such as kNodeLexical, that do not matter
        // here.
        EXPECT_EQ(tree->flags & (kNodeRememberedNotOwn | kNodeRememberedPriority5), c.flags) << c.text;
    }
}

TEST(SameGrossPOSGroup, PrepositionsAgreeByTheirClasses) {
    TestLexicon lexicon;
    // Makes a preposition whose class is set by its second code field. After three filler
    // characters, a 1 in the fourth place counts 1 and in the fifth place 2, so "xxx11" gives 3.
    const auto prep = [&](const char* codes) {
        const TestWord w = lexicon.Add("in", "PREP", "de", 151);
        GrammarCodeFields fields = {};
        std::snprintf(fields[1], sizeof fields[1], "%s", codes);
        w.finePOS.EntryRep()->SetGrammarCodes(w.finePOS.Id(), fields);
        return w.finePOS;
    };
    // Two prepositions agree if their classes share a bit or one of them has none: 1 & 3 is 1, 1 &
    // 2 is 0, and class 0 goes with 2.
    EXPECT_TRUE(SameGrossPOSGroup(prep("xxx1"), prep("xxx11")));   // 1 and 3
    EXPECT_FALSE(SameGrossPOSGroup(prep("xxx1"), prep("xxx01")));  // 1 and 2
    EXPECT_TRUE(SameGrossPOSGroup(prep("xxx"), prep("xxx01")));    // 0 and 2
    const FinePOS_EX noun = lexicon.Add("a", "N", "x").finePOS;
    // A noun and a noun phrase fall into one group although their codes differ; an adjective does
    // not join them.
    EXPECT_TRUE(SameGrossPOSGroup(noun, lexicon.Add("b", "NP", "x").finePOS));
    EXPECT_FALSE(SameGrossPOSGroup(noun, lexicon.Add("c", "ADJ", "x").finePOS));
}

}  // namespace
}  // namespace mv
