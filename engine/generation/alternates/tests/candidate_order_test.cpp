/*
 * Checks the order in which alternates are reported, and the comparisons behind that order. The
 * fixture tests build a small dictionary, let the set report through its callback and compare the
 * texts in sequence; one of them goes on to disable and enable a merged duplicate and looks at the
 * stored weights. A table covers the comparison of particles alone. The last test tries the full
 * comparison on seeded random candidates, first against the laws of a strict weak order and then
 * inside a debug-checked sort.
 */
#include "engine/generation/alternates/candidate_order.h"

#include <gtest/gtest.h>

#include <random>

#include "engine/generation/alternates/alternate_learning.h"
#include "engine/generation/alternates/tests/alternates_fixture.h"
#include "engine/generation/alternates/tests/debug_checked_sort.h"

namespace mv::testing {
namespace {

class CandidateOrderTest : public AlternatesTest {
protected:
    static AltWordInfo VerbInfo() {
        return AltWordInfo{0, static_cast<std::uint16_t>(ConjugationCode("VV")), 0xFFFF, SrcPOSOf("VI01")};
    }
};

// look with readings up (two translations), into, up on and a plain one.
TEST_F(CandidateOrderTest, PhrasalSentenceWordShowsItsOwnParticlesOnly) {
    const Dictionary_EX dictionary = Open({EntrySource{
        "look", {Reading("VI01", {Translation("{見}-", "VV")}),
                 Reading("VI01", {Translation("{調べ}-", "VV"), Translation("{検索}su-", "Vsu")}, {"", "up", ""}),
                 Reading("VI01", {Translation("{覗}k-", "VCk")}, {"", "into", ""}),
                 Reading("VI01", {Translation("{探}s-", "VCs")}, {"", "up", ""})}}});
    struct Case {
        std::string target;
        std::vector<std::string> translations;
        std::vector<std::string> sourceTexts;
    };
    // The target decides which particles are shown: 調べる occurs only under "up", so 探す from the
    // other "up" reading is shown as well, while 覗く under "into" is not. 見る belongs to the plain
    // reading, which leaves a single alternate.
    const Case cases[] = {
        // "look into" is hidden; the plain reading stays, after the phrasal ones.
        {"調べる", {"調べる", "検索する", "探す", "見る"}, {"look up", "look up", "look up", ""}},
        // A sentence word without particle hides every phrasal alternate.
        {"見る", {"見る"}, {""}},
    };
    for (const auto& c : cases) {
        Reports reports;
        auto set = Build({dictionary}, "look", c.target, VerbInfo(), reports);
        ASSERT_TRUE(set);
        EXPECT_EQ(reports.Translations(), c.translations) << c.target;
        EXPECT_EQ(reports.SourceTexts(), c.sourceTexts) << c.target;
    }
}

TEST_F(CandidateOrderTest, GroupsThenParticlePlacesThenTranslations) {
    // The sentence's reading "up" and another reading with the same
    // translation "up on" make two groups.
    const Dictionary_EX dictionary = Open({EntrySource{
        "look", {Reading("VI01", {Translation("{調べ}-", "VV")}, {"", "up", ""}),
                 Reading("VI01", {Translation("{調べ}-", "VV")}, {"", "up", "on"}),
                 Reading("VI01", {Translation("{頼}r-", "VCr")}, {"", "on", ""}),
                 Reading("VI01", {Translation("{見上げ}-", "VV")}, {"", "up", "on"}),
                 Reading("VI01", {Translation("{仰}g-", "VCg")}, {"", "up", ""}),
                 Reading("VI01", {Translation("{期待}su-", "Vsu")}, {"", "up", ""})}}});
    Reports reports;
    auto set = Build({dictionary}, "look", "調べる", VerbInfo(), reports);
    ASSERT_TRUE(set);
    // The source texts follow the places of the particles: "up" alone, then "up on", then "on".
    // Both lists describe the same six alternates, so position i in one belongs to position i in
    // the other.
    EXPECT_EQ(reports.SourceTexts(),
              (std::vector<std::string>{"look up", "look up", "look up", "look up on", "look up on", "look on"}));
    // 調べる leads as the sentence's own word. Behind it the order of the dictionary is not kept:
    // 期待する comes before 仰ぐ although its reading is entered last. The second 調べる stays in the list
    // because its source text differs.
    EXPECT_EQ(reports.Translations(),
              (std::vector<std::string>{"調べる", "期待する", "仰ぐ", "見上げる", "調べる", "頼る"}));
}

TEST_F(CandidateOrderTest, SecondaryDuplicateIsMergedAndEnablingReachesIt) {
    // Two translations of one noun reading, the same text, one kept for its
    // subject domains only.
    ParaphraseSource secondary = Translation("{鍵}", "N", 7);
    // The reading now holds 鍵 twice, with key 7 for domains only and key 9 as an ordinary
    // translation. The two must appear as one alternate.
    secondary.domainOnly = true;
    const Dictionary_EX dictionary = Open({EntrySource{
        "key", {Reading("N", {Translation("{要点}", "N", 5), secondary, Translation("{鍵}", "N", 9)})}}});
    Reports reports;
    auto set = Build({dictionary}, "key", "要点", AltWordInfo{0, 11, 0xFFFF, SrcPOSOf("N")}, reports);
    ASSERT_TRUE(set);
    ASSERT_EQ(reports.Translations(), (std::vector<std::string>{"要点", "鍵"}));
    const ReportedAlternate& shown = reports.all[1];
    // The ordinary translation stands for the merged pair, although the domain-only one comes
    // first in the dictionary.
    EXPECT_EQ(shown.pair->paraphrase.TranslationKey(), 9);

    auto& learning = Learning(dictionary);
    // The call takes ownership of the handles, so it gets a copy; shown.pair is needed again
    // below.
    SetAlternateEnabled(*set, std::make_unique<EntryPairHandles>(*shown.pair), false);
    std::vector<std::int32_t> disabled;
    // Walks all translations of the reading, not just the reported ones, because key 7 is hidden
    // behind key 9. A weight of -1 marks a disabled translation. Key 5, 要点, has another text and
    // must not be in the list.
    for (auto pp = shown.pair->finePOS.Paraphrases(); !pp.AtEnd(); pp.Next())
        if (learning.Weight(shown.pair->finePOS, pp.Current()) == -1.0f)
            disabled.push_back(pp.Current().TranslationKey());
    EXPECT_EQ(disabled, (std::vector<std::int32_t>{7, 9}));

    SetAlternateEnabled(*set, std::make_unique<EntryPairHandles>(*shown.pair), true);
    // One reset for each of the two merged translations. SetUp cleared the counter, and disabling
    // must not have raised it.
    EXPECT_EQ(CountingLearningInterface::resets, 2);
    // Enabling removes the weights instead of storing a neutral value, so nothing is found for any
    // translation of the reading.
    for (auto pp = shown.pair->finePOS.Paraphrases(); !pp.AtEnd(); pp.Next())
        EXPECT_FALSE(learning.Weight(shown.pair->finePOS, pp.Current()));
}

TEST_F(CandidateOrderTest, ExactBaseFormBeatsASharedPrefix) {
    // 見付ける is entered first and begins with the same character as 見る. If a shared beginning were
    // enough to match the sentence word, it could keep the first place.
    const Dictionary_EX dictionary = Open({EntrySource{
        "see", {Reading("VT01", {Translation("{見付け}-", "VV"), Translation("{見}-", "VV")})}}});
    Reports reports;
    auto set = Build({dictionary}, "see", "見る", AltWordInfo{0, 42, 0xFFFF, SrcPOSOf("VT01")}, reports);
    ASSERT_TRUE(set);
    EXPECT_EQ(reports.Translations(), (std::vector<std::string>{"見る", "見付ける"}));
}

TEST(CompareParticleOrder, PlacesInTheGroupsWords) {
    // A particle ranks by its position in this list: "up" 0, "on" 1, "to" 2. "up on" and "up to"
    // tie on the first word and are decided by 1 against 2. Where one text is the beginning of the
    // other, the shorter goes first. Words that are not in the list, such as "x" and "y", do not
    // separate the two sides.
    const std::vector<std::string> words{"up", "on", "to"};
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    const Case cases[] = {
        {"up", "on", -1},     {"on", "up", 1},        {"up", "up on", -1}, {"up on", "up", 1},
        {"up on", "up to", -1}, {"up on", "up on", 0}, {"", "", 0},         {"x", "y", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(CompareParticleOrder(c.a, c.b, words), c.expected) << c.a << "/" << c.b;
}

// Random candidates of few shapes, so that ties are common.
struct RandomCandidates {
    std::vector<AlternateCandidate> candidates;
    ParticleGroups groups;

    explicit RandomCandidates(unsigned seed) {
        // The output of mt19937 is fixed by the standard, and pick uses a plain remainder instead
        // of a library distribution, so a seed printed by a failing assertion gives the same
        // candidates again.
        std::mt19937 random(seed);
        const char* vocabulary[] = {"up", "on", "to", "in"};
        const char* translations[] = {"", "a", "ab", "b", "\x8c\xae"};
        // Yields 0 to n-1; n must be positive.
        auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        // Draws from none up to most words, and repeats are possible, so odd sequences such as "up
        // up" occur too.
        auto words = [&](int most) {
            std::vector<std::string> out;
            for (int i = pick(most + 1); i > 0; --i) out.push_back(vocabulary[pick(4)]);
            return out;
        };
        // Between zero and three groups, which includes the case of no group at all.
        for (int i = pick(4); i > 0; --i) groups.push_back({static_cast<std::uint16_t>(pick(8)), words(3)});
        for (int i = 0; i < 12; ++i) {
            AlternateCandidate c;
            c.translation = translations[pick(5)];
            // About one candidate in three keeps an empty source text. The others start with
            // "key", and offset 4 is where the first particle begins, as in "key up". If no
            // particle is drawn the text has three characters and the offset lies behind its end,
            // which the comparison has to accept.
            if (pick(3) != 0) {
                c.sourceText = "key";
                c.particleStart = 4;
                for (const auto& w : words(3)) c.sourceText += " " + w;
            }
            candidates.push_back(std::move(c));
        }
    }
    bool Less(std::size_t a, std::size_t b) const { return CompareCandidates(candidates[a], candidates[b], groups) < 0; }
    // Has the plain function pointer type that the debug-checked sort expects; state must point to
    // the RandomCandidates whose indexes are being sorted.
    static bool LessOf(const void* state, std::size_t a, std::size_t b) {
        return static_cast<const RandomCandidates*>(state)->Less(a, b);
    }
};

TEST(CompareCandidates, IsAStrictWeakOrderOverRandomSets) {
    // With 12 candidates per seed this tries 1728 triples, or 518400 over all seeds.
    for (unsigned seed = 1; seed <= 300; ++seed) {
        const RandomCandidates r(seed);
        const std::size_t n = r.candidates.size();
        for (std::size_t a = 0; a < n; ++a) {
            ASSERT_FALSE(r.Less(a, a)) << seed;
            for (std::size_t b = 0; b < n; ++b) {
                ASSERT_FALSE(r.Less(a, b) && r.Less(b, a)) << seed;
                for (std::size_t c = 0; c < n; ++c) {
                    if (r.Less(a, b) && r.Less(b, c)) {
                        ASSERT_TRUE(r.Less(a, c)) << seed;
                    }
                    // Being neither less nor greater must carry over from a-b and b-c to a-c. An
                    // order can be transitive and still break this, and sorting by it would then
                    // depend on the input sequence.
                    const bool abEqual = !r.Less(a, b) && !r.Less(b, a);
                    const bool bcEqual = !r.Less(b, c) && !r.Less(c, b);
                    if (abEqual && bcEqual) {
                        ASSERT_TRUE(!r.Less(a, c) && !r.Less(c, a)) << seed;
                    }
                }
            }
        }
        // Needs its full size beforehand, because the sort writes n entries through the pointer.
        std::vector<std::size_t> order(n);
        SortIndexesWithDebugChecks(n, &RandomCandidates::LessOf, &r, order.data());
        // Neighbours may tie, so the check is that none sorts before its predecessor, not that
        // each is greater.
        for (std::size_t i = 1; i < n; ++i) ASSERT_FALSE(r.Less(order[i], order[i - 1])) << seed;
    }
}

}  // namespace
}  // namespace mv::testing
