/*
 * Checks that an alternate picked by the user takes over the form of the sentence word it
 * replaces. Each test builds a set for a word and its target; most then look up a reported
 * alternate by its text and hand it to BuildChosenInflection together with a target and its word
 * info. The result carries the inflected text and a new description of the word. Other cases cover
 * a call without an alternate, a word the set does not know, digit widths and unusable stem
 * lengths.
 */
#include "engine/generation/alternates/chosen_inflection.h"

#include <gtest/gtest.h>

#include "engine/generation/alternates/alternate_learning.h"
#include "engine/generation/alternates/tests/alternates_fixture.h"

namespace mv::testing {
namespace {

class ChosenInflectionTest : public AlternatesTest {
protected:
    void SetUp() override {
        // Must come first: it installs the learning interface factory that has to be in place when
        // the dictionary is opened.
        AlternatesTest::SetUp();
        // Four verbs of one reading, each with its own conjugation class, so the same sentence
        // form needs a different stem change for each.
        dictionary_ = Open({EntrySource{
            "eat", {Reading("VT01", {Translation("{食べ}-", "VV"), Translation("{召し上が}r-", "VCr"),
                                     Translation("{食}w-", "VCw"), Translation("{喫}s-", "VCs")})}}});
    }
    static AltWordInfo Info(const char* category, std::uint16_t dictWordLen) {
        return AltWordInfo{0, static_cast<std::uint16_t>(ConjugationCode(category)), dictWordLen, SrcPOSOf("VT01")};
    }
    // The alternate whose translation is the text.
    std::unique_ptr<EntryPairHandles> Pair(const std::string& translation) const {
        for (const auto& a : reports_.all)
            if (Utf8(a.translation) == translation) return std::make_unique<EntryPairHandles>(*a.pair);
        // Records the failure without ending the test. The null pair then leads to a result
        // without text, which Choose shows as "(none)".
        ADD_FAILURE() << translation;
        return nullptr;
    }
    std::string Choose(const AlternateWordSet& set, const std::string& target, AltWordInfo info,
                       const std::string& chosen) const {
        const ChosenInflection result = BuildChosenInflection(Sjis(target), info, set, Pair(chosen));
        return result.text ? Utf8(*result.text) : "(none)";
    }

