// The look-ups of one archive: exact, number-aware, trimmed and similar
// sentences, the similarity score, and the archive objects.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "engine/memory/sentence_keys.h"
#include "engine/memory/tbe_dictionary.h"
#include "engine/memory/tests/archive_test_support.h"

namespace mv {
namespace {

// Covers finding records in one archive, from the scoring of two sentences up to the counted
// archive objects. The fixture makes an empty file; a test calls Open, stores records with Add,
// which goes straight to the dictionary's file, and then asks the dictionary. Look-ups return
// whether something was found, fill the record and leave the kind of match and the scores in an
// ArchiveCandidates object that is passed from call to call. Open has to come before Add, since
// Add works on the file that is open.
std::string Words(int count, const char* prefix = "W") {
    std::string text;
    for (int i = 0; i < count; ++i) text += (i ? " " : "") + std::string(prefix) + std::to_string(i);
    return text;
}

class ArchiveLookupTest : public ::testing::Test {
protected:
    void SetUp() override { testing::EmptyArchive(path); }
    TBEDictionary& Open() {
        archive.Open(path.string(), true, 0);
        return archive;
    }
    void Add(const std::string& key, const std::string& dearu, const std::string& desu = "") {
        TBERecord record;
        record.key = key;
        record.dearu = dearu;
        record.desu = desu;
        // ASSERT_TRUE leaves only this helper, not the test that called it; the key in the message
        // tells which record failed.
        ASSERT_TRUE(archive.File()->AddRecord(record)) << key;
    }

