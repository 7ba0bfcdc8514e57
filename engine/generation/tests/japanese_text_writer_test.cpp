/*
 * Checks how Japanese text is written from a generation tree and how each stretch of it is traced
 * back to its English word. FlatSentence makes a small unscored forest from words and readings;
 * its Build turns that into a generation tree and writes the text, which also settles the target
 * range of the nodes. The tests then read those ranges or pass the tree to CollectWordRecords, so
 * Build has to run first. Ranges count bytes, and a kana takes two.
 */
#include "engine/generation/japanese_text_writer.h"

#include <gtest/gtest.h>

#include "engine/dictionary/grammar_categories.h"
#include "engine/generation/generation_tree_builder.h"
#include "engine/generation/score_graph.h"
#include "engine/generation/tests/fake_analysis.h"
#include "engine/generation/tests/test_lexicon.h"

namespace mv {
namespace {

using testing::Code;
using testing::FakeAnalysis;
using testing::TestLexicon;
using testing::TestWord;

// A flat sentence: a root of category S whose children are one lexical
// node per word (or, for a null word, a node without a reading).
struct FlatSentence {
    // CollectWordRecords needs the analysis and the tree together, so both live here, while the
    // score graph exists only inside Build.
    FakeAnalysis analysis;
    GenerationTree tree;

    FlatSentence(std::vector<std::string> words, const std::vector<std::pair<const TestWord*, const char*>>& readings,
                 std::uint8_t rootFlags = 0)
        : analysis(std::move(words)) {
        // For an unscored analysis ScoreGraph::ComputeBaseScores does nothing, so the scores below
        // can all be 0.0f.
        analysis.flags = kAnalysisUnscored;
        // At least one reading is needed: with none, last would wrap to 65535 and children.back()
        // would have no element to return.
        const auto last = static_cast<std::uint16_t>(readings.size() - 1);
        const ForestNodeRef root = analysis.AddNode(Code("S"), last, last, rootFlags);
        std::vector<ForestNodeRef> children;
        for (std::uint16_t i = 0; i < readings.size(); ++i) {
            children.push_back(analysis.AddWord(Code(readings[i].second), i, 0.0f));
            if (readings[i].first)
                analysis.SetReading(children.back(), readings[i].first->finePOS, readings[i].first->paraphrase);
        }
        // Right-branching binary chain under the root.
        ForestNodeRef right = children.back();
        // Stops at child 1, since the root itself joins child 0 to the chain. Three words give one
        // joint over words 1-2 with span length 1; two words give none, and the root takes both
        // directly.
        for (std::size_t i = children.size() - 1; i-- > 1;) {
            const ForestNodeRef joint = analysis.AddNode(15000, last - static_cast<std::uint16_t>(i), last);
            analysis.Derive(joint, children[i], right, 0.0f);
            right = joint;
        }
        if (children.size() == 1) analysis.Derive(root, children[0], nullptr, 0.0f);
        else analysis.Derive(root, children[0], right, 0.0f);
        analysis.AddRoot(root);
    }

