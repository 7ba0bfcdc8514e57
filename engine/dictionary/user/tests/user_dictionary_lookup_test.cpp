/*
 * Checks what look-ups and walks over a user dictionary find, and in which order. Groups go into
 * an in-memory file through Add, and the tests compare the key texts that exact look-up, prefix
 * look-up, the walk over all entries and the in-order interface give back. Several tests add
 * groups after a first look-up, to show that a remembered answer does not outlive a change of the
 * file. The last test puts the dictionary in a rewriting composite, where dashes are reached by a
 * pseudo-word.
 */
#include <gtest/gtest.h>

#include "engine/dictionary/user/tests/fake_ud_file.h"
#include "engine/dictionary/user/user_dictionary.h"
#include "engine/dictionary/user/user_dictionary_iterators.h"
#include "platform/win32/errors.h"

namespace mv {
namespace {

using testing_ud::FakeUDFile;
using testing_ud::GroupData;
using testing_ud::Noun;
using testing_ud::Verb;

class UserDictionaryLookup : public ::testing::Test {
protected:
    // Taken by value: the loop runs this copy to its end and leaves the caller's iterator where it
    // was.
    std::vector<std::string> Keys(ForwardIterator<Entry_EX> it) {
        std::vector<std::string> keys;
        for (; !it.AtEnd(); it.Next()) keys.push_back(it.Current().KeyText());
        return keys;
    }
    std::vector<std::string> Found(const std::string& text) { return Keys(dictionary.Lookup(text)); }

