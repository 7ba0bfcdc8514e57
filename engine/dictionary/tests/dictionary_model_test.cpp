/*
 * Checks the handles, iterators and refusals of the dictionary model without a dictionary file. A
 * stub representation records the look-ups that reach it and refuses changes, so a test can tell
 * what a handle settles itself from what it passes on. Handles share a counted representation, and
 * the last one to go deletes it, which a global counter in the stub's destructor makes visible.
 */
#include "engine/dictionary/dictionary_ex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/dictionary/dictionary_exceptions.h"
#include "engine/dictionary/entry_acceptor.h"
#include "engine/dictionary/iterator_reps.h"

namespace mv {
namespace {

// Lives outside the stub because it is read after the stub is gone, and is atomic because the last
// handle may be dropped on either thread.
std::atomic<int> gDeleted{0};

// A dictionary that records what it is asked.
class StubDictionaryRep : public DictionaryRep_EX {
public:
    ~StubDictionaryRep() override { ++gDeleted; }

    std::uint16_t DictionaryNumber() override { return 77; }
    void SetDictionaryNumber(std::uint16_t) override {
        // Wraps this object in a counted handle. The stub must therefore be on the heap and
        // already held by a handle, as in the tests below; otherwise dropping the exception would
        // delete it.
        throw NotSupportedOnReadOnlyDictionary<Dictionary_EX>(Dictionary_EX(this));
    }
    DomainSet SubjectDomains() override { return {}; }
    void SetSubjectDomains(const DomainSet&) override { throw NotSupportedOnDictionary<Dictionary_EX>(Dictionary_EX(this)); }
    ForwardIterator<Entry_EX> Lookup(const char* text, unsigned length, MaybeAnyLongerCallback* callback) override {
        // Keeps the text with exactly the length it was given, so a shortened text would show.
        lookups.emplace_back(text, length);
        if (callback) callback->MaybeAnyLonger();
        return ForwardIterator<Entry_EX>();
    }
    ForwardIterator<Entry_EX> LookupByPrefix(const std::string& prefix) override {
        lookups.push_back(prefix);
        return ForwardIterator<Entry_EX>();
    }
    DictionaryInterface_* GetInterfaceByName(const std::string& name) override {
        // Answers the learning name with an object of another interface type, to exercise the type
        // check in the typed getter.
        return name == interface_names::kLearning ? &wrongType : nullptr;
    }
    bool IsModifiable() override { return false; }
    BidirectionalIterator<Entry_EX> AllEntries() override { throw NotSupportedOnDictionary<Dictionary_EX>(Dictionary_EX(this)); }
    // Relies on AllEntries to throw, as does the next method, so neither returns an iterator.
    BidirectionalIterator<Entry_EX> AllEntriesAtEnd() override { return AllEntries(); }
    BidirectionalIterator<Entry_EX> IteratorAtEntry(const Entry_EX&) override { return AllEntries(); }
    Entry_EX AddEntry(const std::string&) override { throw NotSupportedOnDictionary<Dictionary_EX>(Dictionary_EX(this)); }
    void RemoveEntry(const Entry_EX&) override { throw NotSupportedOnDictionary<Dictionary_EX>(Dictionary_EX(this)); }