    // Keeps the tree in the member, so a test can inspect its nodes after the text has been
    // returned.
    std::string Build(int properNouns = kProperNounsBoth, bool showArticles = false) {
        ScoreGraph graph(analysis);
        tree = GenerationTreeBuilder(analysis, graph).BuildGenerationTree();
        return GenerateText(tree.get(), analysis, properNouns, showArticles);
    }
    // Finds word i by walking right and, where the next sibling has children, stepping down to the
    // first of them. With three words, word 1 is the first child of the joint and word 2 is its
    // plain sibling. Past the last word the result is null.
    GenerationNode* Word(int i) {
        GenerationNode* n = tree->firstChild;
        for (; i > 0 && n; --i) n = n->nextSibling && n->nextSibling->firstChild ? n->nextSibling->firstChild : n->nextSibling;
        return n;
    }
};

TEST(WriteNodes, HiddenArticlesWriteNothingButKeepTheirPlace) {
    TestLexicon lexicon;
    const TestWord the = lexicon.Add("the", "ART", "sono", 10);
    const TestWord dog = lexicon.Add("dog", "N", "inu", 134);
    // Shown, the article takes bytes 0-4 of 8. Hidden, its node stays in the tree with an empty
    // range and the text shrinks to 4 bytes. The root's range must reach the end of the text in
    // both cases.
    for (bool show : {false, true}) {
        FlatSentence sentence({"the", "dog"}, {{&the, "ART"}, {&dog, "N"}});
        const std::string text = sentence.Build(kProperNounsBoth, show);
        const GenerationNode* article = sentence.Word(0);
        if (show) {
            EXPECT_EQ(text, "\x82\xbb\x82\xcc\x82\xa2\x82\xca");  // そのいぬ
            EXPECT_EQ(article->targetEnd - article->targetStart, 4);
        } else {
            EXPECT_EQ(text, "\x82\xa2\x82\xca");  // いぬ
            EXPECT_EQ(article->targetStart, article->targetEnd);
        }
        EXPECT_EQ(sentence.tree->targetEnd, text.size());
    }
}

TEST(WriteNodes, ProperNounsAppearByThePreference) {
    TestLexicon lexicon;
    // A capitalised noun whose Japanese is not letters and digits. Kept in
    // English, it is set off from what follows, but nothing comes before it,
    // and nothing after it ends the sentence (the full stop stands against it).
    const TestWord tokyo = lexicon.Add("Tokyo", "N", "{\x93\x8c\x8b\x9e}", 134);
    // Braces mark text that is copied as it stands; without them the paraphrase is romaji and is
    // turned into kana.
    const TestWord romaji = lexicon.Add("Tokyo", "N", "toukyou", 134);
    struct Case {
        int mode;
        const char* text;
    };
    for (const Case& c : {Case{kProperNounsJapanese, "\x93\x8c\x8b\x9e"}, Case{kProperNounsEnglish, "Tokyo"},
                          Case{kProperNounsBoth, "\x93\x8c\x8b\x9e (Tokyo)"}}) {
        FlatSentence sentence({"Tokyo"}, {{&tokyo, "N"}});
        EXPECT_EQ(sentence.Build(c.mode), c.text) << c.mode;
    }
    // Romanised Japanese counts as letters: the word is no name to show in English.
    FlatSentence sentence({"Tokyo"}, {{&romaji, "N"}});
    EXPECT_EQ(sentence.Build(kProperNounsEnglish), "\x82\xc6\x82\xa4\x82\xab\x82\xe5\x82\xa4");
}

TEST(WriteNodes, NamesEqualToTheirEnglishGetNoParentheses) {
    TestLexicon lexicon;
    const TestWord same = lexicon.Add("York", "N", "{\x82\x78\x82\x8f\x82\x92\x82\x8b}", 134);  // full-width "York"
    const TestWord other = lexicon.Add("York", "N", "yo-ku", 134);
    // The first entry has the same letters in full width, so the comparison with the English must
    // look past the width. The second becomes kana and does get the parentheses.
    for (const TestWord* word : {&same, &other}) {
        // The name span is the root over the word.
        FlatSentence sentence({"York"}, {{word, "N"}}, kForestNameSpan);
        const std::string text = sentence.Build(kProperNounsBoth);
        const bool parenthesised = text.find("(York)") != std::string::npos;
        EXPECT_EQ(parenthesised, word == &other) << text;
        if (parenthesised) {
            // The English is the last child of the name span, a raw capital sequence.
            const GenerationNode* raw = sentence.tree->firstChild->nextSibling;
            ASSERT_TRUE(raw);
            EXPECT_EQ(raw->categoryCode, kRawCapitalSequenceCategory);
            // The blank after it went with the end of the text, and its extent with it.
            EXPECT_EQ(text.substr(raw->targetStart, raw->targetEnd - raw->targetStart), " (York)");
            EXPECT_EQ(raw->targetEnd, text.size());
        }
    }
}

TEST(WriteNodes, BraceLiteralsGetBlanksThatAreNotTheirs) {
    TestLexicon lexicon;
    const TestWord dog = lexicon.Add("dog", "N", "inu", 134);
    const TestWord xml = lexicon.Add("XML", "N", "{XML}", 134);
    FlatSentence sentence({"dog", "XML", "dog"}, {{&dog, "N"}, {&xml, "N"}, {&dog, "N"}});
    const std::string text = sentence.Build(kProperNounsJapanese);
    EXPECT_EQ(text, "\x82\xa2\x82\xca XML \x82\xa2\x82\xca");
    // The bytes fall as dog 0-4, blank 4, XML 5-8, blank 8, dog 9-13. The blank after the literal
    // counts in its range, 5-9; the one before it lies outside.
    const GenerationNode* word = sentence.Word(1);
    EXPECT_EQ(text.substr(word->targetStart, word->targetEnd - word->targetStart), "XML ");
}

TEST(CollectWordRecords, EveryRangeMapsBackToItsWordAndStaysInsideBothTexts) {
    TestLexicon lexicon;
    const TestWord the = lexicon.Add("the", "ART", "sono", 10);
    const TestWord cat = lexicon.Add("cat", "N", "neko", 134);
    const TestWord sleeps = lexicon.Add("sleep", "VI01", "nemur-u", 186);
    FlatSentence sentence({"the", "cat", "sleeps"}, {{&the, "ART"}, {&cat, "N"}, {&sleeps, "VI01"}});
    const std::string text = sentence.Build(kProperNounsBoth, false);
    // Source offsets count the blanks between words: "cat" is at 4-7 and "sleeps" at 8-14. The
    // Japanese runs on without gaps, at 0-4 and 4-10.
    const std::string source = "the cat sleeps";
    const std::vector<WordAlignment> records = CollectWordRecords(sentence.tree.get(), sentence.analysis);
    ASSERT_EQ(records.size(), 2u);  // the hidden article wrote nothing
    const char* expected[][2] = {{"cat", "\x82\xcb\x82\xb1"}, {"sleeps", "\x82\xcb\x82\xde\x82\xe9"}};
    for (std::size_t i = 0; i < records.size(); ++i) {
        const WordAlignment& r = records[i];
        // These bounds come before the substr calls, which throw when the start lies beyond the
        // end of the string.
        ASSERT_LE(r.targetStart + r.targetLength, text.size());
        ASSERT_LE(r.sourceStart + r.sourceLength, source.size());
        EXPECT_EQ(source.substr(r.sourceStart, r.sourceLength), expected[i][0]);
        EXPECT_EQ(text.substr(r.targetStart, r.targetLength), expected[i][1]);
        EXPECT_EQ(r.dictionaryNumber, 100);
    }
    EXPECT_EQ(records[0].dictWordLength, 4);  // "neko"
    EXPECT_EQ(records[0].targetPOS, 11);      // the conjugation code of "N"
    // The source side carries the grammar category derived from the POS code, not the code itself.
    EXPECT_EQ(records[1].sourcePOS, static_cast<std::uint32_t>(POSCodeToGrammarCategory(Code("VI01"))));
}

TEST(CollectWordRecords, TheTemporaryDictionariesOfTheAnalysisAreReportedAsTheEngineNumbersThem) {
    struct Case {
        std::uint16_t dictionary;
        std::uint16_t reported;
    };
    // Of these three numbers just 30003 is changed, to 30001; 30002 and the ordinary 12000 pass
    // through as they are.
    for (const Case& c : {Case{30003, 30001}, Case{30002, 30002}, Case{12000, 12000}}) {
        TestLexicon lexicon(c.dictionary);
        const TestWord word = lexicon.Add("zork", "N", "zoku", 134);
        FlatSentence sentence({"zork"}, {{&word, "N"}});
        // The returned text is not needed, but without this call there is no tree to collect
        // records from.
        sentence.Build(kProperNounsJapanese);
        const std::vector<WordAlignment> records = CollectWordRecords(sentence.tree.get(), sentence.analysis);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].dictionaryNumber, c.reported);
    }
}

