/*
 * Checks how learning weights of a user dictionary are stored, read back, reset and saved. The
 * fixture opens a dictionary over two nouns with learning on. Set and Weight go from a text to its
 * reading and translation and on through the learning interface, while assertions on
 * file->Groups() look at the raw numbers. A save happens when learning is switched off or a
 * dictionary closes with learning on, so the later tests count saves and make them fail.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/dictionary/user/user_dictionary_interfaces.h"
#include "engine/dictionary/user/tests/fake_ud_file.h"
#include "engine/dictionary/user/user_dictionary.h"
#include "platform/win32/errors.h"

namespace mv {
namespace {

using testing_ud::FakeUDFile;
using testing_ud::Noun;

class UserDictionaryLearning : public ::testing::Test {
protected:
    void SetUp() override {
        // The file sorts by leader text, so "apple" is Groups()[0] and "pear" is Groups()[1]; the
        // tests rely on these positions.
        file->Add(Noun(u"apple", u"apples", u"りんご"));
        file->Add(Noun(u"pear", u"pears", u"梨"));
        // Has to precede the request for the interface, which can be null while learning is off.
        SetUserDictionaryLearning(dictionary, true);
        learning = dictionary.GetLearningInterface(true);
        ASSERT_NE(learning, nullptr);
    }

    // The reading and translation of the first entry found for the text.
    std::pair<FinePOS_EX, Paraphrase_EX> Pair(const std::string& text) {
        const FinePOS_EX reading = dictionary.Lookup(text).Current().FinePOSes().Current();
        return {reading, reading.Paraphrases().Current()};
    }
    float Weight(const std::string& text) {
        auto [reading, translation] = Pair(text);
        // Lies outside the range of weights, -1 to 1, so a GetWeight that writes nothing is
        // noticed.
        float weight = 99.0f;
        EXPECT_TRUE(learning->GetWeight(reading, translation, weight));
        return weight;
    }
    void Set(const std::string& text, float weight) {
        auto [reading, translation] = Pair(text);
        learning->SetWeight(reading, translation, weight);
    }

    std::shared_ptr<FakeUDFile> file = std::make_shared<FakeUDFile>();
    Dictionary_EX dictionary = OpenUserDictionary(file, true);
    Dictionary_EX::LearningInterface* learning = nullptr;
};

TEST(LearningStep, MovesAShareOfTheWayToOne) {
    // The expected values fit 1 - 0.9975^n: one step gives 0.0025, ten give about 0.0247 and a
    // hundred about 0.2214.
    EXPECT_FLOAT_EQ(LearningWeightOfSteps(1), 0.0025f);
    EXPECT_NEAR(LearningWeightOfSteps(10), 0.0247f, 0.0001f);
    EXPECT_NEAR(LearningWeightOfSteps(100), 0.2214f, 0.0001f);
    // Step counts are held to 0 through 100, so 150 counts as 100 and -5 as none.
    EXPECT_EQ(LearningWeightOfSteps(150), LearningWeightOfSteps(100));
    EXPECT_EQ(LearningWeightOfSteps(-5), 0.0f);
}

TEST_F(UserDictionaryLearning, WeightsAreStoredInFixedPoint) {
    struct Case {
        float set;
        float readBack;
        long stored;
    };
    // The stored number is the weight times 2048, cut to a whole number and limited to 16 bits:
    // 0.3 gives 614.4, stored as 614 and read as 614 / 2048 = 0.2998046875. Reading limits the
    // result to -1 through 1, so 1.5 is stored as 3072 but comes back as 1. A weight of 16 would
    // be 32768, one too many, and is stored as 32767.
    const Case cases[] = {
        {0.5f, 0.5f, 1024},       {0.3f, 0.2998046875f, 614}, {-1.0f, -1.0f, -2048},
        {1.5f, 1.0f, 3072},       {16.0f, 1.0f, 32767},       {1e9f, 1.0f, 32767},
        {-40.0f, -1.0f, -32768},  {0.0f, 0.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        Set("apple", c.set);
        EXPECT_EQ(Weight("apple"), c.readBack);
        EXPECT_EQ(file->Groups()[0].learningCount[0], c.stored);
        // All bits of the mask must be set after SetWeight; other bits are ignored here.
        EXPECT_EQ(file->Groups()[0].learningFlags[0] & 0x0B, 0x0B);
    }
    // A weight read through the entry that set it is the new one.
    auto [reading, translation] = Pair("apples");
    learning->SetWeight(reading, translation, 0.25f);
    float weight = 0.0f;
    learning->GetWeight(reading, translation, weight);
    EXPECT_EQ(weight, 0.25f);
    EXPECT_FALSE(learning->IsDisabled(reading, translation));
}

TEST_F(UserDictionaryLearning, NaNIsRefusedAndChangesNothing) {
    Set("apple", 0.5f);
    try {
        // NaN compares false with every bound, so limiting the range would not catch it and it
        // needs a refusal of its own.
        Set("apple", std::numeric_limits<float>::quiet_NaN());
        FAIL();
    } catch (HRESULT result) {
        EXPECT_EQ(result, E_INVALIDARG);
    }
    EXPECT_EQ(Weight("apple"), 0.5f);
}

TEST_F(UserDictionaryLearning, StepCountsAndResets) {
    EXPECT_EQ(Weight("apple"), 0.0f);
    // The flags are still 0, so the 150 is read as a step count, limited to 100, and not as 150 /
    // 2048.
    file->Groups()[0].learningCount[0] = 150;
    EXPECT_NEAR(Weight("apple"), 0.2214f, 0.0001f);

    Set("pear", -1.0f);
    auto [reading, translation] = Pair("pear");
    EXPECT_TRUE(learning->IsDisabled(reading, translation));
    learning->ResetWeight(reading, translation);
    // Resetting one weight stores a 0 and keeps the flags, unlike ResetAllWeights below, which
    // clears the flags too.
    EXPECT_EQ(file->Groups()[1].learningFlags[0] & 0x0B, 0x0B);
    EXPECT_EQ(Weight("pear"), 0.0f);

    for (auto& group : file->Groups()) {
        group.learningCount = {1, 2, 3, 4, 5};
        group.learningFlags = {0x0B, 1, 2, 8, 0x0B};
    }
    learning->ResetAllWeights();
    for (const auto& group : file->Groups()) {
        EXPECT_EQ(group.learningCount, (std::array<long, 5>{}));
        EXPECT_EQ(group.learningFlags, (std::array<long, 5>{}));
    }
}

TEST_F(UserDictionaryLearning, SwitchingOffSavesOnce) {
    SetUserDictionaryLearning(dictionary, false);
    EXPECT_EQ(file->saves, 1);
    EXPECT_EQ(dictionary.GetLearningInterface(false), nullptr);
    // Learning is already off, so this call must not save again.
    SetUserDictionaryLearning(dictionary, false);
    EXPECT_EQ(file->saves, 1);
}

TEST_F(UserDictionaryLearning, AFailingSaveIsReported) {
    file->saveResult = STG_E_MEDIUMFULL;
    try {
        SetUserDictionaryLearning(dictionary, false);
        FAIL();
    } catch (HRESULT result) {
        EXPECT_EQ(result, STG_E_MEDIUMFULL);
    }
    // The switch has taken effect although the save threw.
    EXPECT_EQ(dictionary.GetLearningInterface(false), nullptr);

    // Closing with learning on: the failure is reported, the closing goes on.
    static HRESULT reported;
    reported = S_OK;
    const UDSaveFailureReporter previous = SetUDSaveFailureReporter([](HRESULT result) { reported = result; });
    SetUserDictionaryLearning(dictionary, true);
    // The assignment lets go of the first dictionary, which closes and saves; a failure there goes
    // to the reporter and is not thrown.
    dictionary = OpenUserDictionary(std::make_shared<FakeUDFile>(), false);
    EXPECT_EQ(reported, STG_E_MEDIUMFULL);
    // One save from switching off and one from closing.
    EXPECT_EQ(file->saves, 2);
    // The reporter is shared by the whole process, so the previous one is put back for later
    // tests.
    SetUDSaveFailureReporter(previous);
}

TEST(UserDictionaryLearningSwitch, OtherDictionariesRefuseIt) {
    EXPECT_THROW(SetUserDictionaryLearning(Dictionary_EX::CreateTemporaryDictionary(), true), std::bad_cast);
}

}  // namespace
}  // namespace mv
