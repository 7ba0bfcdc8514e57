/*
 * Checks that the particle in front of a verb changes when another translation of that verb is
 * chosen. One table covers the parser that takes the object particle from case frame rules. The
 * fixture then builds four translations of "get" with different rules, and its tests pass a copy
 * of a sentence and its words to AdjustObjectParticle. They compare the text and also the start
 * positions, since a particle of another length moves all that follows.
 */
#include "engine/generation/alternates/object_particle.h"

#include <gtest/gtest.h>

#include "engine/base/string_conversions.h"
#include "engine/generation/alternates/tests/alternates_fixture.h"

namespace mv::testing {
namespace {

TEST(ObjectParticleOfCaseFrames, LastFrameWithAnObjectRole) {
    struct Case {
        const char* rules;
        const char* particle;
    };
    // The roles Acc, PostP and Gen yield a particle here, Dat does not. With several frames the
    // later one counts, so ga:Nom followed by kara:PostP gives "kara". A trailing PREP group has
    // no particle and leaves the earlier result alone, with or without spaces inside. Malformed
    // rules give an empty string.
    const Case cases[] = {
        {"", ""},
        {"(NP* :+wo:Acc)", "wo"},
        {"(NP* :+ga:Nom) (NP* :+kara:PostP)", "kara"},
        {"(NP* :=no:Gen)", "no"},
        {"(NP* :+ni:Dat)", ""},  // no object role
        {"(NP* :+kara:PostP)(PREP :=DEL03)", "kara"},
        {"(NP* :+ni:PostP) ( PREP : = DEL03 )", "ni"},
        {"(PREP =DEL03)", ""},
        {"(NP* :+ni:PostP", ""},   // no closing parenthesis
        {"x(NP* :+ni:PostP)", ""},  // no group at the start
        {"(NP*)", ""},
        {"(NP* :+de)", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ObjectParticleOfCaseFrames(c.rules), c.particle) << c.rules;
}

class ObjectParticleTest : public AlternatesTest {
protected:
    void SetUp() override {
        AlternatesTest::SetUp();
        // The rules give 受け取る the particle を, 貰う から and 会う に. 得る has no rules.
        ParaphraseSource takes = Translation("{受け取}r-", "VCr");
        takes.caseFrameRules = "(NP* :+ga:Nom) (NP* :+wo:Acc)";
        ParaphraseSource receives = Translation("{貰}w-", "VCw");
        receives.caseFrameRules = "(NP* :+ga:Nom) (NP* :+kara:PostP)";
        ParaphraseSource meets = Translation("{会}w-", "VCw");
        meets.caseFrameRules = "(NP* :+ni:PostP) (PREP :=DEL03)";
        ParaphraseSource plain = Translation("{得}-", "VV");
        const Dictionary_EX dictionary =
            Open({EntrySource{"get", {Reading("VT01", {takes, receives, meets, plain})}}});
        Reports reports;
        AlternateWordSettings settings{{dictionary}, 2};
        set_ = NewAlternateWordSet("get", Sjis("受け取る"),
                                   AltWordInfo{0, static_cast<std::uint16_t>(ConjugationCode("VCr")), 0xFFFF,
                                               SrcPOSOf("VT01")},
                                   settings, reports.Callback());
        // The handles are copied out because reports ends with SetUp, while the tests need them
        // later.
        for (auto& a : reports.all) {
            alternates_.push_back(*a.pair);
            byText_.emplace(Utf8(a.translation), *a.pair);
        }
    }
    // 友達 を 受け取ります 。: the verb is word 1.
    std::vector<DictSourceInfo> Words(const char* sourcePOS = "VT01", const char* category = "VCr") const {
        // Ranges are start and length, first in the source and then in the target. 受け取ります starts
        // at 3 and has 6 characters, so を at position 2 belongs to no word, and the full stop is
        // at 9.
        SharedWordEntryInfo verb{1, 4, SrcPOSOf(sourcePOS), static_cast<std::uint32_t>(ConjugationCode(category))};
        return {DictSourceInfo({{0, 2}}, {{0, 2}}, SharedWordEntryInfo{1, 2, SrcPOSOf("N"), 11}),
                DictSourceInfo({{3, 3}}, {{3, 6}}, verb), DictSourceInfo({{6, 1}}, {{9, 1}}, SharedWordEntryInfo{})};
    }
    const EntryPairHandles& Chosen(const std::string& translation) const { return byText_.at(translation); }

    std::unique_ptr<AlternateWordSet> set_;
    std::vector<EntryPairHandles> alternates_;
    std::map<std::string, EntryPairHandles> byText_;
    const std::u16string sentence_ = u"友達を受け取ります。";
};

TEST_F(ObjectParticleTest, ParticleFollowsTheChosenVerb) {
    struct Case {
        std::u16string sentence;
        std::string chosen;
        std::u16string expected;
        std::uint32_t verbStart;
        std::uint32_t periodStart;
    };
    // In the first case を becomes から, one character more, so the verb moves from 3 to 4 and the
    // full stop from 9 to 10. に has the same length as を and moves nothing. Going from から to を
    // takes one character away: 4 becomes 3 and 10 becomes 9.
    const Case cases[] = {
        {u"友達を受け取ります。", "貰う", u"友達から受け取ります。", 4, 10},
        {u"友達を受け取ります。", "会う", u"友達に受け取ります。", 3, 9},
        {u"友達を受け取ります。", "得る", u"友達を受け取ります。", 3, 9},
        {u"友達からxxxります。", "受け取る", u"友達をxxxります。", 3, 9},
        {u"友達からxxxります。", "会う", u"友達にxxxります。", 3, 9},
        // No alternate's particle stands before the word: nothing changes.
        {u"友達でxxxxります。", "貰う", u"友達でxxxxります。", 3, 10},
    };
    for (const auto& c : cases) {
        std::vector<DictSourceInfo> words = Words();
        std::u16string sentence = c.sentence;
        // Where x characters stand for the verb's stem, the first one marks its start; otherwise
        // the verb is at 3. The ranges from Words fit the default sentence only, so both later
        // starts are set again for each case.
        const std::uint32_t verbStart = static_cast<std::uint32_t>(sentence.find(u'x') == std::u16string::npos
                                                                       ? 3
                                                                       : sentence.find(u'x'));
        words[1].TargetRanges()[0].start = verbStart;
        words[2].TargetRanges()[0].start = static_cast<std::uint32_t>(sentence.size() - 1);
        // All alternates are passed, not just the chosen one, since the particle found in the
        // sentence may come from any of them: から is replaced even when 受け取る or 会う is chosen.
        AdjustObjectParticle(alternates_, Chosen(c.chosen), words, 1, sentence);
        EXPECT_EQ(WideToNarrowString(sentence.c_str()), WideToNarrowString(c.expected.c_str())) << c.chosen;
        // The noun stands before the particle and must stay where it is.
        EXPECT_EQ(words[0].TargetRanges()[0].start, 0u);
        EXPECT_EQ(words[1].TargetRanges()[0].start, c.verbStart) << c.chosen;
        EXPECT_EQ(words[2].TargetRanges()[0].start, c.periodStart) << c.chosen;
    }
}

TEST_F(ObjectParticleTest, OnlyConjugatingWordsOfFrameCodes) {
    struct Case {
        const char* sourcePOS;
        const char* category;
    };
    // A noun translation, and a verb part of speech without case frames.
    for (const Case& c : {Case{"VT01", "N"}, Case{"VI01", "VCr"}}) {
        std::vector<DictSourceInfo> words = Words(c.sourcePOS, c.category);
        std::u16string sentence = sentence_;
        // With VT01 and VCr this same choice turns を into から, so an unchanged sentence shows that
        // the altered code alone prevents it.
        AdjustObjectParticle(alternates_, Chosen("貰う"), words, 1, sentence);
        EXPECT_EQ(sentence, sentence_) << c.sourcePOS;
        EXPECT_EQ(words[2].TargetRanges()[0].start, 9u);
    }
}

}  // namespace
}  // namespace mv::testing
