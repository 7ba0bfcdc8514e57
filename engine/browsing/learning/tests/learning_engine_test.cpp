/*
 * Follows one learned weight through the engine's real setup: a compiled dictionary is written,
 * opened with a learning folder, taught a weight, released and opened again. The weights file is
 * checked in between, so the second opening must get its value from disk and not from memory. Here
 * the folder passed at opening makes the learning interface usable without a SetStatsFile call.
 */
#include <gtest/gtest.h>

#include "engine/browsing/learning/tests/learning_test_support.h"
#include "engine/server/dictionary_loading.h"
#include "engine/server/engine_translation_services.h"

namespace mv {
namespace {

using testing::Pair;
using testing::PairOf;
using testing::RunDictionary;
using testing::ScrambledFeatures;
using testing::WeightsDocument;
using testing::WeightsFileText;

TEST(LearningThroughTheEngine, ACompiledDictionarysWeightsSurviveAReleaseAndAReopen) {
    InstallEngineTranslationServices();
    testing::TempDir dir;
    const std::string dictionary = (dir / "Tech.tdej").string();
    dictcompiler::WriteCompiledDictionaryFile(RunDictionary(), dictionary, testing::CompiledFormat::k50);
    const std::string learningFolder = (dir / "learning").string();
    std::uint16_t counter = 10000;
    {
        const Dictionary_EX opened = OpenDictionaryFile(dictionary, learningFolder.c_str(), nullptr, counter);
        auto* learning = opened.GetLearningInterface(true);
        ASSERT_NE(nullptr, learning);
        const Pair pair = PairOf(opened);
        learning->SetWeight(pair.finePOS, pair.paraphrase, 0.5f);
    }
    // The scope above has closed the dictionary, which released the weights file and so wrote it.
    // The file is named after the dictionary: "Tech.tdej" gives "Tech- Weights.xml".
    EXPECT_EQ(WeightsDocument({{"runvt01/ab", ScrambledFeatures(), "42", "0.500000"}}),
              WeightsFileText(dir / "learning" / "Tech- Weights.xml"));
    const Dictionary_EX reopened = OpenDictionaryFile(dictionary, learningFolder.c_str(), nullptr, counter);
    const Pair pair = PairOf(reopened);
    float weight = 0.0f;
    EXPECT_TRUE(reopened.GetLearningInterface(true)->GetWeight(pair.finePOS, pair.paraphrase, weight));
    EXPECT_EQ(0.5f, weight);
}

}  // namespace
}  // namespace mv
