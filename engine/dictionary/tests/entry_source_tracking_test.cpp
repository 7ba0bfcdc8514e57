// Where the rewriting composite's derived entries came from, and the word
// lists the composite hands out for its members.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/dictionary/composite_dictionary.h"
#include "engine/dictionary/dictionary_exceptions.h"
#include "engine/dictionary/entry_source_map.h"
#include "engine/dictionary/generic_entries.h"
#include "engine/dictionary/iterator_reps.h"
#include "engine/dictionary/rewriting_dictionary.h"
#include "engine/dictionary/tests/dictionary_fixture.h"

namespace mv {
namespace {

using testing::DictionarySource;
using testing::EntrySource;
using testing::OpenWritten;
using testing::SimpleEntry;
using testing::TempDir;

// The directory is a fixture member, so it outlives the dictionaries that a test body holds as
// locals.
class EntrySourceTracking : public ::testing::Test {
protected:
    // All files of a test land in one directory, so each dictionary opened in the same test needs
    // its own file name.
    Dictionary_EX Open(std::vector<EntrySource> entries, std::uint16_t number, const std::string& name) {
        DictionarySource source;
        source.number = number;
        source.entries = std::move(entries);
        return OpenWritten(dir_, source, testing::CompiledFormat::k50, name);
    }
    // Reaches through the composite to one member's rewriting layer, where the source map is kept.
    // The reference casts throw std::bad_cast if the composite or the member is of another kind,
    // and at() throws on a bad index.
    static const RewritingDictionary_EX_Rep& Member(const Dictionary_EX& composite, std::size_t index) {
        const auto& members = dynamic_cast<const CompositeDictionaryRep_EX&>(*composite.Get()).Members();
        return dynamic_cast<const RewritingDictionary_EX_Rep&>(*members.at(index).Get());
    }
    static Entry_EX First(const Dictionary_EX& dictionary, const std::string& word) {
        auto it = dictionary.Lookup(word);
        // EXPECT is used because the ASSERT macros need a function returning void.
        EXPECT_FALSE(it.AtEnd()) << word;
        return it.Current();
    }

    TempDir dir_;
};

TEST_F(EntrySourceTracking, DeliveredEntriesLeadBackToTheMembersOwnEntries) {
    const Dictionary_EX first = Open({SimpleEntry("color", "N", "iro")}, 50, "first.sdej");
    const Dictionary_EX second = Open({SimpleEntry("open", "VT01", "akeru")}, 60, "second.sdej");
    const Dictionary_EX stack = Dictionary_EX::MakeRewritingComposite({first, second});
    // Tracking has to be on before the look-ups below, since a source is recorded at the moment an
    // entry is derived.
    stack.SetEntrySourceTracking(true);
    struct Case {
        const char* word;
        const Dictionary_EX* owner;
        const char* base;
        bool derived;
    };
    const Case cases[] = {
        {"colour", &first, "color", true},
        {"reopen", &second, "open", true},
        {"color", &first, "color", false},
        {"open", &second, "open", false},
    };
    for (int round = 0; round < 2; ++round) {  // the second round meets the derived entries again
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.word) + " round " + std::to_string(round));
            const Entry_EX delivered = First(stack, c.word);
            // A derived entry belongs to a dictionary other than the member's own, while an entry
            // found directly still names its owner. That difference is how the test tells the two
            // apart.
            EXPECT_EQ(delivered.GetDictionary().Get() != c.owner->Get(), c.derived);
            const Entry_EX source = stack.FindSourceEntry(delivered);
            EXPECT_EQ(source.GetDictionary().Get(), c.owner->Get());
            EXPECT_TRUE(source.IsSameEntry(First(*c.owner, c.base)));
            if (!c.derived) {
                // An entry that was not derived is its own source: the very same object comes
                // back, not an equal copy.
                EXPECT_EQ(source.Get(), delivered.Get());
            }
        }
    }
    // One record per derived entry, however often it is delivered.
    EXPECT_EQ(Member(stack, 0).EntrySources()->Size(), 1u);
    // The members keep separate maps: "colour" was recorded in the first and "reopen" in the
    // second.
    EXPECT_EQ(Member(stack, 1).EntrySources()->Size(), 1u);
}

