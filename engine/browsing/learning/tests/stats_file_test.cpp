/*
 * Tests the weights file store through the registry: what is written, what is accepted when
 * reading, who may open the file, and what survives a failed write. The usual path is Attach,
 * change records, Detach, then look at the file, because records reach the disk only when the last
 * holder detaches. A test that leaves a holder behind would keep the file open in the process-wide
 * registry, so attaches and detaches are paired.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

using namespace std::string_literals;

#include "engine/base/file_exceptions.h"
#include "engine/browsing/learning/stats_file.h"
#include "engine/browsing/learning/stats_file_registry.h"
#include "engine/browsing/learning/tests/learning_test_support.h"
#include "testsupport/temp_dir.h"

namespace mv {
namespace {

using testing::FileRecord;
using testing::Key;
using testing::WeightsDocument;
using testing::WeightsFileBytes;
using testing::WeightsFileText;

class StatsFileTest : public ::testing::Test {
protected:
    StatsFile* Attach(const std::filesystem::path& path) { return StatsFileRegistry::Instance().Attach(path.string()); }
    void Detach(StatsFile* file) { StatsFileRegistry::Instance().Detach(file); }

    // Counts the records by opening the file, so as the only holder it also writes the file back
    // on the way out. A file with unreadable content is thereby replaced.
    std::size_t RecordsIn(const std::filesystem::path& path) {
        StatsFile* file = Attach(path);
        const std::size_t count = file->RecordCount();
        Detach(file);
        return count;
    }

    testing::TempDir dir_;
    const std::filesystem::path path_ = dir_ / "Dict- Weights.xml";
};

TEST_F(StatsFileTest, AMissingFileAttachedAndReleasedHoldsTheEmptyDocument) {
    Detach(Attach(path_));
    EXPECT_EQ(WeightsFileBytes(WeightsDocument({})), testing::ReadFile(path_));
    // Spells out the first bytes independently of the helper: the mark, then "<?" with the low
    // byte first. The s suffix keeps the embedded zero bytes, which a plain C string would cut at.
    EXPECT_EQ("\xFF\xFE<\0?\0"s, testing::ReadFile(path_).substr(0, 6));
}

TEST_F(StatsFileTest, RecordsComeBackSortedByTheirJoinedKey) {
    StatsFile* file = Attach(path_);
    file->SetWeight(Key("walk", "g", "2"), 0.25f);
    file->SetWeight(Key("a<b", "&", "1"), -1.0f);
    // Sorts before translation "2" although 10 is the larger number, since keys are compared as
    // text.
    file->SetWeight(Key("walk", "g", "10"), 0.5f);
    file->SetWeight(Key("walk", "g", "2"), 0.75f);  // replaces
    file->SetWeight(Key("gone", "g", "1"), 0.5f);
    file->ResetWeight(Key("gone", "g", "1"));
    Detach(file);
    EXPECT_EQ(WeightsDocument({{"a&lt;b", "&amp;", "1", "-1.000000"},
                               {"walk", "g", "10", "0.500000"},
                               {"walk", "g", "2", "0.750000"}}),
              WeightsFileText(path_));

    file = Attach(path_);
    float weight = 0.0f;
    EXPECT_TRUE(file->GetWeight(Key("a<b", "&", "1"), weight));
    EXPECT_EQ(-1.0f, weight);
    EXPECT_TRUE(file->GetWeight(Key("walk", "g", "2"), weight));
    EXPECT_EQ(0.75f, weight);
    // A value no record has, to show that a failed lookup leaves the output argument untouched.
    weight = 9.0f;
    EXPECT_FALSE(file->GetWeight(Key("gone", "g", "1"), weight));
    EXPECT_EQ(9.0f, weight);
    // Keys whose joined texts are equal are one key.
    file->SetWeight(Key("x/", "y", "z"), 0.1f);
    // Both keys join to "x//y/z": "x/" + "/" + "y" and "x" + "/" + "/y" give the same text before
    // the last part.
    EXPECT_TRUE(file->GetWeight(Key("x", "/y", "z"), weight));
    EXPECT_EQ(0.1f, weight);
    file->ResetAllWeights();
    Detach(file);
    EXPECT_EQ(WeightsDocument({}), WeightsFileText(path_));
}

TEST_F(StatsFileTest, FilesThatCannotBeReadLoadEmptyWithoutError) {
    // Holds two loadable records: the weight "x" is not a number, but that entry still counts.
    const std::string good = WeightsFileBytes(WeightsDocument({{"b", "f", "1", "0.250000"}, {"a", "f", "1", "x"}}));
    struct Case {
        const char* what;
        std::string bytes;
        std::size_t records;
    };
    // The odd-length case keeps both records because the stray last byte is dropped. The cut-short
    // case loses 20 bytes, which is 10 code units, so the text ends inside the root's closing tag;
    // both entries are complete, yet none is kept.
    const Case cases[] = {
        {"empty", "", 0},
        {"one byte", "\xFF", 0},
        {"only the mark", "\xFF\xFE", 0},
        {"odd length", good + "<", 2},
        {"no mark", good.substr(2), 0},
        {"not XML", WeightsFileBytes("not xml at all"), 0},
        {"cut short", good.substr(0, good.size() - 20), 0},
        {"another root", WeightsFileBytes("<Other><Entry><SourceText>a</SourceText></Entry></Other>"), 0},
        {"a DOCTYPE", WeightsFileBytes("<!DOCTYPE DictionaryUserWeightsData><DictionaryUserWeightsData/>"), 0},
        {"entries with a missing or empty key text",
         WeightsFileBytes("<DictionaryUserWeightsData><Entry><SourceText>a</SourceText><SourceFeatures>f"
                          "</SourceFeatures></Entry><Entry><SourceText>a</SourceText><SourceFeatures>f"
                          "</SourceFeatures><TranslationKey></TranslationKey></Entry><x/>"
                          "</DictionaryUserWeightsData>"),
         0},
    };
    for (const Case& c : cases) {
        testing::WriteFile(path_, c.bytes);
        EXPECT_EQ(c.records, RecordsIn(path_)) << c.what;
    }
}

TEST_F(StatsFileTest, EntriesAreReadAsTheirLastKeyTextsAndANumberOrZero) {
    // The first entry repeats SourceText, and the later "new" must win; its weight "abc" has no
    // leading number and becomes 0. The second has unknown elements around its fields, which are
    // passed over, and its weight " 0.5xyz" yields 0.5: leading space and trailing letters do no
    // harm.
    testing::WriteFile(path_, WeightsFileBytes(
                                  "<DictionaryUserWeightsData><Entry><SourceText>old</SourceText><SourceText>new"
                                  "</SourceText><SourceFeatures>f</SourceFeatures><TranslationKey>1</TranslationKey>"
                                  "<LearningWeight>abc</LearningWeight></Entry><Entry><ns:Entry/><SourceText>b"
                                  "</SourceText><SourceFeatures>f</SourceFeatures><TranslationKey>1</TranslationKey>"
                                  "<LearningWeight> 0.5xyz</LearningWeight><Other>1</Other></Entry>"
                                  "</DictionaryUserWeightsData>"));
    StatsFile* file = Attach(path_);
    float weight = 9.0f;
    // Key fills in features "f" and translation "1", matching the entries above.
    EXPECT_FALSE(file->GetWeight(Key("old"), weight));
    EXPECT_TRUE(file->GetWeight(Key("new"), weight));
    EXPECT_EQ(0.0f, weight);
    EXPECT_TRUE(file->GetWeight(Key("b"), weight));
    EXPECT_EQ(0.5f, weight);
    Detach(file);
}

TEST_F(StatsFileTest, AnotherProcessIsRefusedWhileTheFileIsOpen) {
    StatsFile* file = Attach(path_);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // What another process's attach does: open the file itself.
        int code = 1;
        try {
            // Constructed directly because the forked child inherits a copy of the registry that
            // already lists this path; Attach would just return that copy's file without opening
            // anything.
            StatsFile second(path_.string());
        } catch (const FileAccessDenied&) {
            code = 0;
        } catch (...) {
            code = 2;
        }
        // Leaves without running destructors or exit handlers, so the child neither removes the
        // parent's temporary folder nor carries on with the test run. Code 0 means refused as
        // expected, 1 opened after all, 2 failed in another way.
        _exit(code);
    }
    int status = 0;
    // Waits while the parent still holds the file, so the child's attempt is sure to fall within
    // that time.
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    Detach(file);
}

TEST_F(StatsFileTest, PathsMatchWhereTheFileLiesNotByLetterCase) {
    StatsFile* file = Attach(path_);
    // Attaching has already created the file, so the link has a target to resolve to. The folder
    // "sub" must exist too, or the path through ".." could not be resolved.
    std::filesystem::create_symlink(path_, dir_ / "link.xml");
    std::filesystem::create_directory(dir_ / "sub");
    StatsFile* throughLink = Attach(dir_ / "link.xml");
    StatsFile* throughDots = Attach(dir_ / "sub" / ".." / "Dict- Weights.xml");
    // Expects a file system that tells letter case apart; there this is a second file with its own
    // records.
    StatsFile* otherCase = Attach(dir_ / "dict- weights.xml");
    EXPECT_EQ(file, throughLink);
    EXPECT_EQ(file, throughDots);
    EXPECT_NE(file, otherCase);
    throughLink->SetWeight(Key("shared"), 0.5f);
    Detach(throughLink);
    Detach(throughDots);
    // Two of the three holders of the shared file are gone by now, so it stays open with its
    // records in memory until the last Detach below.
    Detach(otherCase);
    float weight = 0.0f;
    EXPECT_TRUE(file->GetWeight(Key("shared"), weight));
    Detach(file);
    // The write-back replaced the file, not the link.
    EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "link.xml"));
    // Reading through the link finds the record, so the write-back went to the link's target.
    EXPECT_EQ(1u, RecordsIn(dir_ / "link.xml"));
}

TEST_F(StatsFileTest, AWriteBackThatFailsKeepsTheOldFileWhole) {
    StatsFile* file = Attach(path_);
    // Gives the old file a known content, whose size later serves as the limit.
    for (int i = 0; i < 50; ++i) file->SetWeight(Key("word" + std::to_string(i)), 0.5f);
    Detach(file);
    const std::string before = testing::ReadFile(path_);

    file = Attach(path_);
    for (int i = 0; i < 500; ++i) file->SetWeight(Key("more" + std::to_string(i)), 0.25f);
    // Passing the file size limit raises this signal, which by default ends the process. Ignored,
    // it lets the write fail with an error that the store can handle.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &saved));
    rlimit limited = saved;
    // Only the soft limit is lowered, so it can be raised again without privileges. The new
    // document would hold 550 records against the old 50 and cannot fit.
    limited.rlim_cur = before.size();
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &limited));
    Detach(file);  // the new file cannot grow past the old one's size
    // Lifted before the checks, because RecordsIn writes the file back as well.
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &saved));

    EXPECT_EQ(before, testing::ReadFile(path_));
    EXPECT_EQ(50u, RecordsIn(path_));
    // Only the weights file itself may remain in the folder; a second entry would be the
    // unfinished new file.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir_.path())) ++files;
    EXPECT_EQ(1u, files) << "the new file was left behind";
}

TEST_F(StatsFileTest, EightThreadsAttachDetachAndLearnOnOnePath) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 25;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Depending on timing, a round joins a file that is open, waits for a write-back to
            // end, or opens the file afresh. The records must survive each of these.
            for (int round = 0; round < kRounds; ++round) {
                try {
                    StatsFile* file = Attach(path_);
                    // Thread and round together make the key unique, so no thread overwrites
                    // another's record and the final count is exact: 8 * 25 = 200.
                    file->SetWeight(Key("t" + std::to_string(t), "f", std::to_string(round)), 0.5f);
                    float weight = 0.0f;
                    // This thread is still a holder, so the file cannot close between setting and
                    // getting.
                    if (!file->GetWeight(Key("t" + std::to_string(t), "f", std::to_string(round)), weight))
                        ++failures;
                    Detach(file);
                } catch (...) {
                    ++failures;  // a second opener must wait for the write-back, never be refused
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(0, failures.load());
    EXPECT_EQ(static_cast<std::size_t>(kThreads * kRounds), RecordsIn(path_));
}

}  // namespace
}  // namespace mv