    testing::TempDir dir;
    std::filesystem::path path = dir / "memory.tma";
    TBEDictionary archive{nullptr, nullptr, 1001};
    ArchiveCandidates candidates;
};

TEST(ArchiveSimilarityTest, ScoresByLongestCommonRunOfWords) {
    struct Case {
        std::string text;
        std::string key;
        std::int32_t expected;  // -1: refused by the length filter or no words
    };
    // The score is the square of the common words over the product of both word counts, in per
    // cent and cut to a whole number. With 299 of 300 words in common, 299 × 299 / (300 × 300) is
    // 99.3 per cent, so 99. Letter case and punctuation don't count, as the Hello case shows.
    const Case cases[] = {
        // 4 words against 5 sharing 4 in order: 16 / 20.
        {"the cat sat down", "the black cat sat down", 80},
        // 4 against 7: 4 × 100 / 7 = 57 is below 60.
        {"the cat sat down", "the big black cat sat down quietly", -1},
        {"Hello, world.", "hello world", 100},
        {"", "hello", -1},
        // Over 255 common words: the count never wraps.
        {Words(300), Words(299) + " other", 99},
        {Words(600), Words(600), 100},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, TBEDictionary::SimilarityScore(c.text, c.key, 60)) << c.text.substr(0, 40);
    }
    ArchiveCandidates candidates;
    // The limit is inclusive: a score of 80 passes at 80 and fails at 81. The refused pair adds no
    // score, so the list below holds one 80.
    EXPECT_TRUE(TBEDictionary::IsSimilar("the cat sat down", "the black cat sat down", 80, candidates));
    EXPECT_FALSE(TBEDictionary::IsSimilar("the cat sat down", "the black cat sat down", 81, candidates));
    EXPECT_EQ(std::vector<std::int32_t>{80}, candidates.Scores());
}

TEST(ArchiveCandidatesTest, ANewBestGoesFirst) {
    ArchiveCandidates candidates;
    // Traced: 70 starts the list; 60 is no better and goes to the end; 90 beats 70 and goes to the
    // front; the second 90 only equals the best and goes to the end. That last step is why NewBest
    // is false.
    for (std::int32_t score : {70, 60, 90, 90}) candidates.AddCandidate(score);
    EXPECT_EQ((std::vector<std::int32_t>{90, 70, 60, 90}), candidates.Scores());
    EXPECT_EQ(90, candidates.BestScore());
    EXPECT_FALSE(candidates.NewBest());
    candidates.ClearCandidates();
    EXPECT_EQ(0, candidates.BestScore());
    EXPECT_TRUE(candidates.Scores().empty());
}

TEST_F(ArchiveLookupTest, ExactNumberAwareAndReverseLookUps) {
    Open();
    Add("I have 3 apples.", testing::Sjis("りんごを3個持っている。"));
    Add("Good morning.", testing::Sjis("おはよう。"));

    struct Case {
        std::string sentence;
        bool useFuzzy;
        bool found;
        std::uint32_t kind;
        std::string dearu;
    };
    // Spaces and letter case don't matter to an exact match. A different number is accepted only
    // with useFuzzy, and the stored 3 then comes back as the 5 of the query, in full width. Good
    // evening shows that useFuzzy allows for numbers and not for other words.
    const Case cases[] = {
        {"  good   MORNING. ", false, true, kArchiveMatchExact, "おはよう。"},
        {"I have 5 apples.", false, false, kArchiveMatchNone, ""},
        {"I have 5 apples.", true, true, kArchiveMatchAlternateKey, "りんごを５個持っている。"},
        {"Good evening.", true, false, kArchiveMatchNone, ""},
    };
    for (const Case& c : cases) {
        // A copy, because the look-up takes the sentence by reference to a non-const string.
        std::string text = c.sentence;
        TBERecord record;
        EXPECT_EQ(c.found, archive.LookUpSentence(text, record, kFormalityDearu, c.useFuzzy, candidates)) << c.sentence;
        EXPECT_EQ(c.kind, candidates.matchKind) << c.sentence;
        if (c.found) {
            EXPECT_EQ(testing::Sjis(c.dearu), record.dearu);
            EXPECT_EQ(&archive, record.archive);
        }
    }
}

TEST_F(ArchiveLookupTest, TrimmedLookUpIgnoresEnclosingPunctuation) {
    Open();
    // Enclosing punctuation of the sentence is dropped; a stored sentence in
    // quotes is found without them.
    Add("Hello world.", "A");
    Add("\"Good night.\"", "B");
    // The two pairs cover both directions: brackets in the query but not in the key, and quotes in
    // the key but not in the query. The ordinary look-up has to miss first, else the trimmed one
    // would prove nothing.
    for (const auto& [sentence, dearu] : {std::pair{"(Hello world.)", "A"}, std::pair{"Good night.", "B"}}) {
        TBERecord record;
        std::string exact = sentence;
        EXPECT_FALSE(archive.LookUpSentence(exact, record, kFormalityDearu, true, candidates));
        EXPECT_TRUE(archive.TrimmedLookUp(sentence, record, kFormalityDearu, candidates)) << sentence;
        EXPECT_EQ(dearu, record.dearu);
        // A trimmed match is reported as similar, not as exact, though the words are the same.
        EXPECT_EQ(kArchiveMatchSimilar, candidates.matchKind);
    }
}

TEST_F(ArchiveLookupTest, SimilarSentencesComeBestFirst) {
    Open();
    // Neighbours in key order around where the query leads.
    const std::string keys[] = {
        "We open the shop at nine.",
        "We open the shop at nine on weekdays and at ten on Sundays.",
        "We open the shop at ten on Sundays.",
        "We open the shop at ten on Saturdays.",
        "We open the small shop at ten on Sundays only.",
        "Unrelated words entirely here.",
    };
    for (int i = 0; i < 6; ++i) Add(keys[i], "T" + std::to_string(i));
    // Eight words. The keys ending in Sundays and Saturdays share seven of their eight: 49 / 64
    // gives 76. The small shop key shares seven of ten: 49 / 80 gives 61. The first key shares
    // five of six: 25 / 48 gives 52, below the limit of 60. So three records are the least to
    // expect.
    const std::string query = "We open the shop at ten on Mondays.";
    std::vector<TBERecord> records;
    SeenRecords seen;
    ASSERT_TRUE(archive.FindSimilarSentences(query, records, seen, 60, kFormalityDearu, candidates));
    EXPECT_EQ(kArchiveMatchSimilar, candidates.matchKind);
    ASSERT_GE(records.size(), 3u);
    std::vector<std::int32_t> scores;
    for (const TBERecord& record : records) {
        EXPECT_EQ(&archive, record.archive);
        // Scored again from the returned key, so the check doesn't rest on the numbers the search
        // itself kept.
        scores.push_back(TBEDictionary::SimilarityScore(query, record.key, 60));
        EXPECT_GE(scores.back(), 60) << record.key;
    }
    // Only the first place is checked: a candidate that isn't a new best goes to the end, so the
    // rest need not be sorted.
    EXPECT_EQ(*std::max_element(scores.begin(), scores.end()), scores.front());
    EXPECT_EQ(candidates.BestScore(), scores.front());
    // Each record is in the list once.
    std::vector<std::uint32_t> nodes;
    for (const TBERecord& record : records) nodes.push_back(record.forwardNode);
    // Sorting brings equal nodes together, which adjacent_find needs to detect a duplicate.
    std::sort(nodes.begin(), nodes.end());
    EXPECT_EQ(nodes.end(), std::adjacent_find(nodes.begin(), nodes.end()));

    // Both lists belong to the caller and are filled by the search, so they are emptied before a
    // query that must start from nothing.
    records.clear();
    seen.clear();
    EXPECT_FALSE(archive.FindSimilarSentences("Nothing like it at all, truly.", records, seen, 60, kFormalityDearu,
                                              candidates));
    EXPECT_EQ(kArchiveMatchNone, candidates.matchKind);
}

TEST_F(ArchiveLookupTest, AReadSessionSeesTheChangesMadeDuringIt) {
    Open();
    Add("First.", "1");
    TBE_File& file = *archive.File();
    // The session counts as one user for as long as it lives. The records added below still go in,
    // since an object's own reader slot doesn't block its writes.
    const TBE_File::ReadSession session(file);
    EXPECT_EQ(1, file.UserCount());
    TBERecord record;
    std::string text = "Second.";
    // The miss comes before the record is added, so a result remembered from this call would show
    // up as a failure below.
    EXPECT_FALSE(file.ExactLookup(text, record, TBE_File::kForward));
    Add("Second.", "2");
    Add(std::string(5000, 'x'), "long");  // the file grows
    // One record added during the session, one from before it, and the long one, asked for in
    // capitals.
    for (const std::string& key : {std::string("Second."), std::string("First."), std::string(5000, 'X')}) {
        text = key;
        EXPECT_TRUE(file.ExactLookup(text, record, TBE_File::kForward)) << key.substr(0, 10);
    }
    std::string probe = "Second.";
    EXPECT_TRUE(archive.LookUpSentence(probe, record, kFormalityDearu, false, candidates));
    EXPECT_EQ("2", record.dearu);
}

TEST_F(ArchiveLookupTest, ArchiveObjectsOpenCountedAndCloseWithTheirLastHandle) {
    EXPECT_THROW(TBE_Archive::OpenArchive((dir / "missing.tma").string(), 1000), FileException);
    EXPECT_FALSE(std::filesystem::exists(dir / "missing.tma"));
    {
        TBE_File make;
        make.Open(path.string(), true);
        TBERecord record;
        record.key = "One.";
        record.da = "x";
        make.AddRecord(record);
    }
    // Set after the maker has closed the file, so the flag stays and the archive looks like one
    // whose change was interrupted.
    testing::PatchU16(path, TBE_File::kUpdateFlagField, 1);
    // Taken after the patch; the comparison at the end is with the flagged file.
    const std::string before = testing::ReadFile(path);
    {
        ArchiveRepHandle handle = TBE_Archive::OpenArchive(path.string(), 1003);
        EXPECT_EQ(1003, handle->ArchiveNumber());
        // The handle gives the general archive type; the cast shows that the object behind it is a
        // TBEDictionary and gives access to its file.
        auto* opened = dynamic_cast<TBEDictionary*>(handle.Get());
        ASSERT_TRUE(opened);
        EXPECT_TRUE(opened->File()->NeedsRebuild());
        EXPECT_EQ(path.string(), opened->Path());
    }
    // Compared after the block, when the handle is gone, so it covers the closing as well as the
    // opening.
    EXPECT_EQ(before, testing::ReadFile(path)) << "an archive needing a rebuild opens unchanged";
}

}  // namespace
}  // namespace mv
