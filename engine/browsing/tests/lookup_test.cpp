// Asynchronous look-ups through the manager: what each search reports, in
// which order, once per result, and the one end-of-list call of a request.

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "engine/base/string_conversions.h"
#include "engine/browsing/dictionary_browsing_manager.h"
#include "engine/browsing/lookup_matching.h"
#include "engine/browsing/tests/browsing_fixture.h"
#include "engine/browsing/ud_entry_access.h"
#include "platform/com/bstr.h"

namespace mv::testing {
namespace {

using Names = std::vector<std::u16string>;

// Records the source text and POS of each result and the end of the list.
class RecordingCallback final : public atl::DispatchObject<atl::DispatchImpl<IDictionaryBrowsingLookupResultCallback>> {
public:
    // Returned only from the call that records the first result; later results and the end of the
    // list get S_OK whatever is set here.
    HRESULT failFirst = S_OK;

    // A null item is the end of the list; anything else is one result, kept as
    // "text/POS/translation", for example "booking/Verb/たべる". Both kinds of call take the lock,
    // because the test thread may be waiting in Wait() or reading at the same time.
    HRESULT LookupResult(IDispatch* nextItem) override {
        std::lock_guard hold(lock_);
        if (!nextItem) {
            // Ends are counted, not just flagged, so that a second end call shows up as 2 in
            // Ends().
            ++ends_;
            done_.notify_all();
            return S_OK;
        }
        ComPtr<IDictionaryLookupResultEntry> entry = As<IDictionaryLookupResultEntry>(nextItem);
        Bstr pos;
        entry->get_SourcePartOfSpeech(pos.ReleaseAndGetAddressOf());
        Bstr any{std::u16string_view(u"Match Any Inflection")};
        Variant texts;
        entry->get_SourceInflection(any.Get(), &texts);
        const Names forms = SafeArrayToWideStrings(texts);
        Variant translation;
        Bstr base{std::u16string_view(u"")};
        entry->get_TranslationInflection(base.Get(), &translation);
        const Names translations = SafeArrayToWideStrings(translation);
        // Only the first source form and the first translation are kept. An empty array leaves its
        // part blank, so front() is not called on an empty list.
        results_.push_back((forms.empty() ? u"" : forms.front()) + u"/" + pos.Str() + u"/" +
                           (translations.empty() ? u"" : translations.front()));
        // The size is taken after the push, so 1 means that this very call recorded the first
        // result.
        return results_.size() == 1 ? failFirst : S_OK;
    }

    // The results once the list has ended.
    Names Wait() {
        // The predicate covers an end that came before the wait began, which a bare wait would
        // miss. After 30 seconds without an end the expectation fails and the results so far are
        // returned, so a lost end call cannot hang the run.
        std::unique_lock hold(lock_);
        EXPECT_TRUE(done_.wait_for(hold, std::chrono::seconds(30), [&] { return ends_ > 0; }));
        return results_;
    }
    int Ends() {
        // Must come before the lock: a callback still to come needs the same lock, and waiting
        // while holding it could block for good. It also gives a surplus end call the time to
        // arrive and be counted.
        WaitForLookupRequests();
        std::lock_guard hold(lock_);
        return ends_;
    }
    IDispatch* AsDispatch() { return static_cast<DefaultDispatch*>(this); }

private:
    std::mutex lock_;
    std::condition_variable done_;
    Names results_;
    int ends_ = 0;
};

// A transitive verb translated as "taberu".
UDEntryInOSS_EX Verb(const std::u16string& infinitive, const std::u16string& past) {
    UDEntryInOSS_EX verb;
    verb.SetGrossPOS(4);
    verb.SetVerbSubtype(1);
    // Slot 0 holds the infinitive and slot 1 the past. Both belong to one entry, so one search can
    // match the same entry twice.
    verb.SetSourceInflection(0, infinitive);
    verb.SetSourceInflection(1, past);
    verb.SetTranslation(u"たべる");
    verb.SetTranslationInflectionPattern(u"たべた");
    verb.SetPostposition(0, u"を");
    return verb;
}

// Searches run over three entries of this class on top of what the base fixture supplies: book/ほ
// and run/はしる in the expected lists are not among the three written here.
class LookupTest : public BrowsingFixture {
protected:
    LookupTest() {
        user = UserDictionary("lookup.mvuej", {NounRecord(u"book", u"しょもつ"),
                                               NounRecord(u"Bookend", u"ほんたて"), Verb(u"booking", u"")});
        // Each step needs the one before: the preferences name the dictionary file, the manager is
        // built from the preferences, and the look-up interface is asked of the manager.
        prefs = Preferences({user});
        manager = Manager(prefs.Get());
        lookup = As<IDictionaryBrowsing_Lookup>(manager.Get());
    }
    // The body runs before the members are released, so no request is still at work when the
    // manager and the preferences go.
    ~LookupTest() override { WaitForLookupRequests(); }

