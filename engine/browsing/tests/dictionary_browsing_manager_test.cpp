// The browsing manager made through the engine's finder: its facets, its
// server lock, the dictionary information of configured dictionaries, and
// change notification to the watchers of every live manager.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/base/string_conversions.h"
#include "engine/browsing/dictionary_browsing_manager.h"
#include "engine/browsing/tests/browsing_fixture.h"
#include "engine/server/engine_server_module.h"
#include "platform/com/bstr.h"

namespace mv::testing {
namespace {

// The first interface is the common base of the others: the identity test below calls its methods
// through each pointer in this list.
const IID kFacets[] = {IID_IDictionaryBrowsing,
                       IID_IDictionaryBrowsing_Lookup,
                       IID_IDictionaryBrowsing_EntryDetailsView,
                       IID_IDictionaryBrowsing_DictionaryInfo,
                       IID_IDictionaryBrowsing_UDEditing,
                       IID_IDictionaryBrowsing_ExportImport,
                       IID_IDictionaryBrowsing_Learning,
                       IID_IDictionaryBrowsing_InflectionHelper,
                       IID_IDictionaryBrowsing_DictionaryWatcher,
                       IID_IDictionaryBrowsing_EJUDEditorHelper};

class ManagerTest : public BrowsingFixture {};

// COM requires that asking for IUnknown through any interface of an object gives the same pointer.
// The test checks this for each facet, and also that each reaches the preferences the manager was
// made with.
TEST_F(ManagerTest, EveryFacetAnswersWithOneIdentity) {
    ComPtr<TranslationPreferences> prefs = Preferences({});
    ComPtr<IDispatch> manager = Manager(prefs.Get());
    ASSERT_TRUE(manager);
    const ComPtr<IUnknown> identity = As<IUnknown>(manager.Get());
    for (const IID& iid : kFacets) {
        ComPtr<IUnknown> facet;
        ASSERT_EQ(S_OK, manager->QueryInterface(iid, facet.ReleaseAndGetVoidAddressOf()));
        EXPECT_EQ(As<IUnknown>(facet.Get()).Get(), identity.Get());
        // Every facet gives the preferences and a schema.
        ComPtr<IDispatch> got;
        // The facet pointer is reinterpreted as the base interface instead of being queried for
        // it. A query could hand back another facet, while this calls through the method table of
        // the very facet under test.
        ASSERT_EQ(S_OK, static_cast<IDictionaryBrowsing*>(static_cast<void*>(facet.Get()))
                            ->get_TranslationPreferencesObject(got.ReleaseAndGetAddressOf()));
        EXPECT_EQ(As<IUnknown>(got.Get()).Get(), As<IUnknown>(prefs->AsDispatch()).Get());
    }
    // Asking for IDispatch must give the very pointer that the finder handed out, not merely one
    // of the same object.
    EXPECT_EQ(As<IDispatch>(manager.Get()).Get(), manager.Get());
    for (const IID& other : {IID_IDictionaryBrowsingSchema, IID_IDictionaryLookupResultEntry, IID_ISupportErrorInfo,
                             IID_IDictionaryBrowsingFinder}) {
        // The pointer starts as a value that is not null, so the check below proves that a refused
        // query clears it.
        void* out = reinterpret_cast<void*>(1);
        EXPECT_EQ(E_NOINTERFACE, manager->QueryInterface(other, &out));
        EXPECT_EQ(out, nullptr);
    }
    EXPECT_EQ(E_POINTER, manager->QueryInterface(IID_IDictionaryBrowsing, nullptr));
}

// Create is called directly, with no engine object in between, and the preferences exist before
// the first count, so the differences come from the manager. Counts are compared with their
// starting values because other objects of the process may hold locks.
TEST_F(ManagerTest, ALiveManagerHoldsOneServerLock) {
    ComPtr<TranslationPreferences> prefs = Preferences({});
    const LONG before = EngineServerModule::Instance().LockCount();
    const std::size_t managersBefore = DictionaryBrowsingManager::LiveManagerCount();
    ComPtr<IDispatch> manager = DictionaryBrowsingManager::Create(prefs->AsDispatch());
    EXPECT_EQ(before + 1, EngineServerModule::Instance().LockCount());
    EXPECT_EQ(managersBefore + 1, DictionaryBrowsingManager::LiveManagerCount());
    ComPtr<IDispatch> second = manager;  // more references, still one lock
    EXPECT_EQ(before + 1, EngineServerModule::Instance().LockCount());
    // The second pointer still holds the manager after this reset. Only when both are gone must
    // the lock and the live count return to their starting values.
    manager.Reset();
    second.Reset();
    EXPECT_EQ(before, EngineServerModule::Instance().LockCount());
    EXPECT_EQ(managersBefore, DictionaryBrowsingManager::LiveManagerCount());
}

TEST_F(ManagerTest, EachSchemaRequestGivesANewObject) {
    ComPtr<TranslationPreferences> prefs = Preferences({});
    ComPtr<IDispatch> manager = Manager(prefs.Get());
    const ComPtr<IDictionaryBrowsing> browsing = As<IDictionaryBrowsing>(manager.Get());
    ComPtr<IDispatch> a;
    ComPtr<IDispatch> b;
    ASSERT_EQ(S_OK, browsing->get_DictionaryBrowsingSchema(a.ReleaseAndGetAddressOf()));
    ASSERT_EQ(S_OK, browsing->get_DictionaryBrowsingSchema(b.ReleaseAndGetAddressOf()));
    EXPECT_TRUE(As<IDictionaryBrowsingSchema>(a.Get()));
    // Identity is compared through IUnknown, since two different interface pointers could still
    // belong to one object.
    EXPECT_NE(As<IUnknown>(a.Get()).Get(), As<IUnknown>(b.Get()).Get());
}

// The property is read twice, once through the interface and once by its name through IDispatch,
// so both routes must give the same text.
TEST_F(ManagerTest, EditorProgIDAndDispatchByName) {
    ComPtr<TranslationPreferences> prefs = Preferences({});
    ComPtr<IDispatch> manager = Manager(prefs.Get());
    const ComPtr<IDictionaryBrowsing_EntryDetailsView> view = As<IDictionaryBrowsing_EntryDetailsView>(manager.Get());
    Bstr progID;
    ASSERT_EQ(S_OK, view->get_EditorProgID(progID.ReleaseAndGetAddressOf()));
    EXPECT_EQ(progID.View(), u"MVDictEntryEditor_EJ.Application.2");
    Variant result;
    ASSERT_EQ(S_OK, InvokeByName(view.Get(), u"EditorProgID", {}, &result));
    EXPECT_EQ(BstrView(V_BSTR(&result)), u"MVDictEntryEditor_EJ.Application.2");
}

// ---------------------------------------------------------------- DictionaryInfo

TEST_F(ManagerTest, DictionaryInfoFindsConfiguredDictionariesByName) {
    // Two entries go in, and the same number is expected back from the entry count further down.
    const std::string user = UserDictionary("mine.mvuej", {NounRecord(u"zorblax", u"\u30be\u30eb"),
                                                           NounRecord(u"quux", u"\u30af")});
    ComPtr<TranslationPreferences> prefs = Preferences({user});
    ComPtr<IDispatch> manager = Manager(prefs.Get());
    const ComPtr<IDictionaryBrowsing_DictionaryInfo> info = As<IDictionaryBrowsing_DictionaryInfo>(manager.Get());
    ASSERT_TRUE(info);

    struct Case {
        std::string name;
        HRESULT result;
        LONG modifiable;
    };
    const Case cases[] = {
        {user, S_OK, 1},
        {"file:///" + user, S_OK, 1},
        {"builtin://Merovance E to J Dictionary.sdej", S_OK, 0},
        {"Merovance E to J Dictionary.sdej", S_OK, 0},
        {"builtin://merovance e to j dictionary.sdej", E_INVALIDARG, -7},
        {(dir / "MINE.mvuej").string(), E_INVALIDARG, -7},
        {"", E_INVALIDARG, -7},
    };
    for (const Case& c : cases) {
        Bstr name{std::u16string_view(ToWideString(c.name.c_str()))};
        // The value -7 is neither of the two answers, 0 and 1. Finding it again after E_INVALIDARG
        // shows that a failed call left the caller's variable alone.
        LONG modifiable = -7;
        EXPECT_EQ(c.result, info->get_Modifiable(name.Get(), &modifiable)) << c.name;
        EXPECT_EQ(c.modifiable, modifiable) << c.name;
    }
    Bstr name{std::u16string_view(ToWideString(user.c_str()))};
    UINT count = 0;
    ASSERT_EQ(S_OK, info->get_NumberOfEntries(name.Get(), &count));
    EXPECT_EQ(2u, count);
    UINT size = 0;
    ASSERT_EQ(S_OK, info->get_FileSize(name.Get(), &size));
    // Only a size above zero is required, so a change of the file format does not break the test.
    EXPECT_GT(size, 0u);
    Bstr system{std::u16string_view(u"builtin://Merovance E to J Dictionary.sdej")};
    ASSERT_EQ(S_OK, info->get_NumberOfEntries(system.Get(), &count));
    // These are the entries "book" and "run" that the fixture compiles into the system dictionary.
    EXPECT_EQ(2u, count);
}

// ---------------------------------------------------------------- watchers

class NotificationTest : public BrowsingFixture {
protected:
    // The file is made first because its path goes into the preferences. One preferences object
    // lists the dictionary and the other does not, which decides whose watchers are told.
    void SetUp() override {
        user = UserDictionary("notes.mvuej", {});
        listing = Preferences({user});
        other = Preferences({});
    }
    // A failed ASSERT returns only from this helper; the test that called it is marked as failed
    // but runs on.
    static void Watch(IDispatch* manager, RecordingWatcher* watcher) {
        ASSERT_EQ(S_OK, As<IDictionaryBrowsing_DictionaryWatcher>(manager)->AddDictionaryWatcher(watcher->AsDispatch()));
    }
    // Both entries are null because the tests that use this look only at who is called and how
    // often.
    void Notify() { DictionaryBrowsingManager::NotifyDictionaryChanged(ToWideString(user.c_str()), nullptr, nullptr); }

