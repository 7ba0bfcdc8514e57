/*
 * Tests how choosing, disabling and enabling an alternate changes its stored learning weight, and
 * when a word counts as matching an existing set. The fixture opens a dictionary for "look" with
 * two translations; BuildLook builds a set for 見ました and refreshes reports_, from which PairOf and
 * WeightOf take their pairs by index. BuildLook therefore has to run before either of them.
 */
#include "engine/generation/alternates/alternate_learning.h"

#include <gtest/gtest.h>

#include "engine/generation/alternates/tests/alternates_fixture.h"

namespace mv::testing {
namespace {

class AlternateLearningTest : public AlternatesTest {
protected:
    void SetUp() override {
        AlternatesTest::SetUp();
        // Two translations under one reading let a test change alternate 1 and check that
        // alternate 0 is left alone.
        dictionary_ = Open({EntrySource{
            "look", {Reading("VI01", {Translation("{見}-", "VV"), Translation("{眺め}-", "VV")})}}});
    }
    static AltWordInfo Info(const char* category = "VV", std::uint16_t dictWordLen = 1) {
        return AltWordInfo{0, static_cast<std::uint16_t>(ConjugationCode(category)), dictWordLen, SrcPOSOf("VI01")};
    }
    std::unique_ptr<AlternateWordSet> BuildLook() {
        // Emptied first, so that indexes refer to the latest build and not to alternates piled up
        // from earlier ones.
        reports_ = Reports();
        return Build({*dictionary_}, "look", "見ました", Info(), reports_);
    }
    std::unique_ptr<EntryPairHandles> PairOf(std::size_t alternate) const {
        // A copy, because the tested functions take ownership of the pair while the reported one
        // is needed again for WeightOf.
        return std::make_unique<EntryPairHandles>(*reports_.all.at(alternate).pair);
    }
    std::optional<float> WeightOf(std::size_t alternate) {
        const auto& pair = *reports_.all.at(alternate).pair;
        // Gives no value when nothing is stored for the pair, which the tests tell apart from a
        // stored number.
        return Learning(*dictionary_).Weight(pair.finePOS, pair.paraphrase);
    }

