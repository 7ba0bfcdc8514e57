/*
 * Checks which dictionary readings become candidates of an AlternateWordSet and how they are
 * reported. A test opens a small dictionary, calls Build with a source word, a sentence word and
 * its description, and then compares the set's candidates or the translations collected in
 * Reports. The last test calls NewAlternateWordSet directly from several threads and compares each
 * outcome with a set built beforehand.
 */
#include "engine/generation/alternates/alternate_word_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "engine/generation/alternates/tests/alternates_fixture.h"

namespace mv::testing {
namespace {

class AlternateWordSetTest : public AlternatesTest {
protected:
    // look: a plain reading and phrasal readings with particle codes.
    Dictionary_EX LookDictionary() {
        // Four readings, one without a particle and three with one, among them "on_to", whose
        // underscore has to turn into a blank.
        return Open({EntrySource{"look",
                                 {Reading("VI01", {Translation("{見}-", "VV")}),
                                  Reading("VI01", {Translation("{調べ}-", "VV")}, {"", "up", ""}),
                                  Reading("VI01", {Translation("{覗}k-", "VCk")}, {"", "into", ""}),
                                  Reading("VI01", {Translation("{期待}su-", "Vsu")}, {"", "on_to", ""})}}});
    }
    static AltWordInfo VerbInfo(const char* category = "VV", std::uint16_t dictWordLen = 0xFFFF) {
        // The default length 0xFFFF makes AnalyseTargetWord return early, so a word analysed with
        // it is its own base form with no ending found.
        return AltWordInfo{0, static_cast<std::uint16_t>(ConjugationCode(category)), dictWordLen, SrcPOSOf("VI01")};
    }
    // The pointer leads into the set's own candidates and is valid only as long as the set; null
    // when no candidate has this source text.
    static const AlternateCandidate* WithSourceText(const AlternateWordSet& set, const std::string& text) {
        for (const auto& c : set.candidates)
            if (c.sourceText == text) return &c;
        return nullptr;
    }
};

TEST_F(AlternateWordSetTest, ConjugationCodeOtherLooksNothingUp) {
    Reports reports;
    AltWordInfo info = VerbInfo();
    // The dictionary does know "look", so the empty result comes from this conjugation code alone.
    info.trgPOS = 2;
    auto set = Build({LookDictionary()}, "look", "見る", info, reports);
    ASSERT_TRUE(set);
    EXPECT_TRUE(set->candidates.empty());
    EXPECT_TRUE(reports.all.empty());
    // The sentence word is remembered even when nothing is looked up.
    ASSERT_EQ(set->knownTargetWords.size(), 1u);
    EXPECT_EQ(Utf8(set->knownTargetWords[0].targetText), "見る");
}

TEST_F(AlternateWordSetTest, ParticleCodesMakeTheSourceText) {
    Reports reports;
    auto set = Build({LookDictionary()}, "look", "期待する", VerbInfo("Vsu"), reports);
    ASSERT_TRUE(set);
    const AlternateCandidate* up = WithSourceText(*set, "look up");
    ASSERT_NE(up, nullptr);
    // The particle starts behind "look" and one blank, 4 + 1 = 5.
    EXPECT_EQ(up->particleStart, 5);
    EXPECT_EQ(up->ParticleText(), "up");
    const AlternateCandidate* onTo = WithSourceText(*set, "look on to");
    ASSERT_NE(onTo, nullptr);
    EXPECT_EQ(onTo->particleStart, 5);
    // A reading without a particle keeps an empty source text instead of repeating "look", and its
    // particle start is 0.
    const AlternateCandidate* plain = WithSourceText(*set, "");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->particleStart, 0);
    // The sentence translation's candidate is the "on to" reading: reported
    // first, with the phrase as its source text.
    ASSERT_FALSE(reports.all.empty());
    EXPECT_EQ(Utf8(reports.all[0].translation), "期待する");
    EXPECT_EQ(reports.all[0].sourceText, "look on to");
    EXPECT_EQ(reports.all[0].form.kind, 4);
}

TEST_F(AlternateWordSetTest, WordUnknownToTheDictionariesGivesNoAlternates) {
    Reports reports;
    auto set = Build({LookDictionary()}, "glance", "見る", VerbInfo(), reports);
    // An unknown word still yields a set, just one without candidates; null would be a different
    // outcome.
    ASSERT_TRUE(set);
    EXPECT_TRUE(set->candidates.empty());
    EXPECT_TRUE(reports.all.empty());
}

TEST_F(AlternateWordSetTest, OnlyReadingsOfTheRequestsGrossPartOfSpeech) {
    // One entry with a noun, a verb and an adjective, so that the request's category alone decides
    // which reading is left.
    const Dictionary_EX dictionary =
        Open({EntrySource{"light",
                          {Reading("N", {Translation("{光}", "N")}), Reading("VT01", {Translation("{灯}s-", "VCs")}),
                           Reading("ADJ", {Translation("{軽}-i", "ADJ")})}}});
    struct Case {
        std::uint32_t srcPOS;
        std::vector<std::string> translations;
    };
    const Case cases[] = {
        {SrcPOSOf("N"), {"光"}},
        {SrcPOSOf("VT01"), {"灯す"}},
        // A category that names no part of speech admits only readings
        // whose gross part of speech is none either.
        {0, {}},
    };
    for (const auto& c : cases) {
        Reports reports;
        // The sentence word "x" belongs to none of the translations, and the conjugation code is
        // the same in each case; only srcPOS varies.
        auto set = Build({dictionary}, "light", "x", AltWordInfo{0, 11, 0xFFFF, c.srcPOS}, reports);
        ASSERT_TRUE(set);
        EXPECT_EQ(reports.Translations(), c.translations) << c.srcPOS;
    }
}

TEST_F(AlternateWordSetTest, StoredTranslationThatIsNoRomajiIsNoCandidate) {
    const Dictionary_EX dictionary = Open(
        {EntrySource{"run", {Reading("VI01", {Translation("{走}r-", "VCr"), Translation("Xyz", "VCr")})}}});
    Reports reports;
    auto set = Build({dictionary}, "run", "走る", VerbInfo("VCr"), reports);
    ASSERT_TRUE(set);
    // The bad translation is skipped without taking its neighbour in the same reading with it.
    EXPECT_EQ(set->candidates.size(), 1u);
    EXPECT_EQ(reports.Translations(), std::vector<std::string>{"走る"});
}

TEST_F(AlternateWordSetTest, SentenceCandidateIsReportedFirstAndOnce) {
    // The sentence word's translation stands second here, so reporting it first cannot simply
    // follow from the dictionary's order.
    const Dictionary_EX dictionary = Open({EntrySource{
        "eat", {Reading("VT01", {Translation("{食}w-", "VCw"), Translation("{食べ}-", "VV"),
                                 Translation("{召し上が}r-", "VCr")})}}});
    Reports reports;
    auto set = Build({dictionary}, "eat", "食べる", VerbInfo(), reports);
    ASSERT_TRUE(set);
    // 食べる moves to the front and does not appear again; the remaining two come in the reverse of
    // their dictionary order.
    EXPECT_EQ(reports.Translations(), (std::vector<std::string>{"食べる", "召し上がる", "食う"}));
    for (const auto& a : reports.all) {
        // Dictionaries are numbered from 1, so the only one opened is number 1.
        EXPECT_EQ(a.dictionaryNumber, 1);
        EXPECT_FALSE(a.isUserDictionary);
        EXPECT_EQ(a.enabled, 1);
        ASSERT_TRUE(a.pair);
    }
    EXPECT_EQ(reports.all[1].conjugationClassIndex, 51);  // VCr
}

TEST_F(AlternateWordSetTest, DigitTranslationConvertsTheTranslations) {
    // One translation is stored with a full-width digit and one with a half-width digit, so each
    // direction of conversion has something to change.
    const Dictionary_EX dictionary =
        Open({EntrySource{"win", {Reading("N", {Translation("{第１位}", "N"), Translation("{No2}", "N")})}}});
    struct Case {
        // In the cases below 0 gives full-width text and 1 half-width digits, while 2 and 7 leave
        // both translations as stored. With 0 the letters widen too: "No2" becomes "Ｎｏ２".
        std::int32_t digits;
        std::vector<std::string> translations;
    };
    const Case cases[] = {
        // The first candidate shares as much with the sentence word as any.
        {0, {"第１位", "Ｎｏ２"}},
        {1, {"第1位", "No2"}},
        {2, {"第１位", "No2"}},
        {7, {"第１位", "No2"}},
    };
    for (const auto& c : cases) {
        Reports reports;
        auto set = Build({dictionary}, "win", "勝利", AltWordInfo{0, 11, 0xFFFF, SrcPOSOf("N")}, reports, c.digits);
        ASSERT_TRUE(set);
        EXPECT_EQ(reports.Translations(), c.translations) << c.digits;
    }
}

TEST_F(AlternateWordSetTest, SetsAreBuiltOnManyThreadsAtOnce) {
    const Dictionary_EX dictionary = LookDictionary();
    // Built before any thread starts, as the single-threaded result that the others are measured
    // against.
    Reports reference;
    auto expected = Build({dictionary}, "look", "調べる", VerbInfo(), reference);
    ASSERT_TRUE(expected);
    // Sized before the threads start, so no element moves while they run; each thread writes only
    // its own one and no lock is needed.
    std::vector<std::vector<std::string>> results(8);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < results.size(); ++t) {
        // The index is captured by value because the loop changes it while the threads are
        // running.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                Reports reports;
                AlternateWordSettings settings{{dictionary}, 2};
                auto set = NewAlternateWordSet("look", Sjis("調べる"), VerbInfo(), settings, reports.Callback());
                // Overwritten in every round, so the comparison at the end sees the twentieth
                // result of each thread.
                results[t] = reports.Translations();
            }
        });
    }
    // All threads must have ended before results is read, and before the locals they refer to go
    // out of scope.
    for (auto& thread : threads) thread.join();
    for (const auto& result : results) EXPECT_EQ(result, reference.Translations());
}

}  // namespace
}  // namespace mv::testing