    std::string user;
    ComPtr<TranslationPreferences> listing;
    ComPtr<TranslationPreferences> other;
};

// Two managers share the preferences that list the dictionary, and a third has preferences that do
// not. One notification must reach the watchers of the first two once each and leave the third
// alone.
TEST_F(NotificationTest, ManagersWhosePreferencesListTheDictionaryAreTold) {
    ComPtr<IDispatch> first = Manager(listing.Get());
    ComPtr<IDispatch> second = Manager(listing.Get());
    ComPtr<IDispatch> unrelated = Manager(other.Get());
    auto a = MakeComObject<RecordingWatcher>();
    auto b = MakeComObject<RecordingWatcher>();
    auto c = MakeComObject<RecordingWatcher>();
    Watch(first.Get(), a.Get());
    Watch(second.Get(), b.Get());
    Watch(unrelated.Get(), c.Get());

    auto entry = MakeComObject<RecordingWatcher>();  // any object stands for an entry
    DictionaryBrowsingManager::NotifyDictionaryChanged(ToWideString(user.c_str()), nullptr, entry->AsDispatch());
    ASSERT_EQ(1u, a->calls.size());
    EXPECT_EQ(ToWideString(user.c_str()), a->calls[0].name);
    EXPECT_EQ(nullptr, a->calls[0].oldEntry);
    // The entry must arrive as the same pointer that was passed in, neither copied nor wrapped.
    EXPECT_EQ(entry->AsDispatch(), a->calls[0].newEntry);
    EXPECT_EQ(1u, b->calls.size());
    EXPECT_TRUE(c->calls.empty());

    // The name must equal the listed one exactly.
    DictionaryBrowsingManager::NotifyDictionaryChanged(u"file:///" + ToWideString(user.c_str()), nullptr, nullptr);
    EXPECT_EQ(1u, a->calls.size());
}

// Adding a watcher twice must lead to one call, and one removal must undo both additions. Removing
// it again is no error.
TEST_F(NotificationTest, WatchersAreListedOnceAndCanBeRemoved) {
    ComPtr<IDispatch> manager = Manager(listing.Get());
    auto w = MakeComObject<RecordingWatcher>();
    const auto watching = As<IDictionaryBrowsing_DictionaryWatcher>(manager.Get());
    EXPECT_EQ(S_OK, watching->AddDictionaryWatcher(w->AsDispatch()));
    EXPECT_EQ(S_OK, watching->AddDictionaryWatcher(w->AsDispatch()));
    EXPECT_EQ(S_OK, watching->AddDictionaryWatcher(nullptr));  // kept, skipped when telling
    Notify();
    EXPECT_EQ(1u, w->calls.size());
    EXPECT_EQ(S_OK, watching->RemoveDictionaryWatcher(w->AsDispatch()));
    EXPECT_EQ(S_OK, watching->RemoveDictionaryWatcher(w->AsDispatch()));
    Notify();
    EXPECT_EQ(1u, w->calls.size());
}

// The well-behaved watcher is added last, behind one that returns a failure, an object without the
// watcher interface and one that throws. When watchers are told in the order they were added, its
// single call shows that none of the three ended the round.
TEST_F(NotificationTest, AFailingThrowingOrForeignWatcherDoesNotStopTheOthers) {
    ComPtr<IDispatch> manager = Manager(listing.Get());
    auto failing = MakeComObject<RecordingWatcher>();
    failing->answer = E_FAIL;
    auto throwing = MakeComObject<RecordingWatcher>();
    // The watcher throws a plain int, so catching only standard exceptions or HRESULT values would
    // not be enough to contain it.
    throwing->throws = true;
    auto last = MakeComObject<RecordingWatcher>();
    Watch(manager.Get(), failing.Get());
    ASSERT_EQ(S_OK, As<IDictionaryBrowsing_DictionaryWatcher>(manager.Get())
                        ->AddDictionaryWatcher(listing->AsDispatch()));  // no watcher interface
    Watch(manager.Get(), throwing.Get());
    Watch(manager.Get(), last.Get());
    Notify();
    EXPECT_EQ(1u, failing->calls.size());
    EXPECT_EQ(1u, throwing->calls.size());
    EXPECT_EQ(1u, last->calls.size());
}

// Watchers run while the notification is still under way, so it must neither depend on the manager
// staying referenced nor hold a lock that making a manager or notifying again would need.
TEST_F(NotificationTest, AWatcherMayReleaseItsManagerOrMakeOneWhileTold) {
    ComPtr<IDispatch> manager = Manager(listing.Get());
    auto releasing = MakeComObject<RecordingWatcher>();
    auto making = MakeComObject<RecordingWatcher>();
    ComPtr<IDispatch> made;
    // This drops the test's own reference to the manager whose watchers are being told. The second
    // watcher must still get its call afterwards.
    releasing->during = [&] { manager.Reset(); };
    // The new manager is kept in a variable outside the callback, so it is still there to check
    // when the round is over. No preferences list "elsewhere.mvuej", so the nested notification
    // calls nobody and the recursion ends there.
    making->during = [&] {
        made = Manager(listing.Get());
        // And calls back into notification itself.
        DictionaryBrowsingManager::NotifyDictionaryChanged(u"elsewhere.mvuej", nullptr, nullptr);
    };
    Watch(manager.Get(), releasing.Get());
    Watch(manager.Get(), making.Get());
    Notify();
    EXPECT_FALSE(manager);
    EXPECT_TRUE(made);
    // Exactly one call each: the manager made during the round has no watchers and must not cause
    // a second call.
    EXPECT_EQ(1u, releasing->calls.size());
    EXPECT_EQ(1u, making->calls.size());
}

// One thread notifies without pause while eight others make, watch and release 40 managers each,
// 320 in all. The steady manager keeps a watcher listed the whole time, so there is something to
// tell in each round.
TEST_F(NotificationTest, ManagersComeAndGoOnEightThreadsWhileAnotherNotifies) {
    auto w = MakeComObject<RecordingWatcher>();
    ComPtr<IDispatch> steady = Manager(listing.Get());
    Watch(steady.Get(), w.Get());
    std::atomic<bool> stop{false};
    std::thread notifier([&] {
        // COM is initialised per thread, so each new thread opens its own scope; the one in the
        // fixture covers only the thread that runs the test.
        ApartmentScope apartment;
        while (!stop.load()) Notify();
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            ApartmentScope apartment;
            for (int i = 0; i < 40; ++i) {
                ComPtr<IDispatch> manager = DictionaryBrowsingManager::Create(listing->AsDispatch());
                auto local = MakeComObject<RecordingWatcher>();
                As<IDictionaryBrowsing_DictionaryWatcher>(manager.Get())->AddDictionaryWatcher(local->AsDispatch());
                // Odd rounds remove their watcher first, even rounds let the manager go with the
                // watcher still listed, so both ways of ending run against the notifier.
                if (i % 2) As<IDictionaryBrowsing_DictionaryWatcher>(manager.Get())->RemoveDictionaryWatcher(local->AsDispatch());
            }
        });
    }
    // The workers are joined before the stop flag is set, so notifications go on for as long as
    // managers come and go.
    for (std::thread& thread : threads) thread.join();
    stop = true;
    // The calls of the steady watcher are appended on the notifier thread. Joining it first is
    // what allows the list to be read below without a lock.
    notifier.join();
    // How many rounds ran depends on timing, so the test asks only for at least one call.
    EXPECT_FALSE(w->calls.empty());
}

}  // namespace
}  // namespace mv::testing
