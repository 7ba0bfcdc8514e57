// VIW.db: the look-up over the built sample in both modes, the checks a file
// must pass to open, and records that are skipped.
#include "examples/keywords/key_word_database.h"

#include <unistd.h>

#include <filesystem>
#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testsupport/cp932_text.h"
#include "testsupport/temp_dir.h"

namespace mv::keywords {
namespace {

using mv::testing::Sjis;
using mv::testing::TempDir;
using mv::testing::WriteFile;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::string Sample() { return std::string(MV_BINARY_DIR) + "/bin/VIW.db"; }

// "key/word" for each hit until none is left, "bad" for a skipped record;
// nothing when FindFirst finds nothing.
std::vector<std::string> Lookup(KeyWordDatabase& db, const std::string& query) {
    std::vector<std::string> hits;
    if (!db.FindFirst(query)) return hits;
    // The bound turns a walk that never ends into a failed comparison instead of a hang. The
    // longest walk here, "a" in the file of 3000 records, passes 515 entries at most.
    for (int i = 0; i < 1000; ++i) {
        KeyWordHit hit;
        const auto next = db.FindNext(hit);
        if (next == KeyWordDatabase::Next::kNone) break;
        hits.push_back(next == KeyWordDatabase::Next::kHit ? hit.indexWord + "/" + hit.record.engWord : "bad");
    }
    return hits;
}

class SampleDatabase : public ::testing::TestWithParam<bool> {
protected:
    // True runs the tests from memory; false sets a limit of 0, which the sample exceeds, so it is
    // read from the file.
    SampleDatabase() : db_(GetParam() ? std::numeric_limits<std::uint64_t>::max() : 0) {}
    void SetUp() override {
        ASSERT_TRUE(db_.Open(Sample()));
        // Without this check a fallback to file mode would let the memory run pass while testing
        // the wrong path.
        ASSERT_EQ(db_.InMemory(), GetParam());
    }
    KeyWordDatabase db_;
};

TEST_P(SampleDatabase, LookUps) {
    // Hits are expected in index order, which is not alphabetical: "agenda" comes after
    // "approach". The part after the slash is the record's own word and can differ from the key,
    // as "deadline" does under "due date". A query of blanks alone normalises to nothing and is
    // refused like the empty one.
    const struct {
        std::string query;
        std::vector<std::string> hits;
    } rows[] = {
        {"apple", {"apple/apple"}},
        {"  APPle \t", {"apple/apple"}},
        // Three keys begin with it; the last shares its record with the second.
        {"appl", {"apple/apple", "apply/apply"}},
        {"a", {"apple/apple", "apply/apply", "approach/approach", "agenda/agenda"}},
        {"application", {"application/apply"}},
        {"due", {"due date/deadline"}},
        {"2", {"24-hour/24-hour"}},
        {"3", {"3d/3D"}},
        {"applex", {}},
        {"x", {}},
        {"", {}},
        {" \t\r\n", {}},
    };
    for (const auto& row : rows) EXPECT_EQ(Lookup(db_, row.query), row.hits) << "[" << row.query << "]";
}

TEST_P(SampleDatabase, RecordsAsStored) {
    ASSERT_TRUE(db_.FindFirst("zone"));
    KeyWordHit hit;
    ASSERT_EQ(db_.FindNext(hit), KeyWordDatabase::Next::kHit);
    EXPECT_EQ(hit.record.number, 9);
    // Negative values show that these fields are read as signed; -128 is the lowest a signed byte
    // can hold.
    EXPECT_EQ(hit.record.pos, -2);
    EXPECT_EQ(hit.record.rank, -128);
    // The database hands out the stored CP932 bytes, so the expected text is converted, not the
    // result.
    EXPECT_EQ(hit.record.jpnWord, Sjis("地帯"));
    EXPECT_EQ(hit.record.engSentence, "This is a no-parking zone.");
    EXPECT_EQ(hit.record.jpnSentence, Sjis("ここは駐車禁止区域です。"));
}

TEST_P(SampleDatabase, FindNextOutsideALookUpLeavesTheHitAlone) {
    KeyWordHit hit;
    hit.indexWord = "untouched";
    // No FindFirst has run on this object yet.
    EXPECT_EQ(db_.FindNext(hit), KeyWordDatabase::Next::kNone);
    ASSERT_TRUE(db_.FindFirst("apple"));
    ASSERT_EQ(db_.FindNext(hit), KeyWordDatabase::Next::kHit);
    hit.indexWord = "untouched";
    // Only one key begins with "apple", so the walk has reached the end of its bucket.
    EXPECT_EQ(db_.FindNext(hit), KeyWordDatabase::Next::kNone);
    EXPECT_EQ(hit.indexWord, "untouched");
    // A failed look-up ends the one before it.
    EXPECT_FALSE(db_.FindFirst("x"));
    EXPECT_EQ(db_.FindNext(hit), KeyWordDatabase::Next::kNone);
    // A new look-up hands out records seen before.
    EXPECT_THAT(Lookup(db_, "appl"), ElementsAre("apple/apple", "apply/apply"));
    // The same list twice shows that FindFirst forgets the offsets returned before.
    EXPECT_THAT(Lookup(db_, "appl"), ElementsAre("apple/apple", "apply/apply"));
}

INSTANTIATE_TEST_SUITE_P(MemoryAndFile, SampleDatabase, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Memory" : "File"; });

TEST(KeyWordDatabase, FileModeGivesTheHitsOfMemoryMode) {
    TempDir dir;
    std::vector<KeyWordEntry> entries;
    std::vector<KeyWordRecord> records;
    for (int i = 0; i < 3000; ++i) {
        KeyWordRecord r;
        r.number = i;
        r.engWord = "w" + std::to_string(i);
        records.push_back(r);
        // For i = 10 the key is "d10" and, as 10 divides by 5, "d10x" is added for record 5. For i
        // = 0 both "a0" and "a0x" name record 0, so the walk over "a" also meets a repeated
        // record. Keys recur every 679 steps, 7 times 97, which gives duplicates with different
        // records.
        const std::string key = std::string(1, static_cast<char>('a' + i % 7)) + std::to_string(i % 97);
        entries.push_back({key, static_cast<std::size_t>(i)});
        if (i % 5 == 0) entries.push_back({key + "x", static_cast<std::size_t>(i / 2)});
    }
    WriteFile(dir / "big.db", WriteKeyWordDatabase(entries, records));
    KeyWordDatabase memory, file(0);
    ASSERT_TRUE(memory.Open((dir / "big.db").string()));
    ASSERT_TRUE(file.Open((dir / "big.db").string()));
    EXPECT_TRUE(memory.InMemory());
    EXPECT_FALSE(file.InMemory());
    // "d5x" is met by a single i, 2915, and leads to record 1457. No key begins with "z", since
    // the first letters run from a to g.
    for (const std::string query : {"a", "b1", "c23", "d5x", "g", "z"}) {
        const auto hits = Lookup(memory, query);
        EXPECT_EQ(Lookup(file, query), hits) << query;
        // Two empty lists would compare equal, so the other queries must find something.
        if (query != "z") {
            EXPECT_FALSE(hits.empty()) << query;
        }
    }
}

TEST(KeyWordDatabase, AMissingFileOrAFolderDoesNotOpen) {
    TempDir dir;
    KeyWordDatabase db;
    EXPECT_FALSE(db.Open((dir / "none.db").string()));
    EXPECT_FALSE(db.FindFirst("apple"));
    // A folder can be opened for reading, so it is the regular-file check that refuses it; the
    // descriptor is closed again before Open returns.
    EXPECT_FALSE(db.Open(dir.path().string()));
    EXPECT_FALSE(db.IsOpen());
}

// The sample with one change, and what it gives.
TEST(KeyWordDatabase, DamagedFiles) {
    std::vector<KeyWordRecord> records(2);
    records[0].engWord = "apple";
    records[0].jpnWord = "x";
    records[0].jpnSentence = "y";
    records[0].rank = 5;
    records[1].engWord = "apply";
    const std::vector<KeyWordEntry> entries = {{"apple", 0}, {"apply", 1}};
    const std::string good = WriteKeyWordDatabase(entries, records);
    // The record area starts behind the two entries, so this is where the first record's length
    // lies.
    const std::size_t area = kHeaderBytes + 2 * kEntryBytes;
    // Writes the lowest byte first, the order in which the reader puts integers together.
    auto setInt = [](std::string& bytes, std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
    };
    // Damage to the counts, L, a key or an offset stops Open. Damage inside a record does not,
    // because records are read only by FindNext: the file opens, the record gives "bad" and the
    // hit after it still comes.
    const struct {
        const char* name;
        std::function<void(std::string&)> damage;
        bool opens;
        std::vector<std::string> hits;  // of "appl"
    } rows[] = {
        {"as written", [](std::string&) {}, true, {"apple/apple", "apply/apply"}},
        {"counts not matching L", [&](std::string& b) { setInt(b, 4, 1); }, false, {}},
        {"L past the end", [&](std::string& b) {
             setInt(b, 0, 100);
             // L is 36 times the new count, 3600 for 100 entries, which is more than this small
             // file holds.
             setInt(b, 108, 3600);
         }, false, {}},
        {"a file shorter than its header", [](std::string& b) { b.resize(100); }, false, {}},
        {"an offset past the record area", [&](std::string& b) { setInt(b, kHeaderBytes + 32, 5000); }, false, {}},
        {"a key without NUL", [](std::string& b) { std::fill_n(b.begin() + kHeaderBytes, kKeyBytes, 'a'); }, false,
         {}},
        {"a record length past the end", [&](std::string& b) { setInt(b, area, 100000); }, true,
         {"bad", "apply/apply"}},
        {"a text without NUL", [&](std::string& b) {
             // number 4, "apple" 6, part of speech 4, "x" 2, "" 1, "y" 2, rank 1
             const std::uint32_t length = 20;
             // The body's bytes run from 0 to 19, with the rank at 19 and this NUL at 18. Removing
             // it leaves 19 bytes and moves the second record from offset 24 to 23, so the length
             // and the second entry's offset are rewritten too; only the first record is then
             // damaged.
             b.erase(area + 4 + length - 2, 1);  // the NUL after "y" goes
             setInt(b, area, length - 1);
             setInt(b, kHeaderBytes + kEntryBytes + 32, 4 + length - 1);
         }, true, {"bad", "apply/apply"}},
    };
    TempDir dir;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::string bytes = good;
        row.damage(bytes);
        WriteFile(dir / "db", bytes);
        for (const std::uint64_t limit : {std::numeric_limits<std::uint64_t>::max(), std::uint64_t{0}}) {
            KeyWordDatabase db(limit);
            EXPECT_EQ(db.Open((dir / "db").string()), row.opens);
            // After a failed Open the database is closed and the look-up gives an empty list,
            // which is what those rows expect.
            EXPECT_EQ(Lookup(db, "appl"), row.hits);
        }
    }
}

TEST(KeyWordDatabase, AKeyFiledUnderAnotherBucketIsNotLookedAt) {
    std::vector<KeyWordRecord> records(1);
    records[0].engWord = "2pple";
    std::string bytes = WriteKeyWordDatabase({{"apple", 0}}, records);
    bytes[kHeaderBytes] = '2';  // now "2pple", still counted in bucket a
    TempDir dir;
    WriteFile(dir / "db", bytes);
    KeyWordDatabase db;
    ASSERT_TRUE(db.Open((dir / "db").string()));
    // The query "2" selects another bucket, which is empty, while "a" reaches the entry but its
    // key no longer begins with the query.
    EXPECT_THAT(Lookup(db, "2"), IsEmpty());
    EXPECT_THAT(Lookup(db, "a"), IsEmpty());
}

TEST(KeyWordDatabase, ASecondOpenClosesTheFirst) {
    auto openCopies = [] {
        int copies = 0;
        for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code error;
            // The links in /proc/self/fd show resolved paths, so the sample's path has to be
            // written in that form to be counted. With the error argument an unreadable link is
            // passed over instead of throwing.
            if (std::filesystem::read_symlink(fd.path(), error) == std::filesystem::path(Sample())) ++copies;
        }
        return copies;
    };
    KeyWordDatabase db(0);
    ASSERT_TRUE(db.Open(Sample()));
    ASSERT_TRUE(db.Open(Sample()));
    // A second descriptor would show here if Open did not close the earlier file first.
    EXPECT_EQ(openCopies(), 1);
    db.Close();
    EXPECT_EQ(openCopies(), 0);
}

TEST(KeyWordDatabase, TheWriterRefusesKeysTheFormatCannotHold) {
    std::vector<KeyWordRecord> records(1);
    // The 32 bytes of a key include its NUL, so 32 letters are one too many and the 31 below just
    // fit. A key with a NUL inside would be read back as "a"; its length of 3 is given because the
    // literal alone would end there.
    for (const std::string& key : {std::string(), std::string(32, 'a'), std::string("a\0b", 3)})
        EXPECT_THROW(WriteKeyWordDatabase({{key, 0}}, records), std::invalid_argument);
    // Entries name records by position from 0, so 1 is out of range with a single record.
    EXPECT_THROW(WriteKeyWordDatabase({{"a", 1}}, records), std::invalid_argument);
    EXPECT_NO_THROW(WriteKeyWordDatabase({{std::string(31, 'a'), 0}}, records));
}

}  // namespace
}  // namespace mv::keywords
