/*
 * Checks that an AlternateWord owns its pair of dictionary handles, so that copying, assigning,
 * erasing and destroying records leave the entry's use count right. The fixture keeps one entry
 * for all records of a test, and each test compares the count with one read beforehand, so the
 * uses the fixture itself holds do not matter.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/server/alternate_word_records.h"

namespace mv {
namespace {

class AlternateWordRecordsTest : public ::testing::Test {
protected:
    // Uses dictionary, which must therefore stay declared before entry.
    AlternateWordRecordsTest() : entry(dictionary.Get()->AddEntry("word")) {}

    AlternateWord WithPair() {
        FinePOS_EX finePOS = entry.AddFinePOS();
        Paraphrase_EX paraphrase = finePOS.AddParaphrase();
        AlternateWordFields fields;
        fields.targetText = u"go";
        fields.dictionaryNumber = 7;
        // The record takes over the new pair. The two local handles give their uses back on
        // return, so two uses remain per record.
        return AlternateWord(fields, new EntryPairHandles(finePOS, paraphrase));
    }
    std::int32_t Uses() const { return entry.Get()->UseCount(); }

    Dictionary_EX dictionary = Dictionary_EX::CreateTemporaryDictionary();
    Entry_EX entry;
};

TEST_F(AlternateWordRecordsTest, CopiesOwnTheirPair) {
    AlternateWord original = WithPair();
    const std::int32_t before = Uses();
    {
        AlternateWord copy = original;
        ASSERT_NE(nullptr, copy.EntryPair());
        EXPECT_NE(original.EntryPair(), copy.EntryPair());
        EXPECT_EQ(before + 2, Uses()) << "both handles of the pair count one more use";
        EXPECT_EQ(u"go", copy.targetText);
    }
    EXPECT_EQ(before, Uses());

    AlternateWord plain;
    AlternateWord plainCopy = plain;
    EXPECT_EQ(nullptr, plainCopy.EntryPair());
}

TEST_F(AlternateWordRecordsTest, AssignmentKeepsCountsRight) {
    AlternateWord a = WithPair();
    const EntryPairHandles* pair = a.EntryPair();
    const std::int32_t before = Uses();
    AlternateWord& self = a;
    a = self;
    EXPECT_EQ(pair, a.EntryPair());
    EXPECT_EQ(u"go", a.targetText);
    EXPECT_EQ(before, Uses());

    AlternateWord empty;
    a = empty;
    EXPECT_EQ(nullptr, a.EntryPair());
    // Taking over an empty record drops the old pair, hence two uses fewer.
    EXPECT_EQ(before - 2, Uses());
}

TEST_F(AlternateWordRecordsTest, ListsReleaseEveryUseTheyAdded) {
    const std::int32_t before = Uses();
    {
        std::vector<AlternateWord> list;
        for (int i = 0; i < 5; ++i) list.push_back(WithPair());  // growing copies elements
        list.erase(list.begin() + 1);
        // Five records less the erased one leave four, at two uses each: 8.
        EXPECT_EQ(before + 8, Uses());
    }
    EXPECT_EQ(before, Uses());
}

}  // namespace
}  // namespace mv