    std::shared_ptr<FakeUDFile> file = std::make_shared<FakeUDFile>();
    Dictionary_EX dictionary = OpenUserDictionary(file, false);
};

struct Callback final : MaybeAnyLongerCallback {
    void MaybeAnyLonger() override { ++calls; }
    int calls = 0;
};

TEST_F(UserDictionaryLookup, FindsByTheLookupHeadwordIgnoringAsciiCase) {
    file->Add(Verb(3, {u"give up", u"gave up", u"given up", u"gives up", u"giving up"}, u"あきらめる"));
    file->Add(Noun(u"sheep", u"sheep", u"羊"));
    // The headword of a phrasal verb is its verb alone, so "GIVE" finds the group and the full
    // phrase "give up" below finds nothing.
    EXPECT_EQ(Found("GIVE"), (std::vector<std::string>{"give"}));
    EXPECT_EQ(Found("gave"), (std::vector<std::string>{"gave"}));
    EXPECT_TRUE(Found("give up").empty());
    // One entry per matching inflection, in inflection order.
    EXPECT_EQ(Found("Sheep"), (std::vector<std::string>{"sheep", "sheep"}));
}

TEST_F(UserDictionaryLookup, NothingLongerSkipsTheFileUntilTheFileChanges) {
    file->Add(Noun(u"abc", u"", u"エービーシー"));
    Callback callback;
    EXPECT_EQ(Keys(dictionary.Lookup("abc", &callback)), (std::vector<std::string>{"abc"}));
    // No call means that the file holds nothing longer that starts with "abc". The dictionary
    // remembers this for the next look-up.
    EXPECT_EQ(callback.calls, 0);
    const int asked = file->inflectionLookups;

    // "abcd" starts with "abc", after which nothing longer exists, so the answer is known to be
    // empty.
    EXPECT_TRUE(Found("abcd").empty());
    EXPECT_EQ(file->inflectionLookups, asked);  // answered without the file
    Found("abc");
    // The memory covers only longer texts; "abc" itself is asked of the file again.
    EXPECT_EQ(file->inflectionLookups, asked + 1);

    // An entry added since is found on the next look-up.
    file->Add(Noun(u"abcd", u"", u"エービーシーディー"));
    // Without a check of the file's change count, the remembered "nothing longer than abc" would
    // still hide the new entry.
    EXPECT_EQ(Found("abcd"), (std::vector<std::string>{"abcd"}));

    // "ab" is no entry itself, but "abc" and "abcd" go on from it, so the result is empty and the
    // callback runs once.
    EXPECT_EQ(Keys(dictionary.Lookup("ab", &callback)), std::vector<std::string>{});
    EXPECT_EQ(callback.calls, 1);
}

TEST_F(UserDictionaryLookup, GroupsFailingTheCheckAreOnlyListed) {
    GroupData bad = Noun(u"apple", u"", u"りんご");
    bad.valid = false;
    file->Add(bad);
    file->Add(Noun(u"apricot", u"", u"あんず"));
    EXPECT_TRUE(Found("apple").empty());
    EXPECT_EQ(Keys(dictionary.LookupPrefix("ap")), (std::vector<std::string>{"apricot"}));
    std::vector<std::string> all;
    // The full walk does not apply the entry check, so "apple" shows up here although both
    // look-ups leave it out.
    for (BidirectionalIterator<Entry_EX> it = dictionary.AllEntries(); !it.AtEnd(); it.Next())
        all.push_back(it.Current().KeyText());
    EXPECT_EQ(all, (std::vector<std::string>{"apple", "apricot"}));
}

TEST_F(UserDictionaryLookup, PrefixWalkStopsAtTheFirstGroupWithoutTheprefix) {
    file->Add(Noun(u"cat", u"", u"猫"));
    file->Add(Noun(u"catalog", u"catalogs", u"目録"));
    file->Add(Noun(u"dog", u"", u"犬"));
    file->Add(Noun(u"zebra", u"", u"縞馬"));
    // Both inflections of "catalog" match, and the walk ends at "dog". This relies on the groups
    // being sorted, so that matching leaders stand together.
    EXPECT_EQ(Keys(dictionary.LookupPrefix("CAT")), (std::vector<std::string>{"cat", "catalog", "catalogs"}));
    // "zebra" is the last group, so here the walk ends with the file and not at a group that fails
    // to match.
    EXPECT_EQ(Keys(dictionary.LookupPrefix("ze")), (std::vector<std::string>{"zebra"}));
    EXPECT_TRUE(Keys(dictionary.LookupPrefix("zz")).empty());
}

TEST_F(UserDictionaryLookup, AllEntriesWalkInflectionsBothWays) {
    file->Add(Verb(1, {u"bake", u"baked", u"", u"bakes", u""}, u"焼く"));
    file->Add(Noun(u"bread", u"", u"パン"));
    BidirectionalIterator<Entry_EX> it = dictionary.AllEntries();
    EXPECT_TRUE(it.AtStart());
    std::vector<std::string> keys;
    for (; !it.AtEnd(); it.Next()) keys.push_back(it.Current().KeyText());
    EXPECT_EQ(keys, (std::vector<std::string>{"bake", "baked", "bakes", "bread"}));

    // Backwards from the end: every inflection again, last first.
    std::vector<std::string> back;
    BidirectionalIterator<Entry_EX> end = dictionary.Get()->AllEntriesAtEnd();
    // The loop above has run it to its end, so both iterators stand at the same place.
    EXPECT_TRUE(end.IsSame(it));
    // The end position has no current entry, so each round steps back before it reads. AtStart is
    // tested after reading, or "bake" would be left out.
    do {
        end.Previous();
        back.push_back(end.Current().KeyText());
    } while (!end.AtStart());
    EXPECT_EQ(back, (std::vector<std::string>{"bread", "bakes", "baked", "bake"}));
}

TEST_F(UserDictionaryLookup, CopiesOfAWalkMoveOnTheirOwn) {
    file->Add(Noun(u"a", u"", u"エー"));
    file->Add(Noun(u"b", u"", u"ビー"));
    BidirectionalIterator<Entry_EX> first = dictionary.AllEntries();
    BidirectionalIterator<Entry_EX> copy = first;
    // Moving the copy must not move the original, so the two cannot share one position in the
    // file.
    copy.Next();
    EXPECT_EQ(first.Current().KeyText(), "a");
    EXPECT_EQ(copy.Current().KeyText(), "b");
}

TEST_F(UserDictionaryLookup, InOrderInterfaceWalksGroupLeaders) {
    // Slot 0 is empty, so the group leads with "went" and sorts behind "house", although it is
    // added first.
    file->Add(Verb(1, {u"", u"went", u"gone", u"", u""}, u"行く"));
    file->Add(Noun(u"house", u"houses", u"家"));
    auto* inOrder = dynamic_cast<InOrderDictionaryIteratorInterface_*>(
        dictionary.GetInterfaceByName("InOrderDictionaryIteratorInterface"));
    ASSERT_NE(inOrder, nullptr);
    // Groups are counted here, not inflections: four filled forms make two positions.
    EXPECT_EQ(inOrder->Count(), 2);
    BidirectionalIterator<Entry_EX> it = inOrder->Begin();
    EXPECT_TRUE(it.AtStart());
    EXPECT_EQ(it.Current().KeyText(), "house");
    it.Next();
    EXPECT_EQ(it.Current().KeyText(), "went");
    EXPECT_EQ(inOrder->PositionOf(it), 1);

    const Entry_EX house = inOrder->Begin().Current();
    // "houses" is not the leader, yet Find has to lead from any inflection to the position of its
    // group.
    const Entry_EX houses = dynamic_cast<EntryRep_EX_50UserDict&>(*house.Get()).EntryForInflection(1).Entry();
    BidirectionalIterator<Entry_EX> found = inOrder->Find(houses);
    EXPECT_EQ(inOrder->PositionOf(found), 0);

    const std::shared_ptr<FakeUDFile> other = std::make_shared<FakeUDFile>();
    other->Add(Noun(u"house", u"", u"住宅"));
    const Dictionary_EX otherDictionary = OpenUserDictionary(other, false);
    // Leader text and part of speech match, but the entry belongs to another dictionary, so Find
    // answers with the end.
    EXPECT_TRUE(inOrder->Find(otherDictionary.AllEntries().Current()).IsSame(inOrder->End()));

    // A position equal to Count() is the end and is allowed; one more is an error.
    EXPECT_TRUE(inOrder->IteratorAt(2).IsSame(inOrder->End()));
    try {
        inOrder->IteratorAt(3);
        FAIL();
    } catch (HRESULT result) {
        EXPECT_EQ(result, DISP_E_BADINDEX);
    }
    // AllEntries walks inflections and has a different iterator type inside, so it has no position
    // among group leaders.
    EXPECT_THROW(inOrder->PositionOf(dictionary.AllEntries()), std::bad_cast);
}

TEST_F(UserDictionaryLookup, UnreadableGroupThrowsOnlyWhenRead) {
    file->Add(Noun(u"a", u"", u"エー"));
    GroupData broken = Noun(u"broken", u"", u"壊れた");
    broken.corrupt = true;
    file->Add(broken);
    auto* inOrder = dynamic_cast<InOrderDictionaryIteratorInterface_*>(
        dictionary.GetInterfaceByName("InOrderDictionaryIteratorInterface"));
    BidirectionalIterator<Entry_EX> it = inOrder->Begin();
    // Stepping onto the unreadable group and asking AtEnd must both succeed; the error belongs to
    // Current, so a walk can still get past such a group.
    it.Next();
    EXPECT_FALSE(it.AtEnd());
    try {
        it.Current();
        FAIL();
    } catch (HRESULT result) {
        EXPECT_EQ(result, STG_E_DOCFILECORRUPT);
    }
}

TEST_F(UserDictionaryLookup, InTheStackADashIsFoundThroughItsPseudoWordOnly) {
    file->Add(Noun(u"--", u"", u"ダッシュ"));
    dictionary.Get()->SetDictionaryNumber(10001);
    // The dictionary goes into the stack after its number is set.
    const Dictionary_EX stack = Dictionary_EX::MakeRewritingComposite({dictionary});
    const std::vector<std::string> found = Keys(stack.Lookup("zxjDASH"));
    // ASSERT and not EXPECT, because found[0] below would read outside an empty vector.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], "--");
    // The expected literal is split before "b", since a hex escape takes in every hex digit that
    // follows it.
    EXPECT_EQ(stack.Lookup("zxjDASH").Current().FinePOSes().Current().Paraphrases().Current().Translation(),
              "\x83_\x83" "b\x83V\x83\x85");  // ダッシュ
    EXPECT_TRUE(Keys(stack.Lookup("-")).empty());
    EXPECT_TRUE(Keys(stack.Lookup("\x81\x5C")).empty());  // a full-width dash
    EXPECT_TRUE(Keys(stack.Lookup("---")).empty());

    // The stack does not keep answers of a user dictionary: an entry added
    // since is found.
    EXPECT_TRUE(Keys(stack.Lookup("dash")).empty());
    file->Add(Noun(u"dash", u"", u"ダッシュ"));
    EXPECT_EQ(Keys(stack.Lookup("dash")), (std::vector<std::string>{"dash"}));
}

}  // namespace
}  // namespace mv
