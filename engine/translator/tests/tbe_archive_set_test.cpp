// The archive set over real archive files: list order, formalities, fuzzy
// options, and archives that fail during a look-up.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/memory/tbe_dictionary.h"
#include "engine/memory/tests/archive_test_support.h"
#include "engine/translator/tbe_archive_set.h"

namespace mv {
namespace {

// One record to be written: the key sentence and its text in each of three formalities. An empty
// text counts as no translation in that formality, which the tests use to make an archive decline
// a request.
struct Entry {
    std::string key;
    std::string dearu;
    std::string desu;
    std::string da;
};

class TBEArchiveSetTest : public ::testing::Test {
protected:
    // The archive set is a single instance shared by the tests, so archives or the fuzzy switch
    // left behind would change the next test's results. This body runs before the members are
    // destroyed, so the list is emptied while the directory still exists.
    ~TBEArchiveSetTest() override {
        set.ClearArchiveList();
        set.allowFuzzyMatchOfAnyFormality.store(false);
    }

    // Writes the entries to a new archive file, opens it under the given number and adds it to the
    // set. The order of these calls is the list order that the tests rely on.
    ArchiveRepHandle Archive(const std::string& name, const std::vector<Entry>& entries, std::uint16_t number) {
        const std::filesystem::path path = dir / name;
        testing::EmptyArchive(path);
        {
            // Lives only in this block, so that the writing handle is gone before OpenArchive
            // opens the same path for look-ups.
            TBE_File file;
            file.Open(path.string(), true);
            for (const Entry& entry : entries) {
                TBERecord record;
                record.key = entry.key;
                record.dearu = entry.dearu;
                record.desu = entry.desu;
                record.da = entry.da;
                EXPECT_TRUE(file.AddRecord(record));
            }
        }
        ArchiveRepHandle handle = TBE_Archive::OpenArchive(path.string(), number);
        set.Register(handle);
        return handle;
    }

