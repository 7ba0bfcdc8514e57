// The two key tries: search, insertion, replacement, removal, neighbour
// steps, node-area growth, and a random run against an in-memory model.

#include <map>
#include <random>
#include <set>

#include <gtest/gtest.h>

#include "engine/memory/sentence_keys.h"
#include "engine/memory/tbe_file.h"
#include "engine/memory/tests/archive_test_support.h"

namespace mv {
namespace {

using Trie = TBE_File::Trie;

// Fills just the key and one translation; the other fields keep their defaults.
TBERecord Record(const std::string& key, const std::string& dearu) {
    TBERecord record;
    record.key = key;
    record.dearu = dearu;
    return record;
}

// Gives each test its own archive in a temporary directory. The members depend on their order:
// path is built from dir, and file, declared last, is destroyed first, while the directory object
// still exists.
class ArchiveTriesTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::EmptyArchive(path);
        file.Open(path.string(), true);
    }
    bool Find(const std::string& key, TBERecord& record, Trie trie = TBE_File::kForward) {
        std::string text = key;
        return file.ExactLookup(text, record, trie);
    }
    // A failed lookup yields a marker text, so it shows up as an ordinary mismatch in the
    // comparisons.
    std::string Dearu(const std::string& key) {
        TBERecord record;
        return Find(key, record) ? record.dearu : std::string("<missing>");
    }

    // Every downward link raises the bit and names its parent; every node
    // stands for a record whose node field points back. Returns the nodes.
    std::set<std::uint32_t> CheckTrie(Trie trie) {
        std::set<std::uint32_t> seen;
        const std::uint32_t root = trie == TBE_File::kForward ? file.ForwardRoot() : file.ReverseRoot();
        // Root 0 means an empty trie; the empty set then agrees with a record count of 0.
        if (root == 0) return seen;
        EXPECT_EQ(0u, file.ReadNode(root).parent);
        std::vector<std::uint32_t> pending{root};
        while (!pending.empty()) {
            const std::uint32_t at = pending.back();
            pending.pop_back();
            // A second visit means that two downward links share a node. The walk still ends,
            // because it follows only links to a higher bit.
            EXPECT_TRUE(seen.insert(at).second) << "node reached twice";
            const TBE_File::Node node = file.ReadNode(at);
            TBERecord record;
            file.ReadRecord(node.record, record);
            EXPECT_EQ(at, trie == TBE_File::kForward ? record.forwardNode : record.reverseNode);
            // The search for the node's own record ends at the node.
            EXPECT_EQ(at, file.SearchKey(SearchKeyOf(record.key), trie).second);
            for (std::uint32_t child : {node.child0, node.child1}) {
                if (child == 0) continue;
                const TBE_File::Node c = file.ReadNode(child);
                // A link to an equal or lower bit leads back to the node itself or to one higher
                // up, where a search ends, so it is not followed. The self-link of a lone root has
                // equal bits and stops here too.
                if (c.bit > node.bit) {
                    EXPECT_EQ(at, c.parent);
                    pending.push_back(child);
                }
            }
        }
        return seen;
    }

    testing::TempDir dir;
    std::filesystem::path path = dir / "tries.tma";
    TBE_File file;
};

TEST_F(ArchiveTriesTest, TheFirstRecordIsALeafRootInEachTrie) {
    TBERecord record = Record("A", "x");  // 0x41: forward bit 0 is 0, reverse bit 0 is 1
    ASSERT_TRUE(file.AddRecord(record));
    const TBE_File::Node forward = file.ReadNode(file.ForwardRoot());
    // A lone root links to itself on the side its key bit selects, and the other link is 0. In
    // binary 0x41 is 01000001: the high bit 0 gives child0 in the forward trie, the low bit 1
    // gives child1 in the reverse trie.
    EXPECT_EQ(TBE_File::kLeafBit, forward.bit);
    EXPECT_EQ(file.ForwardRoot(), forward.child0);
    EXPECT_EQ(0u, forward.child1);
    const TBE_File::Node reverse = file.ReadNode(file.ReverseRoot());
    EXPECT_EQ(0u, reverse.child0);
    EXPECT_EQ(file.ReverseRoot(), reverse.child1);
    EXPECT_EQ(1u, file.RecordCount());
}