TEST(WordHelpers, AlphanumericTextsAndCapitalSequences) {
    EXPECT_TRUE(IsAlphanumericText("Abc1"));
    // Full-width letters and digits count like ASCII ones. An empty text does not qualify, so a
    // true result also means that there is at least one character.
    EXPECT_TRUE(IsAlphanumericText("\x82\x60\x82\x4f"));  // full-width A and 0
    EXPECT_FALSE(IsAlphanumericText("\x82\xa0"));         // hiragana
    EXPECT_FALSE(IsAlphanumericText(""));
    EXPECT_TRUE(IsSpecialDictionary(30001));
    EXPECT_FALSE(IsSpecialDictionary(30000));
}

TEST(RomajiLengthOfTranslation, CountsTheRomajiOfTheOutput) {
    TestLexicon lexicon;
    EXPECT_EQ(RomajiLengthOfTranslation(lexicon.Add("a", "N", "kaQta").paraphrase, "", 0), 5);
    // The marker is recognised behind other characters, and the surface text in the second
    // argument is then counted instead: "run" gives 3. Without the marker the romaji letters count
    // one by one, Q included, so "kaQta" gives 5.
    EXPECT_EQ(RomajiLengthOfTranslation(lexicon.Add("b", "N", "zxqUSE_SURFACE_FORM").paraphrase, "run", 0), 3);
}

}  // namespace
}  // namespace mv