    struct WrongType : MiscelaneousDictionaryInfoInterface_ {
        int NumberOfEntries() override { return 0; }
        int FileSize() override { return 0; }
        bool IsModifiable() override { return false; }
    } wrongType;
    std::vector<std::string> lookups;
};

struct CountingCallback : MaybeAnyLongerCallback {
    void MaybeAnyLonger() override { ++calls; }
    int calls = 0;
};

TEST(DictionaryModel, HandlesCopiedAndDroppedOnTwoThreadsDeleteTheRepresentationOnce) {
    // Other tests delete stubs too, so the count has to start again from zero.
    gDeleted = 0;
    {
        Dictionary_EX dictionary(new StubDictionaryRep);
        auto churn = [&dictionary] {
            // Both copies end with each round, so the count keeps rising and falling on two
            // threads at once. A lost update would show as an early deletion or as a wrong count
            // afterwards.
            for (int i = 0; i < 20000; ++i) {
                Dictionary_EX copy = dictionary;
                Dictionary_EX another = Dictionary_EX::FromRepHandle(copy);
            }
        };
        std::thread first(churn);
        std::thread second(churn);
        // Both threads must have finished before the count is read; then just the outer handle is
        // left and the count is 1.
        first.join();
        second.join();
        EXPECT_EQ(gDeleted.load(), 0);
        EXPECT_EQ(dictionary.Get()->UseCount(), 1);
    }
    // The outer handle went with the block above, so the one deletion has happened by now.
    EXPECT_EQ(gDeleted.load(), 1);
}

// The limit is applied by the handle: texts of 256 and 300 bytes give an iterator at the end
// without reaching the representation or the callback, while exactly 255 bytes are passed on.
TEST(DictionaryModel, HandleLookupsStopAt255Bytes) {
    // Kept as a plain pointer to read the record of look-ups; the handle on the next line owns the
    // object.
    auto* rep = new StubDictionaryRep;
    Dictionary_EX dictionary(rep);
    CountingCallback callback;

    EXPECT_TRUE(dictionary.Lookup(std::string(256, 'a'), &callback).AtEnd());
    EXPECT_TRUE(dictionary.LookupCString(std::string(300, 'a').c_str(), &callback).AtEnd());
    EXPECT_TRUE(dictionary.LookupPrefix(std::string(256, 'a')).AtEnd());
    EXPECT_TRUE(rep->lookups.empty());
    EXPECT_EQ(callback.calls, 0);

    dictionary.Lookup(std::string(255, 'a'), &callback);
    dictionary.LookupPrefix(std::string(255, 'b'));
    ASSERT_EQ(rep->lookups.size(), 2u);
    EXPECT_EQ(rep->lookups[0], std::string(255, 'a'));
    // One signal for two look-ups, since the prefix look-up takes no callback.
    EXPECT_EQ(callback.calls, 1);
}

// The look-up by name returns whatever object is registered, but the typed getter gives null when
// that object is not of its type. The other two getters are null because the stub knows no such
// name.
TEST(DictionaryModel, InterfacesOfTheWrongTypeAreNull) {
    Dictionary_EX dictionary(new StubDictionaryRep);
    EXPECT_NE(dictionary.GetInterfaceByName("DictionaryLearningInterface"), nullptr);
    EXPECT_EQ(dictionary.GetLearningInterface(false), nullptr);
    EXPECT_EQ(dictionary.GetAlmightyIdiomInterface(), nullptr);
    EXPECT_EQ(dictionary.GetLowerCaseWordsInterface(), nullptr);
}

TEST(DictionaryModel, ReadOnlyRefusalIsAlsoANotSupportedRefusalCarryingTheDictionary) {
    Dictionary_EX dictionary(new StubDictionaryRep);
    try {
        dictionary->SetDictionaryNumber(5);
        FAIL() << "no exception";
    } catch (const NotSupportedOnDictionary<Dictionary_EX>& refusal) {
        EXPECT_EQ(refusal.GetDictionary().DictionaryNumber(), 77);
        // The refusal holds a handle to the same representation, not to a copy of the dictionary.
        EXPECT_EQ(refusal.GetDictionary().Get(), dictionary.Get());
    }
    EXPECT_THROW(dictionary->AddEntry("x"), NotSupportedOnDictionary<Dictionary_EX>);
}

struct NumberKind {
    unsigned number;
    bool user;
    bool temporary;
    bool compiled;
};

// Takes the numbers on both sides of each border: 10000 to 30000 are user dictionaries, 30001 to
// 32767 temporary ones, and the numbers below and above, 0 included, compiled ones. Exactly one
// kind is true in each row.
TEST(DictionaryModel, NumbersTellTheKinds) {
    const NumberKind cases[] = {
        {9999, false, false, true},  {10000, true, false, false}, {30000, true, false, false},
        {30001, false, true, false}, {32767, false, true, false}, {32768, false, false, true},
        {100, false, false, true},   {0, false, false, true},
    };
    for (const NumberKind& c : cases) {
        EXPECT_EQ(IsUserDictionaryNumber(c.number), c.user) << c.number;
        EXPECT_EQ(IsTemporaryDictionaryNumber(c.number), c.temporary) << c.number;
        EXPECT_EQ(IsCompiledDictionaryNumber(c.number), c.compiled) << c.number;
    }
}

TEST(DictionaryModel, SingleElementIteratorAndItsClone) {
    ForwardIterator<int> it(new SingleEltForwardIteratorRep_<int>(42));
    ForwardIterator<int> before = it;  // shares the position until one moves
    ASSERT_FALSE(it.AtEnd());
    EXPECT_EQ(it.Current(), 42);
    // Moving one iterator must first part it from its copy, which is why the copy can still
    // deliver 42 below.
    it.Next();
    EXPECT_TRUE(it.AtEnd());
    ASSERT_FALSE(before.AtEnd());
    EXPECT_EQ(before.Current(), 42);

    // Same when both are consumed or both are not, whatever the element.
    ForwardIterator<int> other(new SingleEltForwardIteratorRep_<int>(7));
    EXPECT_TRUE(before.IsSame(other));
    EXPECT_FALSE(it.IsSame(other));
    other.Next();
    // Both iterators are used up by now, so they compare as the same although they held 42 and 7.
    EXPECT_TRUE(it.IsSame(other));
}

TEST(DictionaryModel, SequenceIteratorOwnsItsCopy) {
    std::vector<std::string> words = {"a", "b", "c"};
    ForwardIterator<std::string> it = MakeForwardIterator(words);
    // Emptying the source shows that the iterator does not refer to the caller's vector.
    words.clear();
    it.Next();
    // Taken while at "b"; moving the copy to "c" must leave the first iterator at "b".
    ForwardIterator<std::string> copy = it;
    copy.Next();
    EXPECT_EQ(it.Current(), "b");
    EXPECT_EQ(copy.Current(), "c");
    EXPECT_FALSE(it.IsSame(copy));
    EXPECT_TRUE(it.IsSame(it));

    EXPECT_TRUE(MakeForwardIterator(std::vector<std::string>{}).AtEnd());
}

TEST(DictionaryModel, TrivialAcceptorAcceptsAndClonesPerCopy) {
    EntryAcceptor<Entry_EX> acceptor = TrivialEntryAcceptor<Entry_EX>::Make();
    EntryAcceptor<Entry_EX> copy = acceptor;
    // Right after copying, both handles still share one representation; it is cloned when a call
    // may change it.
    EXPECT_EQ(copy.Get(), acceptor.Get());
    copy.Finish();  // a change makes the copy's representation its own
    EXPECT_NE(copy.Get(), acceptor.Get());
}

}  // namespace
}  // namespace mv