    std::optional<Dictionary_EX> dictionary_;
    Reports reports_;
};

TEST_F(AlternateLearningTest, LearningStepsMoveTheWeightTowardsOne) {
    auto set = BuildLook();
    ASSERT_TRUE(set);
    LearnAlternateChoice(*set, PairOf(1));
    // Each step covers 0.0025 of the distance to 1: from 0 to 0.0025, then 0.0025 + 0.9975 *
    // 0.0025 = 0.00499375.
    EXPECT_FLOAT_EQ(*WeightOf(1), 0.0025f);
    LearnAlternateChoice(*set, PairOf(1));
    EXPECT_FLOAT_EQ(*WeightOf(1), 0.0025f + 0.9975f * 0.0025f);
    EXPECT_FALSE(WeightOf(0));
    // A weight already past 1 is brought back to 1, and 1 itself stays.
    EXPECT_EQ(IncrementLearningWeight(1.5f), 1.0f);
    EXPECT_EQ(IncrementLearningWeight(1.0f), 1.0f);
}

TEST_F(AlternateLearningTest, LearningADisabledAlternateEnablesIt) {
    auto set = BuildLook();
    ASSERT_TRUE(set);
    SetAlternateEnabled(*set, PairOf(1), false);
    // Disabling is stored as a weight of exactly -1.
    EXPECT_EQ(*WeightOf(1), -1.0f);
    // Built again, the alternate shows as disabled.
    auto again = BuildLook();
    ASSERT_EQ(reports_.all.size(), 2u);
    EXPECT_EQ(reports_.all[1].enabled, 0);
    LearnAlternateChoice(*again, PairOf(1));
    // The same step from -1: the distance to 1 is 2, so the weight rises by 0.005 to -0.995.
    EXPECT_FLOAT_EQ(*WeightOf(1), -0.995f);
    // Built only to refresh reports_. The weight is still negative, yet the alternate is reported
    // as enabled.
    BuildLook();
    EXPECT_EQ(reports_.all[1].enabled, 1);
    SetAlternateEnabled(*again, PairOf(1), true);
    // Enabling removes the stored weight instead of writing a zero, so the learned step is gone as
    // well.
    EXPECT_FALSE(WeightOf(1));
}

TEST_F(AlternateLearningTest, WithoutLearningDataNothingHappens) {
    auto set = BuildLook();
    ASSERT_TRUE(set);
    // Reset after the build, so that the counts cover only the three calls below.
    CountingLearningInterface::ResetCounts();
    CountingLearningInterface::available = false;
    LearnAlternateChoice(*set, PairOf(1));
    SetAlternateEnabled(*set, PairOf(1), false);
    SetAlternateEnabled(*set, PairOf(1), true);
    EXPECT_EQ(CountingLearningInterface::gets + CountingLearningInterface::sets + CountingLearningInterface::resets, 0);
    // Read after the counts are checked, since reading a weight uses the learning data too.
    EXPECT_FALSE(WeightOf(1));
}

TEST_F(AlternateLearningTest, RefusedLockDropsTheStep) {
    auto set = BuildLook();
    ASSERT_TRUE(set);
    CountingLearningInterface::refuseLocks = true;
    EXPECT_NO_THROW(LearnAlternateChoice(*set, PairOf(1)));
    // Locks have to be granted again before the weight is read, or a missing value would not prove
    // that the step was dropped.
    CountingLearningInterface::refuseLocks = false;
    EXPECT_FALSE(WeightOf(1));
}

TEST_F(AlternateLearningTest, WordMatching) {
    struct Case {
        std::string sourceWord;
        std::string targetWord;
        AltWordInfo info;
        // When set, a word from another translation of the same source word matches as well, as
        // the two 眺めた cases show.
        bool matchAny;
        bool matchCase;
        bool expected;
    };
    const Case cases[] = {
        {"look", "見ました", Info(), false, true, true},
        {"LOOK", "見ました", Info(), false, false, true},
        // Exact case: a capital against a small first letter fails.
        {"Look", "見ました", Info(), false, true, false},
        {"look", "見た", Info(), false, true, true},           // the same base form
        {"look", "眺めた", Info("VV", 2), false, false, false},  // another translation
        {"look", "眺めた", Info("VV", 2), true, false, true},
        {"see", "見ました", Info(), true, false, false},  // not a form of the word
        {"  look ", "見ました", Info(), false, false, false},
    };
    for (const auto& c : cases) {
        // A new set for each case, because a match adds to knownTargetWords and would influence
        // the cases after it.
        auto set = BuildLook();
        ASSERT_TRUE(set);
        const std::size_t known = set->knownTargetWords.size();
        EXPECT_EQ(CheckWordMatchesSet(c.sourceWord, Sjis(c.targetWord), c.info, c.matchAny, c.matchCase, *set),
                  c.expected)
            << c.sourceWord << " " << c.targetWord;
        const bool remembered = set->knownTargetWords.size() > known;
        // A matching word is remembered only if it is new; 見ました is known from the build and a
        // failed match adds nothing.
        EXPECT_EQ(remembered, c.expected && c.targetWord != "見ました") << c.sourceWord << " " << c.targetWord;
    }
}

TEST_F(AlternateLearningTest, ExactCaseWorksBothWaysAndPassesOtherFirstBytes) {
    const Dictionary_EX capital = Open({EntrySource{"Look", {Reading("VI01", {Translation("{見}-", "VV")})}},
                                        EntrySource{"3D", {Reading("VI01", {Translation("{見}-", "VV")})}}});
    Reports reports;
    auto set = Build({capital}, "Look", "見ました", Info(), reports);
    ASSERT_TRUE(set);
    // The small letter now comes from the request and the capital from the set; exact case refuses
    // this direction too.
    EXPECT_FALSE(CheckWordMatchesSet("look", Sjis("見ました"), Info(), false, true, *set));
    EXPECT_TRUE(CheckWordMatchesSet("look", Sjis("見ました"), Info(), false, false, *set));
    auto digits = Build({capital}, "3D", "見ました", Info(), reports);
    ASSERT_TRUE(digits);
    // The first byte is a digit, so the exact-case test passes although "d" and "D" differ behind
    // it.
    EXPECT_TRUE(CheckWordMatchesSet("3d", Sjis("見ました"), Info(), false, true, *digits));
}

TEST_F(AlternateLearningTest, GrossClassPreTest) {
    auto set = BuildLook();
    ASSERT_TRUE(set);
    // Another conjugation than the set's VV, but still a verb, so the gross class agrees.
    EXPECT_TRUE(SameGrossClassAsSentence(Info("VCk"), false, *set));
    EXPECT_FALSE(SameGrossClassAsSentence(AltWordInfo{0, 11, 1, 0}, false, *set));
    // The same word that failed above passes once the second argument is true.
    EXPECT_TRUE(SameGrossClassAsSentence(AltWordInfo{0, 11, 1, 0}, true, *set));
}

}  // namespace
}  // namespace mv::testing