// AddRecord normalises the key in the caller's record but keeps its case, while lookups ignore
// case. The second spelling therefore hits the first record and replaces it, leaving the count at
// 1.
TEST_F(ArchiveTriesTest, KeysAreFoundAfterNormalisationAndReplaceTheirRecord) {
    const std::string space = testing::Sjis("　");
    TBERecord first = Record("  Hello," + space + "world  ", "one");
    ASSERT_TRUE(file.AddRecord(first));
    EXPECT_EQ("Hello, world", first.key);
    TBERecord second = Record(" hello, WORLD ", "two");
    ASSERT_TRUE(file.AddRecord(second));
    EXPECT_EQ(1u, file.RecordCount());
    EXPECT_EQ("two", Dearu("HELLO,   world"));
    TBERecord a = Record("A", "a");
    TBERecord ab = Record("AB", "ab");
    // The longer key goes in first, so adding "A" afterwards must tell a key from a longer one
    // that begins with it.
    ASSERT_TRUE(file.AddRecord(ab));
    ASSERT_TRUE(file.AddRecord(a));
    EXPECT_EQ("a", Dearu("a"));
    EXPECT_EQ("ab", Dearu("ab"));
    TBERecord found;
    EXPECT_TRUE(Find("ab", found, TBE_File::kReverse));
    EXPECT_FALSE(Find("ABC", found));
    EXPECT_FALSE(Find("   ", found));
    // The greeting, "A" and "AB" make three records, and each record has one node in each trie.
    EXPECT_EQ(3u, file.CountNodes(TBE_File::kForward));
    EXPECT_EQ(3u, file.CountNodes(TBE_File::kReverse));
    // A key of blanks alone normalises to nothing and is refused.
    TBERecord empty = Record(space + " ", "x");
    EXPECT_FALSE(file.AddRecord(empty));
}

TEST_F(ArchiveTriesTest, RemovingTheOnlyRecordEmptiesBothTries) {
    TBERecord record = Record("Only one.", "x");
    ASSERT_TRUE(file.AddRecord(record));
    // The slot must be read before the removal, which gives the node back to the free list.
    const std::uint32_t slot = file.ReadNode(record.forwardNode).record;
    TBERecord same = record;
    // With no neighbour on either side both steps fail and must leave the record's key as it was.
    EXPECT_FALSE(file.NextRecord(same));
    EXPECT_FALSE(file.PreviousRecord(same));
    EXPECT_EQ(record.key, same.key);
    file.RemoveRecord(record);
    EXPECT_EQ(0u, file.ForwardRoot());
    EXPECT_EQ(0u, file.ReverseRoot());
    EXPECT_EQ(0u, file.RecordCount());
    EXPECT_EQ(slot, file.FreeSlotHead());
    std::uint32_t free = 0;
    // Free nodes are chained through their parent field, and 0 ends the chain. All 2000 must be
    // back, including the two that the record used.
    for (std::uint32_t node = file.FreeNodeHead(); node != 0; node = file.ReadNode(node).parent) ++free;
    EXPECT_EQ(2000u, free);
}

TEST_F(ArchiveTriesTest, TheThousandAndFirstRecordGrowsTheNodeArea) {
    file.BeginUpdate();
    // Each record takes one node in each trie, so 1000 records use up exactly the 2000 nodes of a
    // new archive and the free list is empty. The next record has to enlarge the area.
    for (int i = 0; i < 1000; ++i) {
        TBERecord record = Record("Sentence number " + std::to_string(i) + ".", "t" + std::to_string(i));
        ASSERT_TRUE(file.AddRecord(record));
    }
    EXPECT_EQ(0u, file.FreeNodeHead());
    const std::uint32_t oldEnd = file.NodeAreaEnd();
    TBERecord record = Record("One more.", "more");
    ASSERT_TRUE(file.AddRecord(record));
    file.EndUpdate();
    // Only 2 x 1001 = 2002 nodes are in use, so this total also counts the free ones.
    EXPECT_GE(file.CountNodes(), 4000u);
    EXPECT_GT(file.NodeAreaEnd(), oldEnd);
    EXPECT_EQ(1001u, file.RecordCount());
    // Samples every 37th record from 0 to 999, so both the first and the last one added before the
    // growth are looked up.
    for (int i = 0; i < 1000; i += 37) EXPECT_EQ("t" + std::to_string(i), Dearu("sentence number " + std::to_string(i) + "."));
    EXPECT_EQ("more", Dearu("One more."));
    EXPECT_EQ(1001u, CheckTrie(TBE_File::kForward).size());
    EXPECT_EQ(1001u, CheckTrie(TBE_File::kReverse).size());
    // Closed first, so that the second object opens a finished file; that file must not ask for a
    // rebuild after the growth.
    file.Close();
    TBE_File again;
    again.Open(path.string(), false);
    EXPECT_FALSE(again.NeedsRebuild());
}