TEST_F(EntrySourceTracking, SwitchingOffForgetsWhatWasRecorded) {
    const Dictionary_EX compiled = Open({SimpleEntry("open", "VT01", "akeru")}, 50, "d.sdej");
    const Dictionary_EX stack = Dictionary_EX::MakeRewritingComposite({compiled});
    // Without tracking there is no map at all, as opposed to an empty one.
    EXPECT_EQ(Member(stack, 0).EntrySources(), nullptr);

    // Derived while nothing was recorded: no source can be told.
    const Entry_EX untracked = First(stack, "reopen");
    stack.SetEntrySourceTracking(true);
    // Switching on does not work backwards: an entry delivered earlier has no record, and the call
    // throws instead of guessing a source.
    EXPECT_THROW(stack.FindSourceEntry(untracked), NotSupportedOnDictionary<Dictionary_EX>);

    // Looking the word up again while tracking is on is enough to get its source recorded.
    const Entry_EX derived = First(stack, "reopen");
    EXPECT_TRUE(stack.FindSourceEntry(derived).IsSameEntry(First(compiled, "open")));

    stack.SetEntrySourceTracking(false);
    EXPECT_EQ(Member(stack, 0).EntrySources(), nullptr);
    stack.SetEntrySourceTracking(true);
    ASSERT_NE(Member(stack, 0).EntrySources(), nullptr);
    EXPECT_EQ(Member(stack, 0).EntrySources()->Size(), 0u);
    // This entry had a source a moment ago, but its record went with the old map. Handles kept
    // across a switch-off can no longer be traced.
    EXPECT_THROW(stack.FindSourceEntry(derived), NotSupportedOnDictionary<Dictionary_EX>);
    // Switching on twice keeps the map it has.
    First(stack, "reopen");
    stack.SetEntrySourceTracking(true);
    // The 1 is the record of the look-up just above. A fresh map would show 0.
    EXPECT_EQ(Member(stack, 0).EntrySources()->Size(), 1u);
    // An entry of a dictionary outside the stack.
    const Dictionary_EX stranger = Open({SimpleEntry("open")}, 70, "other.sdej");
    EXPECT_THROW(stack.FindSourceEntry(First(stranger, "open")), NotSupportedOnDictionary<Dictionary_EX>);
}

// Turns a text into "a" and "b"; each found entry is replaced by a derived
// one named after it.
class TwoDerivations final : public RuleSet<Entry_EX>::RuleSetRep_ {
public:
    // The entry is replaced through the reference, so what the caller sees afterwards is the
    // derived one. Find-or-add means that deriving from the same headword again gives the existing
    // temporary entry and no second one.
    class Derive final : public EntryAcceptor<Entry_EX>::EntryAcceptorRep_ {
    public:
        bool Accept(Entry_EX& entry, Dictionary_EX& temporary) override {
            entry = FindOrAddTemporaryEntry(temporary, "derived " + entry.KeyText());
            return true;
        }
        EntryAcceptorRep_* Clone() const override { return new Derive; }
        void Finish() override {}
    };
    // The text looked up is ignored: any word yields "a" and then "b", in that order, each with
    // its own acceptor. One look-up therefore derives exactly two entries, one per step of the
    // iterator.
    ForwardIterator<RuleApplicationResult<Entry_EX>> Apply(const char*, MaybeAnyLongerCallback*) override {
        std::vector<RuleApplicationResult<Entry_EX>> results(2);
        for (std::size_t i = 0; i < 2; ++i) {
            results[i].text[0] = static_cast<char>('a' + i);
            results[i].acceptor = EntryAcceptor<Entry_EX>(new Derive);
        }
        return MakeForwardIterator(std::move(results));
    }
    RuleSetRep_* Clone() const override { return new TwoDerivations; }
};

TEST(EntrySourceMaps, LookUpRecordsIntoTheMapOfItsStart) {
    Dictionary_EX wrapped = Dictionary_EX::CreateTemporaryDictionary();
    wrapped->AddEntry("a");
    const Entry_EX b = wrapped->AddEntry("b");
    // The raw pointer is kept beside the handle because the map is switched through the rep itself
    // here, without a composite around it.
    auto* rep = new RewritingDictionary_EX_Rep(wrapped, {RuleSet<Entry_EX>(new TwoDerivations)});
    const Dictionary_EX rewriting(rep);
    rep->KeepEntrySources();
    const EntrySourceMap* before = rep->EntrySources();
    auto it = rewriting.Lookup("x");
    ASSERT_FALSE(it.AtEnd());
    // Lookup already stands on its first result, so "derived a" is recorded before Next is called.
    // The second result is not derived yet, which leaves room to swap maps in the middle of the
    // look-up.
    EXPECT_EQ(before->Size(), 1u);
    // Dropping and keeping again replaces the map. The pointer in "before" is not used from here
    // on, since the rep no longer keeps that map alive.
    rep->DropEntrySources();
    rep->KeepEntrySources();
    it.Next();  // the old map, which only the look-up still holds, takes this one
    ASSERT_FALSE(it.AtEnd());
    EXPECT_EQ(it.Current().KeyText(), "derived b");
    // The step to "derived b" was taken by a look-up begun under the old map, so the new one stays
    // empty.
    EXPECT_EQ(rep->EntrySources()->Size(), 0u);
    // A look-up begun now records into the new map.
    auto again = rewriting.Lookup("x");
    again.Next();
    // Starting the look-up records "derived a" and Next records "derived b", which makes two.
    EXPECT_EQ(rep->EntrySources()->Size(), 2u);
    // The entry comes from the older look-up, yet the new map knows it, because the second look-up
    // got the same temporary entry back for "derived b".
    EXPECT_TRUE(rep->EntrySources()->Find(it.Current())->IsSameEntry(b));
}