    testing::TempDir dir;
    TBE_ArchiveSet& set = TBE_ArchiveSet::Instance();
};

TEST_F(TBEArchiveSetTest, TheFirstArchiveWithTheFormalityAnswers) {
    Archive("first.tma", {{"The door is open.", "", "first desu", ""}, {"I have 3 cats.", "3 first", "", ""}}, 1000);
    Archive("second.tma", {{"The door is open.", "second dearu", "second desu", ""}}, 1001);

    struct Case {
        std::string sentence;
        int formality;
        bool fuzzy;
        bool found;
        std::string text;
        std::int32_t archive;
    };
    const Case cases[] = {
        {"The door is open.", kFormalityDesu, true, true, "first desu", 1000},
        {"The door is open.", kFormalityDearu, true, true, "second dearu", 1001},
        {"The door is open.", kFormalityDa, true, false, "", 0},
        {"I have 4 cats.", kFormalityDearu, true, true, testing::Sjis("４") + " first", 1000},
        {"I have 4 cats.", kFormalityDearu, false, false, "", 0},
    };
    for (const Case& c : cases) {
        // Drops the candidates of the previous case, since BestScore is read after each successful
        // look-up.
        set.ClearCandidates();
        TBERecord record;
        EXPECT_EQ(c.found, set.FindSentence(c.sentence, record, c.formality, c.fuzzy)) << c.sentence;
        if (!c.found) continue;
        EXPECT_EQ(c.text, *record.TextFor(c.formality));
        ASSERT_TRUE(record.archive);
        EXPECT_EQ(c.archive, record.archive->Number());
        EXPECT_EQ(100, set.BestScore());
    }
}

TEST_F(TBEArchiveSetTest, SimilarSentencesKeepTheFormalityOrAnyWhenAllowed) {
    Archive("one.tma", {{"Please close the window before you leave.", "", "", "da text"}}, 1000);
    std::vector<TBERecord> records;
    // The sentence is identical to the key, yet it is refused: the entry has only a da text and
    // dearu was asked for. With the switch on, the same request returns that da text.
    EXPECT_FALSE(set.FindSimilarSentences("Please close the window before you leave.", records, kFormalityDearu, 60));
    EXPECT_TRUE(records.empty());
    set.allowFuzzyMatchOfAnyFormality.store(true);
    ASSERT_TRUE(set.FindSimilarSentences("Please close the window before you leave.", records, kFormalityDearu, 60));
    EXPECT_EQ("da text", records.front().da);

    set.allowFuzzyMatchOfAnyFormality.store(false);
    records.clear();
    set.ClearCandidates();
    // Only one word differs, "door" for "window". The resulting score of 73 is above the minimum
    // of 60, so the record is returned as a similar match.
    ASSERT_TRUE(set.FindSimilarSentences("Please close the door before you leave.", records, kFormalityDa, 60));
    EXPECT_EQ(kArchiveMatchSimilar, set.lastMatchKind.load());
    EXPECT_EQ(73, set.BestScore());  // 6 of 7 words: 36 / 49
}

TEST_F(TBEArchiveSetTest, AFailingArchiveIsReportedOnceAndLeavesTheList) {
    // Both archives hold the sentence and the broken one comes first, so the look-up must meet the
    // damage before it can reach the good text.
    const ArchiveRepHandle broken = Archive("broken.tma", {{"The sky is blue.", "broken", "", ""}}, 1000);
    Archive("good.tma", {{"The sky is blue.", "good", "", ""}}, 1001);
    std::vector<std::string> reports;
    set.SetFailureReporter([&](const TBEDictionary& archive, std::exception_ptr failure) {
        try {
            // Rethrowing is how the type behind an exception_ptr is found. A failure of another
            // type is recorded as "other" and makes the comparison at the end fail.
            std::rethrow_exception(failure);
        } catch (const TBE_File::TBEBadFileErrorException&) {
            reports.push_back(std::filesystem::path(archive.Path()).filename().string());
        } catch (...) {
            reports.push_back("other");
        }
    });
    // The record's key offset goes wrong behind the open file's back.
    auto* archive = dynamic_cast<TBEDictionary*>(broken.Get());
    const std::uint32_t slot = archive->File()->NodeAreaEnd();
    testing::PatchU16(dir / "broken.tma", slot + 16, 3);

    // The first look-up meets the failure, drops the archive and still answers from the next one.
    // The two further rounds show that no second report follows.
    for (int i = 0; i < 3; ++i) {
        TBERecord record;
        ASSERT_TRUE(set.FindSentence("The sky is blue.", record, kFormalityDearu, true));
        EXPECT_EQ("good", record.dearu);
    }
    EXPECT_EQ(std::vector<std::string>{"broken.tma"}, reports);
    ASSERT_EQ(1u, set.ArchiveCount());
    EXPECT_EQ(1001, set.Archives()[0]->ArchiveNumber());
    set.ClearArchiveList();
    TBERecord record;
    EXPECT_FALSE(set.FindSentence("The sky is blue.", record, kFormalityDearu, true));
}

TEST_F(TBEArchiveSetTest, ListOrderChanges) {
    const ArchiveRepHandle a = Archive("a.tma", {{"Yes.", "a", "", ""}}, 1000);
    const ArchiveRepHandle b = Archive("b.tma", {{"Yes.", "b", "", ""}}, 1001);
    set.MoveTo(b, 0);
    TBERecord record;
    ASSERT_TRUE(set.FindSentence("Yes.", record, kFormalityDearu, false));
    EXPECT_EQ("b", record.dearu);
    // Position 7 lies past the end of a list of two; the archive simply becomes the last one, so
    // "a" answers again.
    set.MoveTo(b, 7);
    ASSERT_TRUE(set.FindSentence("Yes.", record, kFormalityDearu, false));
    EXPECT_EQ("a", record.dearu);
    set.Unregister(a);
    ASSERT_TRUE(set.FindSentence("Yes.", record, kFormalityDearu, false));
    EXPECT_EQ("b", record.dearu);
}

}  // namespace
}  // namespace mv