// Applies the same random additions, replacements and removals to the archive and to a std::map,
// then compares contents, trie structure and neighbour order. The fixed seed repeats the same
// sequence of changes on every run, so a failing step can be reproduced.
TEST_F(ArchiveTriesTest, RandomChangesAgreeWithAModel) {
    std::mt19937 random(27);
    std::map<std::string, std::string> model;  // search key -> dearu text
    // Few short words, several of them prefixes of others, make keys collide often and force
    // branches deep inside the keys.
    const char* words[] = {"A", "AB", "B", "CAT", "DOG", "CATS", "BA", "AA", "ZZ", "QQ"};
    const auto randomKey = [&] {
        std::string key;
        const int n = 1 + static_cast<int>(random() % 3);
        for (int i = 0; i < n; ++i) {
            // One or two blanks and an occasional lower-case first letter give different spellings
            // of one search key: "cAT  A" and "CAT A" both become "CAT A".
            if (i) key += random() % 2 ? " " : "  ";
            std::string word = words[random() % 10];
            if (random() % 3 == 0) word[0] = static_cast<char>(word[0] - 'A' + 'a');
            key += word;
        }
        return key;
    };
    file.BeginUpdate();
    for (int step = 0; step < 600; ++step) {
        const std::string key = randomKey();
        const std::string search = SearchKeyOf(key);
        // Values 0 to 4 add, 5 and 6 replace, 7 to 9 remove, so the archive tends to grow while
        // still losing records.
        const int action = static_cast<int>(random() % 10);
        if (action < 5) {
            TBERecord record = Record(key, "v" + std::to_string(step));
            ASSERT_TRUE(file.AddRecord(record));
            // Adding an existing key replaces its record, just as this assignment overwrites the
            // model's entry.
            model[search] = record.dearu;
        } else if (action < 7) {
            TBERecord record;
            // The continue also skips the comparison below for this step.
            if (!model.count(search)) continue;
            ASSERT_TRUE(Find(key, record));
            // The tail of 0 to 79 letters makes the new text sometimes longer and sometimes
            // shorter than the old one.
            record.dearu = "r" + std::to_string(step) + std::string(random() % 80, 'x');
            ASSERT_TRUE(file.ReplaceRecord(record));
            model[search] = record.dearu;
        } else {
            TBERecord record;
            const bool found = Find(key, record);
            ASSERT_EQ(model.count(search) == 1, found) << key;
            if (!found) continue;
            file.RemoveRecord(record);
            model.erase(search);
        }
        // The full comparison is costly, so it runs on every 25th step and on each of the last
        // steps, 581 to 599.
        if (step % 25 == 0 || step > 580) {
            ASSERT_EQ(model.size(), file.RecordCount());
            for (const auto& [k, v] : model) ASSERT_EQ(v, Dearu(k)) << "after step " << step;
            ASSERT_EQ(model.size(), CheckTrie(TBE_File::kForward).size());
            ASSERT_EQ(model.size(), CheckTrie(TBE_File::kReverse).size());
            ASSERT_EQ(model.size(), file.CountNodes(TBE_File::kForward));
            // Neighbour steps follow the keys' byte order.
            for (auto it = model.begin(); it != model.end(); ++it) {
                TBERecord record;
                ASSERT_TRUE(Find(it->first, record));
                // Each neighbour step overwrites the record it is given, so both directions start
                // from a copy of the same found record.
                TBERecord next = record;
                const bool hasNext = file.NextRecord(next);
                // The last key has no successor, and likewise the first has no predecessor below.
                ASSERT_EQ(std::next(it) != model.end(), hasNext) << it->first;
                if (hasNext) {
                    ASSERT_EQ(std::next(it)->first, SearchKeyOf(next.key));
                }
                TBERecord previous = record;
                const bool hasPrevious = file.PreviousRecord(previous);
                ASSERT_EQ(it != model.begin(), hasPrevious) << it->first;
                if (hasPrevious) {
                    ASSERT_EQ(std::prev(it)->first, SearchKeyOf(previous.key));
                }
            }
        }
    }
    // Remove everything: both roots empty.
    while (!model.empty()) {
        TBERecord record;
        // Taking the smallest key each time shrinks the tries from one end, through the
        // single-record state, to empty.
        ASSERT_TRUE(Find(model.begin()->first, record));
        file.RemoveRecord(record);
        model.erase(model.begin());
    }
    file.EndUpdate();
    EXPECT_EQ(0u, file.ForwardRoot());
    EXPECT_EQ(0u, file.ReverseRoot());
    EXPECT_EQ(0u, file.RecordCount());
}

}  // namespace
}  // namespace mv