TEST_F(EntrySourceTracking, OtherDictionariesFailWithBadCast) {
    const Dictionary_EX compiled = Open({SimpleEntry("open")}, 50, "d.sdej");
    const Entry_EX entry = First(compiled, "open");
    // Tracking is offered by the rewriting composite alone. A single rewriting dictionary does not
    // have it, nor does a plain composite with a rewriting member. The failure is std::bad_cast,
    // unlike the NotSupportedOnDictionary thrown for an entry whose source is unknown.
    const Dictionary_EX others[] = {
        compiled,
        Dictionary_EX::MakeRewritingDictionary(compiled),
        Dictionary_EX::MakeComposite({Dictionary_EX::MakeRewritingDictionary(compiled)}),
        Dictionary_EX::CreateTemporaryDictionary(),
    };
    for (const auto& other : others) {
        EXPECT_THROW(other.SetEntrySourceTracking(true), std::bad_cast);
        EXPECT_THROW(other.FindSourceEntry(entry), std::bad_cast);
    }
}

TEST(EntrySourceMapKeys, FirstRecordOfAnEntryStays) {
    Dictionary_EX temporary = Dictionary_EX::CreateTemporaryDictionary();
    const Entry_EX derived = temporary->AddEntry("word");
    const Entry_EX twin = temporary->AddEntry("word");  // same headword, another entry
    const Entry_EX first = temporary->AddEntry("a");
    const Entry_EX second = temporary->AddEntry("b");
    EntrySourceMap map;
    map.Record(derived, first);
    // The second record for the same entry is ignored, so "a" remains the source.
    map.Record(derived, second);
    ASSERT_TRUE(map.Find(derived).has_value());
    EXPECT_TRUE(map.Find(derived)->IsSameEntry(first));
    // The map goes by the identity of the entry, not its headword: the twin is also "word" but has
    // no record yet.
    EXPECT_FALSE(map.Find(twin).has_value());
    map.Record(twin, second);
    EXPECT_EQ(map.Size(), 2u);
    EXPECT_TRUE(map.Find(twin)->IsSameEntry(second));
}

// Answers the names it was given with one object of its own, and counts
// every request.
class ListAnsweringDictionary final : public DictionaryRep_EX {
public:
    explicit ListAnsweringDictionary(std::vector<std::string> names) : names_(std::move(names)) {}
    std::uint16_t DictionaryNumber() override { return 50; }
    void SetDictionaryNumber(std::uint16_t) override {}
    DomainSet SubjectDomains() override { return {}; }
    void SetSubjectDomains(const DomainSet&) override {}
    ForwardIterator<Entry_EX> Lookup(const char*, unsigned, MaybeAnyLongerCallback*) override { return {}; }
    ForwardIterator<Entry_EX> LookupByPrefix(const std::string&) override { return {}; }
    // The request is counted before the names are checked, so requests answered with null count
    // too.
    DictionaryInterface_* GetInterfaceByName(const std::string& name) override {
        ++asked[name];
        for (const auto& answered : names_)
            if (answered == name) return &object;
        return nullptr;
    }
    bool IsModifiable() override { return false; }
    // The tests using this class never walk or change entries. These members throw so that an
    // unexpected call shows up as a failure.
    BidirectionalIterator<Entry_EX> AllEntries() override { throw 0; }
    BidirectionalIterator<Entry_EX> AllEntriesAtEnd() override { throw 0; }
    BidirectionalIterator<Entry_EX> IteratorAtEntry(const Entry_EX&) override { throw 0; }
    Entry_EX AddEntry(const std::string&) override { throw 0; }
    void RemoveEntry(const Entry_EX&) override {}

    // Public so that a test can compare its address with what the composite returns and tell a
    // passed-on object from one the composite made.
    DictionaryInterface_ object;
    std::map<std::string, int> asked;

private:
    std::vector<std::string> names_;
};

// These names share one rule in the composite, unlike the idiom interface, which is tested
// separately below.
const char* const kWordLists[] = {
    "GrammaticalFormWordsInterface_", "LowerCaseWordsInterface_",  "CannotBeginSentInterface_",
    "CannotEndSentInterface_",        "CannotBeginAndEndSentInterface_", "CanUseUpPeriodInterface_",
    "SingleWordsWithPeriodsInterface_",
};

