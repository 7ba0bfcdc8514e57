/*
 * Exercises the learning interface that a dictionary hands out, from the key built for a
 * translation to the weights kept in a file. The fixture installs the weights store before a test
 * and removes its factory afterwards. Tests open small compiled dictionaries, attach a weights
 * file by hand, and rely on scope ends or a null path to release it, since the file's text can be
 * checked only after that.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/browsing/learning/compiled_learning_interface_helper.h"
#include "engine/browsing/learning/tests/learning_test_support.h"
#include "engine/dictionary/tests/dictionary_fixture.h"

namespace mv {
namespace {

using testing::Pair;
using testing::PairOf;
using testing::RunDictionary;
using testing::ScrambledFeatures;
using testing::WeightsDocument;
using testing::WeightsFileText;

class LearningInterfaceTest : public ::testing::Test {
protected:
    void SetUp() override { InstallLearningWeightsStore(); }
    // The factory is process-wide, so it is cleared to keep one test's store from reaching the
    // next.
    void TearDown() override { SetCompiledLearningInterfaceFactory(nullptr); }

    Dictionary_EX Open(const std::string& name) {
        return testing::OpenWritten(dir_, RunDictionary(), testing::CompiledFormat::k50, name);
    }

    testing::TempDir dir_;
    // Built from dir_, which must therefore be declared first.
    const std::filesystem::path weights_ = dir_ / "run- Weights.xml";
};

TEST_F(LearningInterfaceTest, KeysAWeightByHeadwordCodesFeaturesAndTranslationNumber) {
    const Dictionary_EX dictionary = Open("a.sdej");  // entries live as long as it does
    const Pair pair = PairOf(dictionary);
    const WeightKey key = MakeWeightKey(pair.finePOS, pair.paraphrase);
    // The code "X2" is left out of the source text because it does not begin with a lower-case
    // letter.
    EXPECT_EQ(u"runvt01/ab", key.sourceText);
    // Taking the offset off each unit undoes the scrambling and shows the plain text: part of
    // speech, slash, first grammar code.
    EXPECT_EQ(u"N/vt01", [&] {
        std::u16string plain = key.sourceFeatures;
        for (char16_t& unit : plain) unit = static_cast<char16_t>(unit - kFeatureScrambleOffset);
        return plain;
    }());
    // Guards against an offset of zero, with which the check above would still pass.
    EXPECT_NE(u"N/vt01", key.sourceFeatures);
    EXPECT_EQ(u"42", key.translationKey);
}

TEST_F(LearningInterfaceTest, WeightsLiveInTheFileAcrossAReleaseAndAReopen) {
    {
        const Dictionary_EX dictionary = Open("a.sdej");
        auto* learning = dictionary.GetLearningInterface(false);
        ASSERT_NE(nullptr, learning);
        // Asking with true yields null until a weights file is set; asking with false yields the
        // interface regardless. Once the file is set, both give the same pointer.
        EXPECT_EQ(nullptr, dictionary.GetLearningInterface(true));
        const Pair pair = PairOf(dictionary);
        float weight = 9.0f;
        learning->SetWeight(pair.finePOS, pair.paraphrase, 0.5f);  // nowhere to keep it
        EXPECT_FALSE(learning->GetWeight(pair.finePOS, pair.paraphrase, weight));

        learning->SetStatsFile(weights_.c_str());
        EXPECT_TRUE(learning->HasStatsFile());
        EXPECT_EQ(learning, dictionary.GetLearningInterface(true));
        learning->SetWeight(pair.finePOS, pair.paraphrase, 0.25f);
        EXPECT_TRUE(learning->GetWeight(pair.finePOS, pair.paraphrase, weight));
        EXPECT_EQ(0.25f, weight);
        EXPECT_FALSE(learning->IsDisabled(pair.finePOS, pair.paraphrase));
        const Pair other = PairOf(dictionary, 1);
        // A negative weight marks the translation as disabled, while the 0.25 above does not.
        learning->SetWeight(other.finePOS, other.paraphrase, -1.0f);
        EXPECT_TRUE(learning->IsDisabled(other.finePOS, other.paraphrase));
        learning->SetWeight(other.finePOS, other.paraphrase, 0.5f);
        learning->ResetWeight(other.finePOS, other.paraphrase);
        EXPECT_FALSE(learning->GetWeight(other.finePOS, other.paraphrase, weight));
        // Set again after the reset so that a disabled record, too, goes through the file.
        learning->SetWeight(other.finePOS, other.paraphrase, -1.0f);
    }
    // Source text and features are equal, so the translation number decides the order, compared as
    // text: "42" comes before "7" because '4' is less than '7'.
    EXPECT_EQ(WeightsDocument({{"runvt01/ab", ScrambledFeatures(), "42", "0.250000"},
                               {"runvt01/ab", ScrambledFeatures(), "7", "-1.000000"}}),
              WeightsFileText(weights_));

    const Dictionary_EX dictionary = Open("a.sdej");
    auto* learning = dictionary.GetLearningInterface(false);
    learning->SetStatsFile(weights_.c_str());
    const Pair pair = PairOf(dictionary);
    float weight = 0.0f;
    EXPECT_TRUE(learning->GetWeight(pair.finePOS, pair.paraphrase, weight));
    EXPECT_EQ(0.25f, weight);
    EXPECT_TRUE(learning->IsDisabled(PairOf(dictionary, 1).finePOS, PairOf(dictionary, 1).paraphrase));
    learning->ResetAllWeights();
    // A null path lets go of the file while the dictionary stays open; as the last holder this
    // triggers the write-back, so the emptied document can be read at once.
    learning->SetStatsFile(nullptr);
    EXPECT_FALSE(learning->HasStatsFile());
    EXPECT_EQ(WeightsDocument({}), WeightsFileText(weights_));
}

TEST_F(LearningInterfaceTest, TwoDictionariesNamingOneFileShareItsRecords) {
    const Dictionary_EX first = Open("a.sdej");
    const Dictionary_EX second = Open("b.sdej");
    first.GetLearningInterface(false)->SetStatsFile(weights_.c_str());
    // The extra "." makes the path text differ, so sharing depends on the resolved path and not on
    // equal strings.
    second.GetLearningInterface(false)->SetStatsFile((dir_ / "." / "run- Weights.xml").c_str());
    const Pair pair = PairOf(first);
    first.GetLearningInterface(false)->SetWeight(pair.finePOS, pair.paraphrase, 0.75f);
    float weight = 0.0f;
    const Pair same = PairOf(second);
    // Nothing has been written back yet, so the value can only come from records both interfaces
    // hold in common.
    EXPECT_TRUE(second.GetLearningInterface(false)->GetWeight(same.finePOS, same.paraphrase, weight));
    EXPECT_EQ(0.75f, weight);
}

}  // namespace
}  // namespace mv