    // Runs one request to its end and returns its results in the order they came. Each call has a
    // callback of its own, so counts do not carry over between searches. The request must be
    // accepted with S_OK even when it will find nothing or names an unknown mode.
    Names Run(std::u16string_view text, std::u16string_view on, std::u16string_view mode,
              std::u16string_view pos = u"AnyPOS", HRESULT failFirst = S_OK, int* ends = nullptr) {
        ComPtr<RecordingCallback> callback = MakeComObject<RecordingCallback>();
        callback->failFirst = failFirst;
        Bstr t{text}, o{on}, m{mode}, p{pos};
        EXPECT_EQ(S_OK, lookup->Lookup(t.Get(), o.Get(), m.Get(), p.Get(), callback->AsDispatch()));
        Names results = callback->Wait();
        if (ends) *ends = callback->Ends();
        EXPECT_EQ(1, callback->Ends());
        return results;
    }

    std::string user;
    ComPtr<TranslationPreferences> prefs;
    ComPtr<IDispatch> manager;
    ComPtr<IDictionaryBrowsing_Lookup> lookup;
};

TEST_F(LookupTest, SupportedValues) {
    Variant ons, modes, poses;
    ASSERT_EQ(S_OK, lookup->get_SupportedLookupOns(&ons));
    ASSERT_EQ(S_OK, lookup->get_SupportedLookupModes(&modes));
    ASSERT_EQ(S_OK, lookup->get_SupportedLookupPOSes(&poses));
    EXPECT_EQ((Names{u"SourceText", u"TranslationText", u"AnyText"}), Texts(ons));
    EXPECT_EQ((Names{u"StartsWith", u"EndsWith", u"ExactMatch", u"RoughMatch", u"AllEntries"}), Texts(modes));
    // For parts of speech only the number of names and the first one are fixed; the two lists
    // above are compared whole, order included.
    EXPECT_EQ(8u, Texts(poses).size());
    EXPECT_EQ(u"AnyPOS", Texts(poses).front());
}

TEST_F(LookupTest, SearchesAndFilters) {
    struct Case {
        std::u16string text, on, mode, pos;
        Names expected;
    };
    // Case is ignored in the text but not in the mode name: "BOOK" finds "book", while
    // "startswith" finds nothing, just like an unknown mode. "book end" does not reach "Bookend",
    // so a space counts. The text of 300 letters must simply find nothing and still end its list
    // once.
    const Case cases[] = {
        {u"book", u"SourceText", u"ExactMatch", u"AnyPOS", {u"book/Noun/\u307b", u"book/Noun/\u3057\u3087\u3082\u3064"}},
        {u"BOOK", u"SourceText", u"ExactMatch", u"AnyPOS", {u"book/Noun/\u307b", u"book/Noun/\u3057\u3087\u3082\u3064"}},
        {u"book", u"SourceText", u"StartsWith", u"AnyPOS",
         {u"book/Noun/\u307b", u"book/Noun/\u3057\u3087\u3082\u3064", u"Bookend/Noun/\u307b\u3093\u305f\u3066", u"booking/Verb/\u305f\u3079\u308b"}},
        {u"book", u"SourceText", u"StartsWith", u"Verb", {u"booking/Verb/\u305f\u3079\u308b"}},
        {u"book", u"SourceText", u"startswith", u"AnyPOS", {}},
        {u"book", u"SourceText", u"NoSuchMode", u"AnyPOS", {}},
        {u"\u307b", u"TranslationText", u"StartsWith", u"AnyPOS", {u"book/Noun/\u307b", u"Bookend/Noun/\u307b\u3093\u305f\u3066"}},
        {u"\u305f\u3066", u"TranslationText", u"EndsWith", u"AnyPOS", {u"Bookend/Noun/\u307b\u3093\u305f\u3066"}},
        {u"\u3057\u3087\u3082\u3064", u"AnyText", u"ExactMatch", u"AnyPOS", {u"book/Noun/\u3057\u3087\u3082\u3064"}},
        {u"", u"NoSuchSide", u"ExactMatch", u"Verb", {u"run/Verb/\u306f\u3057\u308b", u"booking/Verb/\u305f\u3079\u308b"}},
        {u"", u"SourceText", u"AllEntries", u"Noun",
         {u"book/Noun/\u307b", u"book/Noun/\u3057\u3087\u3082\u3064", u"Bookend/Noun/\u307b\u3093\u305f\u3066"}},
        {u"book end", u"SourceText", u"ExactMatch", u"AnyPOS", {}},
        {std::u16string(300, u'b'), u"SourceText", u"StartsWith", u"AnyPOS", {}},
    };
    for (const Case& c : cases) {
        Names found = Run(c.text, c.on, c.mode, c.pos);
        Names expected = c.expected;
        // Sorting both sides leaves the order of results out of this test. A result reported twice
        // still fails, since the whole lists are compared.
        std::sort(found.begin(), found.end());
        std::sort(expected.begin(), expected.end());
        // The text is cut to one byte per character for the failure message only: ほ, U+307B,
        // prints as 0x7B, an opening brace.
        EXPECT_EQ(expected, found) << std::string(c.text.begin(), c.text.end()) << " "
                                     << std::string(c.mode.begin(), c.mode.end());
    }
}

TEST_F(LookupTest, RoughMatchReportsWhatBothPhasesFindOnce) {
    // The rewriting phase and the exact phase both reach these.
    const Names both{u"book/Noun/\u307b", u"book/Noun/\u3057\u3087\u3082\u3064"};
    // Compared unsorted, so the order counts here as well. A result reported by both phases would
    // make the list longer than two.
    EXPECT_EQ(both, Run(u"BOOK", u"SourceText", u"RoughMatch"));
    EXPECT_EQ(both, Run(u"book", u"SourceText", u"RoughMatch"));
    EXPECT_TRUE(Run(u"nothing", u"SourceText", u"RoughMatch").empty());
}

TEST_F(LookupTest, AUserEntryReachedThroughTwoFormsComesOnce) {
    const UDEntryInOSS_EX verb = Verb(u"stroll", u"strolled");
    const std::string forms = UserDictionary("forms.mvuej", {verb});
    const std::string again = UserDictionary("again.mvuej", {verb});
    ComPtr<TranslationPreferences> both = Preferences({forms, again});
    // Replaces the look-up interface of the fixture, so Run() now searches the two new
    // dictionaries. The temporary manager is held on through this interface alone.
    lookup = As<IDictionaryBrowsing_Lookup>(Manager(both.Get()).Get());
    // "stroll" begins both "stroll" and "strolled", which makes four matching forms in two
    // dictionaries. Two results mean that forms are merged within a dictionary but not across
    // dictionaries.
    EXPECT_EQ(2u, Run(u"stroll", u"SourceText", u"StartsWith").size()) << "once per dictionary";
}

TEST_F(LookupTest, AFailingCallbackGetsOneMoreCallWithNull) {
    int ends = 0;
    // The same search gives four results when the callback succeeds, so a single one shows that
    // the failure stopped the rest.
    EXPECT_EQ(1u, Run(u"book", u"SourceText", u"StartsWith", u"AnyPOS", E_FAIL, &ends).size());
    EXPECT_EQ(1, ends);
}

TEST_F(LookupTest, WithoutTheCallbackInterfaceNothingIsCalled) {
    ComPtr<RecordingWatcher> foreign = MakeComObject<RecordingWatcher>();
    Bstr t{std::u16string_view(u"book")}, o{std::u16string_view(u"SourceText")}, m{std::u16string_view(u"ExactMatch")},
        p{std::u16string_view(u"AnyPOS")};
    EXPECT_EQ(S_OK, lookup->Lookup(t.Get(), o.Get(), m.Get(), p.Get(), foreign->AsDispatch()));
    EXPECT_EQ(S_OK, lookup->Lookup(t.Get(), o.Get(), m.Get(), p.Get(), nullptr));
    // Without this wait an empty call list could just mean that the requests had not run yet.
    WaitForLookupRequests();
    EXPECT_TRUE(foreign->calls.empty());
}

TEST_F(LookupTest, SixteenRequestsOfFourManagersEachEndOnce) {
    std::vector<ComPtr<IDictionaryBrowsing_Lookup>> lookups;
    for (int i = 0; i < 4; ++i) lookups.push_back(As<IDictionaryBrowsing_Lookup>(Manager(prefs.Get()).Get()));
    std::vector<ComPtr<RecordingCallback>> callbacks;
    Bstr t{std::u16string_view(u"book")}, o{std::u16string_view(u"SourceText")}, m{std::u16string_view(u"StartsWith")},
        p{std::u16string_view(u"AnyPOS")};
    for (int i = 0; i < 16; ++i) {
        callbacks.push_back(MakeComObject<RecordingCallback>());
        // Requests 0, 4, 8 and 12 go to the first manager and so on, so each manager has four
        // requests that may overlap.
        ASSERT_EQ(S_OK, lookups[i % 4]->Lookup(t.Get(), o.Get(), m.Get(), p.Get(), callbacks.back()->AsDispatch()));
    }
    lookups.clear();  // the requests keep what they need
    for (auto& callback : callbacks) {
        // Four results are the two "book" entries, "Bookend" and "booking".
        EXPECT_EQ(4u, callback->Wait().size());
        EXPECT_EQ(1, callback->Ends());
    }
}

TEST(LookupMatching, ModesAndCaseFolding) {
    // The first argument is the text of the entry and the second the text searched for; swapped,
    // this line would fail.
    EXPECT_TRUE(MatchesLookupMode(u"Bookend", u"BOOK", u"StartsWith"));
    EXPECT_TRUE(MatchesLookupMode(u"\u00C9cole", u"\u00E9COLE", u"ExactMatch"));
    EXPECT_TRUE(MatchesLookupMode(u"\uFF21\uFF22", u"\uFF41\uFF42", u"RoughMatch"));
    EXPECT_TRUE(MatchesLookupMode(u"hondate", u"DATE", u"EndsWith"));
    // The text searched for is longer than the entry's, so the comparison must not reach back
    // before its start.
    EXPECT_FALSE(MatchesLookupMode(u"ate", u"date", u"EndsWith"));
    // This function knows no match for "AllEntries", even between equal texts; a caller has to
    // handle that mode itself.
    EXPECT_FALSE(MatchesLookupMode(u"book", u"book", u"AllEntries"));
    EXPECT_FALSE(MatchesLookupMode(u"book", u"book", u"exactmatch"));
    EXPECT_TRUE(IsExcludedPOSCode("VT31x"));
    EXPECT_FALSE(IsExcludedPOSCode("VT3"));
}

}  // namespace
}  // namespace mv::testing