TEST(CompositeWordLists, AnswerByHowManyMembersAnswer) {
    for (const char* name : kWordLists) {
        SCOPED_TRACE(name);
        // The handles made below take the reps over, and the raw pointers remain for reading the
        // counts while the composite lives.
        auto* silent = new ListAnsweringDictionary({});
        auto* single = new ListAnsweringDictionary({name});
        const Dictionary_EX oneAnswers = Dictionary_EX::MakeComposite({Dictionary_EX(silent), Dictionary_EX(single)});
        // With a single answering member there is nothing to combine, so its own object is handed
        // out.
        EXPECT_EQ(oneAnswers.GetInterfaceByName(name), &single->object);
        EXPECT_EQ(oneAnswers.GetInterfaceByName(name), &single->object);
        EXPECT_EQ(single->asked[name], 2);  // passed on, never kept

        auto* a = new ListAnsweringDictionary({name});
        auto* b = new ListAnsweringDictionary({name});
        auto* c = new ListAnsweringDictionary({name});
        const Dictionary_EX threeAnswer =
            Dictionary_EX::MakeComposite({Dictionary_EX(a), Dictionary_EX(b), Dictionary_EX(c)});
        // From two answers on, the composite returns an object of its own instead of favouring one
        // member.
        DictionaryInterface_* own = threeAnswer.GetInterfaceByName(name);
        ASSERT_NE(own, nullptr);
        EXPECT_NE(own, &a->object);
        EXPECT_NE(own, &b->object);
        EXPECT_EQ(threeAnswer.GetInterfaceByName(name), own);
        // Two requests were made but the member was asked once: unlike a passed-on answer, the
        // composite's own object is kept.
        EXPECT_EQ(a->asked[name], 1);
        EXPECT_EQ(b->asked[name], 1);
        EXPECT_EQ(c->asked[name], 0);  // two answers settle it

        EXPECT_EQ(Dictionary_EX::MakeComposite({}).GetInterfaceByName(name), nullptr);
    }
}

TEST(CompositeWordLists, IdiomsFromTheFirstMemberAndNothingElse) {
    auto* silent = new ListAnsweringDictionary({});
    const std::vector<std::string> everything = {"AlmightyIdiomInterface_", "DictionaryLearningInterface",
                                                 "MiscelaneousDictionaryInfoInterface", "SomethingElse"};
    auto* first = new ListAnsweringDictionary(everything);
    auto* later = new ListAnsweringDictionary(everything);
    const Dictionary_EX composite =
        Dictionary_EX::MakeComposite({Dictionary_EX(silent), Dictionary_EX(first), Dictionary_EX(later)});
    // Idiom tables are not combined. The first member that answers wins, after the silent one has
    // been passed over.
    EXPECT_EQ(composite.GetInterfaceByName("AlmightyIdiomInterface_"), &first->object);
    EXPECT_EQ(composite.GetInterfaceByName("AlmightyIdiomInterface_"), &first->object);
    // Asked on both requests, so this answer is not kept, and the later member is never reached.
    EXPECT_EQ(first->asked["AlmightyIdiomInterface_"], 2);
    EXPECT_EQ(later->asked["AlmightyIdiomInterface_"], 0);
    // Starts at 1 to skip the idiom interface. The other names give null although two members
    // would answer them.
    for (std::size_t i = 1; i < everything.size(); ++i)
        EXPECT_EQ(composite.GetInterfaceByName(everything[i]), nullptr) << everything[i];
    EXPECT_EQ(Dictionary_EX::MakeComposite({}).GetInterfaceByName("AlmightyIdiomInterface_"), nullptr);
}

// "Open" counts as a lower-case word because the second member stores "open". "Bob" is stored with
// a capital and "pear" is in neither member, so both are refused.
TEST_F(EntrySourceTracking, CompositeListJudgesThroughEveryMember) {
    const Dictionary_EX stack = Dictionary_EX::MakeRewritingComposite(
        {Open({SimpleEntry("Bob")}, 50, "first.sdej"), Open({SimpleEntry("open", "VT01")}, 60, "second.sdej")});
    LowerCaseWordsInterface_* lowerCase = stack.GetLowerCaseWordsInterface();
    ASSERT_NE(lowerCase, nullptr);
    EXPECT_TRUE(lowerCase->Contains("Open"));
    EXPECT_TRUE(lowerCase->Contains("Reopen"));  // through the member's rewriting
    EXPECT_FALSE(lowerCase->Contains("Bob"));
    EXPECT_FALSE(lowerCase->Contains("pear"));
}

}  // namespace
}  // namespace mv
