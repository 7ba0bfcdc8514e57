// Entry iterators, the look-up length cut and the key text of an entry.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/forward_iterator.h"
#include "engine/base/key_text.h"
#include "engine/base/word_lookup.h"
#include "engine/base/tests/service_doubles.h"

namespace mv {
namespace {

// Walks a list of words; positions are indexes into one shared list.
class ListRep : public ForwardIteratorRep_<std::string> {
public:
    // The counter belongs to the test and its address is copied with the rep, so clones of clones
    // add to the same number.
    ListRep(const std::vector<std::string>* words, int* clones) : words_(words), clones_(clones) {}
    // The implicit copy takes the position along but shares the word list, so a clone starts on
    // the same entry and then moves on its own.
    ForwardIteratorRep_* Clone() const override {
        ++*clones_;
        return new ListRep(*this);
    }
    // Not checked against the end: valid only while AtEnd is false.
    std::string Current() const override { return (*words_)[position_]; }
    void Next() override { ++position_; }
    bool IsSame(const ForwardIteratorRep_& other) const override {
        // The cast gives null for another kind of rep, such as the empty one, and the two then
        // count as different. Otherwise both the list and the index must match, so separate clones
        // can be the same.
        auto* list = dynamic_cast<const ListRep*>(&other);
        return list && list->words_ == words_ && list->position_ == position_;
    }
    bool AtEnd() const override { return position_ >= words_->size(); }

private:
    const std::vector<std::string>* words_;
    int* clones_;
    std::size_t position_ = 0;
};

// Taken by value: the loop advances a copy, and the caller's iterator stays where it was.
std::vector<std::string> Drain(ForwardIterator<std::string> it) {
    std::vector<std::string> out;
    for (; !it.AtEnd(); it.Next()) out.push_back(it.Current());
    return out;
}

TEST(ForwardIterator, AdvancingACopyLeavesTheOriginalOnItsEntry) {
    const std::vector<std::string> words{"apple", "pear", "plum"};
    int clones = 0;
    ForwardIterator<std::string> original(new ListRep(&words, &clones));
    ForwardIterator<std::string> copy = original;
    // No clone has been made yet: copying an iterator only shares the rep.
    EXPECT_TRUE(copy.IsSame(original));

    // Moving a shared iterator first gives it a rep of its own, hence the one clone. Without that
    // step the original would move to "pear" as well.
    copy.Next();
    EXPECT_EQ(clones, 1);
    EXPECT_EQ(original.Current(), "apple");
    EXPECT_EQ(copy.Current(), "pear");
    EXPECT_FALSE(copy.IsSame(original));

    original.Next();
    EXPECT_EQ(clones, 1) << "the original no longer shares, so it advances in place";
    EXPECT_TRUE(copy.IsSame(original));
    EXPECT_EQ(Drain(original), (std::vector<std::string>{"pear", "plum"}));
    EXPECT_EQ(copy.Current(), "pear");
}

// An iterator made without a rep and one given an explicit empty rep must behave alike, so callers
// can return either when there is nothing to walk.
TEST(ForwardIterator, EmptyIteratorsAreTheSameAndAtTheirEnd) {
    const std::vector<std::string> one{"only"};
    int clones = 0;
    ForwardIterator<std::string> empty;
    ForwardIterator<std::string> otherEmpty(new EmptyForwardIteratorRep_<std::string>);
    ForwardIterator<std::string> list(new ListRep(&one, &clones));

    EXPECT_TRUE(empty.AtEnd());
    // Next past the end is allowed on an empty iterator and changes nothing.
    empty.Next();
    EXPECT_TRUE(empty.AtEnd());
    EXPECT_TRUE(empty.IsSame(otherEmpty));
    // Asked in both directions because each kind of rep brings its own comparison.
    EXPECT_FALSE(empty.IsSame(list));
    EXPECT_FALSE(list.IsSame(empty));

    ForwardIterator<std::string> copy = empty;
    copy.Next();  // clones an empty one
    EXPECT_TRUE(copy.IsSame(empty));
}

using testing::StandInDictionaryRep;
using testing::StandInEntry;
using testing::StandInLongerCallback;

TEST(WordLookup, TextsOverTwoHundredFiftyFiveBytesNeverReachTheDictionary) {
    struct Case {
        std::size_t length;
        bool reaches;
    };
    // 255 and 256 sit on the two sides of the limit; 1 and 1000 show that it holds away from the
    // edge.
    for (Case c : {Case{1, true}, Case{255, true}, Case{256, false}, Case{1000, false}}) {
        SCOPED_TRACE(c.length);
        const std::string word(c.length, 'a');
        // Every look-up that reaches the dictionary finds a longer headword.
        testing::StandInDictionary handle(new StandInDictionaryRep({word + "z"}));
        // A plain reference into the handle's rep, valid because the handle lives to the end of
        // the loop body.
        StandInDictionaryRep& dictionary = *handle;
        StandInLongerCallback callback;

        auto byCString = LookupCString<StandInEntry>(dictionary, word.c_str(), &callback);
        auto byString = Lookup<StandInEntry>(dictionary, word, &callback);
        auto byPrefix = LookupPrefix<StandInEntry>(dictionary, word);

        // One record for each of the three look-ups, or none when the text is too long: the cut
        // comes before the dictionary is called, not in its answer.
        EXPECT_EQ(dictionary.asked.size(), c.reaches ? 3u : 0u);
        // Two signals, not three, because the prefix look-up takes no callback.
        EXPECT_EQ(callback.signals, c.reaches ? 2 : 0);
        // The exact look-ups come back empty in every case, since the only headword is one letter
        // longer; just the prefix look-up can find it.
        EXPECT_TRUE(byCString.AtEnd());
        EXPECT_TRUE(byString.AtEnd());
        EXPECT_EQ(byPrefix.AtEnd(), !c.reaches);
    }
}

TEST(WordLookup, LengthCountsBytesOfTheStringNotItsFirstNul) {
    // The length is given because the constructor would otherwise stop at the NUL and keep only
    // "ab".
    const std::string word("ab\0cd", 5);
    testing::StandInDictionary handle(new StandInDictionaryRep({word}));
    StandInDictionaryRep& dictionary = *handle;
    // The cast gives the template its callback type, which a bare nullptr would not. A null
    // callback means that nobody is told of longer headwords.
    auto found = Lookup<StandInEntry>(dictionary, word, static_cast<StandInLongerCallback*>(nullptr));
    ASSERT_FALSE(found.AtEnd());
    EXPECT_EQ(found.Current()->GetDictionary().Get(), &dictionary);
    EXPECT_EQ(dictionary.asked, std::vector<std::string>{word});
}

// An entry that may or may not expose its key in place.
struct FakeEntry {
    std::string key;
    bool inPlace;
    // Stays at -1 until CopyKey is called, and then holds the size that KeyText offered.
    int askedSize = -1;
    // Null tells the caller that the key can be had only through CopyKey.
    const char* KeyPointer() const { return inPlace ? key.c_str() : nullptr; }
    void CopyKey(char* buffer, int size) {
        askedSize = size;
        // As strncpy: no terminator when the key fills the buffer.
        std::size_t n = std::min<std::size_t>(key.size(), static_cast<std::size_t>(size));
        key.copy(buffer, n);
    }
};

TEST(KeyText, KeysInPlaceAreWholeAndCopiedKeysAreCutAt255) {
    struct Case {
        std::size_t length;
        bool inPlace;
        std::size_t expected;
    };
    // A key of 255 fills the copy exactly and leaves no terminator from CopyKey, so KeyText has to
    // end the text itself. Of 300 copied bytes 45 are lost, while the same key in place is taken
    // whole.
    for (Case c : {Case{3, false, 3}, Case{255, false, 255}, Case{300, false, 255}, Case{300, true, 300}}) {
        SCOPED_TRACE(::testing::Message() << c.length << (c.inPlace ? " in place" : " copied"));
        FakeEntry entry{std::string(c.length, 'k'), c.inPlace};
        EXPECT_EQ(KeyText(entry), std::string(c.expected, 'k'));
        if (!c.inPlace) {
            EXPECT_EQ(entry.askedSize, 255);
        }
    }
}

}  // namespace
}  // namespace mv
