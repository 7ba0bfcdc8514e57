/*
 * Checks how a Japanese word and its kind lead to candidate forms, and how the chosen form settles
 * the stem and the inflection class. An ambiguous word yields a question with candidates, and one
 * of these is then passed back to be matched. The last test asks the same questions from eight
 * threads at once.
 */
#include "engine/userdict/japanese_inflection_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/dictionary/japanese_categories.h"
#include "engine/dictionary/japanese_inflection.h"
#include "testsupport/cp932_text.h"

namespace mv {
namespace {

using mv::testing::Sjis;
using mv::testing::Utf8;

TEST(JapaneseInflectionRulesTest, CandidatesAndChoices) {
    int question = -1;
    JapaneseInflectionCandidates forms;
    ASSERT_EQ(GetJapaneseInflectionForms(question, forms, 3, Sjis("たべる")), 0);
    EXPECT_EQ(question, kChoosePastForm);
    EXPECT_EQ(Utf8(forms[0]), "たべた");
    EXPECT_EQ(Utf8(forms[1]), "たべった");
    // Unused candidate entries are empty strings.
    EXPECT_EQ(forms[2], "");

    std::string romanised;
    int cls = 0;
    // The chosen past form decides between two readings of one word: たべった gives an r stem and
    // class 51, たべた a bare stem and class 48.
    ASSERT_EQ(MatchJapaneseInflectionForm(romanised, cls, 3, Sjis("たべる"), Sjis("たべった")), 0);
    EXPECT_EQ(Utf8(romanised), "{たべ}r-");
    EXPECT_EQ(cls, 51);
    ASSERT_EQ(MatchJapaneseInflectionForm(romanised, cls, 3, Sjis("たべる"), Sjis("たべた")), 0);
    EXPECT_EQ(Utf8(romanised), "{たべ}-");
    EXPECT_EQ(cls, 48);
    EXPECT_TRUE(IsValidInflectionChoice(3, Sjis("たべる"), Sjis("たべった")));
    // An empty choice is refused here because the word is ambiguous, whereas the words below match
    // with an empty form.
    EXPECT_FALSE(IsValidInflectionChoice(3, Sjis("たべる"), ""));

    ASSERT_EQ(MatchJapaneseInflectionForm(romanised, cls, 3, Sjis("行く"), ""), 0);
    EXPECT_EQ(Utf8(romanised), "{行}k-");
    EXPECT_EQ(cls, 50);
    ASSERT_EQ(MatchJapaneseInflectionForm(romanised, cls, 0, Sjis("書いた"), ""), 0);
    EXPECT_EQ(Utf8(romanised), "{書}i-");
    EXPECT_EQ(cls, 19);
    ASSERT_EQ(MatchJapaneseInflectionForm(romanised, cls, 1, Sjis("はやく"), ""), 0);
    EXPECT_EQ(Utf8(romanised), "{はやく}");
    EXPECT_EQ(cls, 46);

    ASSERT_EQ(GetJapaneseInflectionForms(question, forms, 0, Sjis("走った")), 0);
    EXPECT_EQ(question, kChooseBaseForm);
    EXPECT_EQ(Utf8(forms[0]) + Utf8(forms[1]) + Utf8(forms[2]) + Utf8(forms[3]), "走る走つ走く走う");

    // A lone CP932 lead byte is an incomplete character. The 7 shows that a failed call leaves the
    // question unchanged.
    question = 7;
    EXPECT_EQ(GetJapaneseInflectionForms(question, forms, 3, "\x82"), kNoJapaneseInflectionRule);
    EXPECT_EQ(question, 7);
}

TEST(JapaneseInflectionRulesTest, ChosenFormInflects) {
    EXPECT_EQ(Utf8(InflectJapaneseWord(Sjis("{泳}g-"), JapaneseCategoryCode("VCg"), 3, "Past")), "泳いだ");
}

TEST(JapaneseInflectionRulesTest, CacheServesManyThreads) {
    std::vector<std::thread> threads;
    // Each thread counts in its own element and the vector never grows, so no lock is needed; the
    // counts are read after the joins.
    std::vector<int> failures(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &failures] {
            const std::string words[] = {Sjis("たべる"), Sjis("行く"), Sjis("走った")};
            for (int i = 0; i < 300; ++i) {
                int question = 0;
                int kind = (i + t) % 2 == 0 ? 3 : 0;
                const std::string& word = words[(i + t) % 3];
                // Only 走った with kind 3 has no rule, which happens when i + t leaves remainder 2 on
                // division by 6.
                bool expected = kind == 3 ? word != words[2] : true;
                if (HasJapaneseInflectionRule(question, kind, word) != expected) ++failures[t];
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int f : failures) EXPECT_EQ(f, 0);
}

}  // namespace
}  // namespace mv