    // Optional because the dictionary can be opened only in SetUp, after the fixture has been
    // constructed.
    std::optional<Dictionary_EX> dictionary_;
    Reports reports_;
};

TEST_F(ChosenInflectionTest, ChosenVerbTakesTheSentenceWordsForm) {
    struct Case {
        std::string target;
        const char* category;
        std::uint16_t dictWordLen;  // romaji characters of the stem: 食be, 飲m
        std::vector<std::pair<std::string, std::string>> chosen;
    };
    // The stem length splits the target: 食be is three characters, and what follows it in 食べました is
    // the polite past. 召し上がる takes this as 召し上がり plus ました. In the te and ta forms 食う and 召し上がる
    // double the consonant instead, as in 食って and 召し上がった, while 喫す gives 喫した.
    const Case cases[] = {
        {"食べました", "VV", 3,
         {{"召し上がる", "召し上がりました"}, {"食う", "食いました"}, {"喫す", "喫しました"}, {"食べる", "食べました"}}},
        {"食べています", "VV", 3, {{"召し上がる", "召し上がっています"}, {"食う", "食っています"}}},
        {"食べた", "VV", 3, {{"召し上がる", "召し上がった"}, {"喫す", "喫した"}}},
        {"食べたい", "VV", 3, {{"召し上がる", "召し上がりたい"}}},
    };
    for (const auto& c : cases) {
        // Empties the list in place, so the callback of the next set writes to the same object and
        // Pair finds no handles from the previous case.
        reports_ = Reports();
        auto set = Build({*dictionary_}, "eat", c.target, Info(c.category, c.dictWordLen), reports_);
        ASSERT_TRUE(set);
        ASSERT_FALSE(reports_.all.empty());
        EXPECT_EQ(Utf8(reports_.all[0].translation), "食べる") << c.target;
        for (const auto& [alternate, expected] : c.chosen)
            EXPECT_EQ(Choose(*set, c.target, Info(c.category, c.dictWordLen), alternate), expected) << c.target;
    }
}

TEST_F(ChosenInflectionTest, InfoDescribesTheChosenWord) {
    auto set = Build({*dictionary_}, "eat", "食べました", Info("VV", 3), reports_);
    ASSERT_TRUE(set);
    const ChosenInflection result = BuildChosenInflection(Sjis("食べました"), Info("VV", 3), *set, Pair("召し上がる"));
    // The info passed in had dictID 0 and class VV; the result names the dictionary that Open
    // numbered 1 and the class of 召し上がる.
    EXPECT_EQ(result.info.dictID, 1);
    EXPECT_EQ(result.info.trgPOS, ConjugationCode("VCr"));
    EXPECT_EQ(result.info.dictWordLen, 7);  // 召 s i 上 g a r
    EXPECT_EQ(result.info.srcPOS, SrcPOSOf("VT01"));
}

TEST_F(ChosenInflectionTest, WithoutAPairTheWordIsTemporaryAndHasNoText) {
    auto set = Build({*dictionary_}, "eat", "食べました", Info("VV", 3), reports_);
    ASSERT_TRUE(set);
    AltWordInfo info = Info("VV", 3);
    // The extra bits and dictID 5 are there to show that neither survives: the result has the bare
    // VV code and another ID. Only srcPOS is carried over.
    info.trgPOS |= 0x0C00;
    info.dictID = 5;
    const ChosenInflection result = BuildChosenInflection(Sjis("食べました"), info, *set, nullptr);
    EXPECT_FALSE(result.text);
    EXPECT_EQ(result.info.dictID, 30001);
    EXPECT_EQ(result.info.trgPOS, ConjugationCode("VV"));
    EXPECT_EQ(result.info.dictWordLen, 0xFFFF);
    EXPECT_EQ(result.info.srcPOS, SrcPOSOf("VT01"));
}

TEST_F(ChosenInflectionTest, WordNeverAnalysedGetsTheDictionaryForm) {
    auto set = Build({*dictionary_}, "eat", "食べました", Info("VV", 3), reports_);
    // The set was built for 食べました with stem length 3. A different target, or the same one with
    // length 2, does not match that, so the alternate stays in its dictionary form.
    ASSERT_TRUE(set);
    // Another word, or the same word described otherwise.
    EXPECT_EQ(Choose(*set, "飲みました", Info("VCm", 2), "召し上がる"), "召し上がる");
    EXPECT_EQ(Choose(*set, "食べました", Info("VV", 2), "召し上がる"), "召し上がる");
    // Once matched, the other word's form is known.
    ASSERT_TRUE(CheckWordMatchesSet("eat", Sjis("飲みました"), Info("VCm", 2), true, false, *set));
    // The same call gave 召し上がる above. CheckWordMatchesSet changes what the set knows, so these
    // steps cannot be reordered.
    EXPECT_EQ(Choose(*set, "飲みました", Info("VCm", 2), "召し上がる"), "召し上がりました");
}

TEST_F(ChosenInflectionTest, DigitTranslationSetsTheWidthOfTheResult) {
    const Dictionary_EX numbers = Open({EntrySource{"first", {Reading("N", {Translation("{第1位}", "N")})}}});
    struct Case {
        std::int32_t digits;
        std::string expected;
    };
    for (const Case& c : {Case{0, "第１位"}, Case{1, "第1位"}, Case{2, "第1位"}}) {
        reports_ = Reports();
        auto set = Build({numbers}, "first", "一番", AltWordInfo{0, 11, 0xFFFF, SrcPOSOf("N")}, reports_, c.digits);
        ASSERT_TRUE(set);
        // The expected text serves twice: it selects the reported alternate, which must already
        // have the right digit width, and it is the text that must come out. Setting 0 gives the
        // wide １, 1 and 2 the narrow 1.
        EXPECT_EQ(Choose(*set, "一番", AltWordInfo{0, 11, 0xFFFF, SrcPOSOf("N")}, c.expected), c.expected);
    }
}

TEST_F(ChosenInflectionTest, DictWordLengthsOutsideTheWordFallBack) {
    // Past the word, unknown, zero, and words that are no whole characters.
    struct Case {
        std::string target;
        std::uint16_t dictWordLen;
    };
    const Case cases[] = {
        {Sjis("食べました"), 40}, {Sjis("食べました"), 0xFFFF}, {Sjis("食べました"), 0},
        {std::string("\x90"), 1},  {std::string(""), 0},          {std::string("\x90\x90\x82"), 2},
    };
    for (const auto& c : cases) {
        reports_ = Reports();
        // Build is bypassed because these targets are already raw bytes, and some are not valid
        // text that could be converted.
        AlternateWordSettings settings{{*dictionary_}, 2};
        auto set = NewAlternateWordSet("eat", c.target, Info("VV", c.dictWordLen), settings, reports_.Callback());
        ASSERT_TRUE(set);
        const ChosenInflection result =
            BuildChosenInflection(c.target, Info("VV", c.dictWordLen), *set, Pair("召し上がる"));
        // The wording of the fallback is left open; it is enough that some text comes back.
        ASSERT_TRUE(result.text);
        EXPECT_FALSE(result.text->empty());
    }
}

}  // namespace
}  // namespace mv::testing
