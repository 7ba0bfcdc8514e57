// The engine suite owner over the real locator and the real engine, both
// registered in the test's registry as they are installed.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "clientbase/appbase/app_exceptions.h"
#include "clientbase/appbase/pref_file.h"
#include "clientbase/appbase/shared_pref_files.h"
#include "clientbase/appbase/ui_language.h"
#include "clientbase/engine/translation_engine_suite_owner.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/bstr.h"
#include "testsupport/built_programs.h"

namespace mv::client {
namespace {

// Serves both as the expected engine name and as the name of the registry value that holds the
// engine's stored configuration.
constexpr char kEngineFullName[] = "Tenzo Ruriz E to J Translation Engine 1.0";

class OwnerPrefFile : public PrefFile {
public:
    // Every object of this class opens the same location, so a test can read or change the owner's
    // stored values through a temporary one.
    OwnerPrefFile() { SetLocation("Merovance", "OwnerTest", "Preferences"); }
};

struct Alert {
    int number;
    std::string text0;
    std::string text1;
};

class TestOwner : public TranslationEngineSuiteOwner {
public:
    TestOwner() {
        // The lambda captures this, so the owner has to stay at one address while the function is
        // set. Returning 1 answers the alert at once, and the test only looks at what was
        // recorded.
        SetAlertFunction([this](int number, const std::string& text0, const std::string& text1) {
            alerts.push_back({number, text0, text1});
            return 1;
        });
    }

    std::unique_ptr<RegistryInterface> CreatePreferenceFile() override { return std::make_unique<OwnerPrefFile>(); }
    void PreparePreferences(IDispatch*) override { ++prepared; }
    bool EditEngineConfiguration(const EngineSpecWrapper&, IDispatch*, QWidget*) override { return false; }
    // An empty specification is recorded as an empty text, without asking it for a name.
    void EngineConfigurationChanged(const EngineSpecWrapper& spec) override {
        changes.push_back(spec.IsEmpty() ? std::string() : spec.FullNameA());
    }

    std::vector<Alert> alerts;
    std::vector<std::string> changes;
    int prepared = 0;
};

std::u16string PreferenceOf(IDispatch* preferences, const char16_t* name) {
    // Wrapping the raw pointer takes a reference of its own for the query, so the caller's
    // reference is left alone.
    ComPtr<ITranslationPreferences2> access = ComPtr<IDispatch>(preferences).As<ITranslationPreferences2>();
    Bstr value;
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_EQ(S_OK, access->get_Preference(Bstr(name).Get(), value.ReleaseAndGetAddressOf()));
    return value.Str();
}

// Changes only the object it is given. Neither the store nor a running engine sees the value until
// the test passes the object to the owner.
void SetPreference(IDispatch* preferences, const char16_t* name, const char16_t* value) {
    ComPtr<ITranslationPreferences2> access = ComPtr<IDispatch>(preferences).As<ITranslationPreferences2>();
    ASSERT_EQ(S_OK, access->put_Preference(Bstr(name).Get(), Bstr(value).Get()));
}

// The preference the running engine translates with.
std::u16string EnginePreference(TestOwner& owner, const char16_t* name) {
    // Asks the engine itself, so the answer shows what really reached it and not what the owner
    // believes. If the owner has no engine at this point, the request makes one.
    ComPtr<ITranslationEngine3> engine = owner.CurrentEngine().As<ITranslationEngine3>();
    ComPtr<IDispatch> preferences;
    EXPECT_EQ(S_OK, engine->get_Preferences(preferences.ReleaseAndGetAddressOf()));
    return PreferenceOf(preferences.Get(), name);
}

class TranslationEngineSuiteOwnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        // Fixes the language to English, since one test looks for English words in the alert text.
        SetCurrentUILanguage(0);
        // Registers the locator only. Whether an engine is installed is left to each test, because
        // one of them needs the state without any.
        ASSERT_EQ(0, testing::RunBuiltProgram("mvregsvr", {testing::BuiltFile("libTZTranslationEngineLocator.so")}));
    }
    void TearDown() override { CoUninitialize(); }

    static void InstallEngine() { ASSERT_EQ(0, testing::RunBuiltProgram("TenzoEngine", {"/RegServer"})); }
    static void StorePair(const std::string& pair) { OwnerPrefFile().WriteString("CurrentLanguagePair", pair); }
};

TEST_F(TranslationEngineSuiteOwnerTest, TheFirstStartTakesTheDefaultPairSilently) {
    InstallEngine();
    TestOwner owner;
    // Finding the specification does not start an engine, as the HasEngine check below confirms.
    EXPECT_EQ(kEngineFullName, owner.CurrentSpecification().FullNameA());
    EXPECT_TRUE(owner.alerts.empty());
    EXPECT_EQ("English to Japanese", owner.CurrentLanguagePair());
    EXPECT_EQ("", owner.StoredEngineFullName());  // written when the engine is made
    EXPECT_FALSE(owner.HasEngine());

    ASSERT_TRUE(owner.CurrentEngine());
    EXPECT_EQ(kEngineFullName, owner.StoredEngineFullName());
    EXPECT_EQ(1, owner.prepared);
    // Starts as true, so reading false shows that a value was really stored and read.
    bool local = true;
    EXPECT_TRUE(OwnerPrefFile().ReadBool("StoreEngineConfigurationLocally", local));  // written as false
    EXPECT_FALSE(local);
}

TEST_F(TranslationEngineSuiteOwnerTest, AStoredPairThatNoLongerResolvesFallsBackWithoutAnAlert) {
    InstallEngine();
    // No installed engine serves this pair, so the owner has to move on to the default pair, which
    // then also becomes the current one.
    StorePair("English to Korean");
    TestOwner owner;
    EXPECT_EQ(kEngineFullName, owner.CurrentSpecification().FullNameA());
    EXPECT_TRUE(owner.alerts.empty());
    EXPECT_EQ("English to Japanese", owner.CurrentLanguagePair());
}

TEST_F(TranslationEngineSuiteOwnerTest, NoEngineAtAllGivesOneAlertPerRequest) {
    struct Case {
        const char* what;
        const char* storedPair;
        bool engineFailed;
        std::size_t alerts;
    };
    // The alert appears only when no pair is stored and no failure was reported before. The
    // exception is thrown in each of the three cases, so callers cannot take silence for success.
    for (const Case& c : {Case{"nothing stored", nullptr, false, 1}, Case{"a stored pair", "English to Korean", false, 0},
                          Case{"after a reported failure", nullptr, true, 0}}) {
        SCOPED_TRACE(c.what);
        // Written in each case, because the registry keeps its values between rounds and the pair
        // from the case before would still be there.
        OwnerPrefFile().WriteString("CurrentLanguagePair", c.storedPair ? c.storedPair : "");
        TestOwner owner;
        owner.engineFailed = c.engineFailed;
        EXPECT_THROW(owner.CurrentSpecification(), SilentErrorException);
        ASSERT_EQ(c.alerts, owner.alerts.size());
        if (c.alerts == 1) {
            EXPECT_EQ(304, owner.alerts[0].number);
            EXPECT_EQ(NoTranslationEnginesMessage(), owner.alerts[0].text0);
            EXPECT_EQ("", owner.alerts[0].text1);
            EXPECT_NE(std::string::npos, owner.alerts[0].text0.find("No translation engines could be found"));
        }
        // The next request tries again.
        EXPECT_THROW(owner.CurrentEngine(), SilentErrorException);
        // A failed search is not remembered: the second request searches and alerts again, so 1
        // becomes 2 and 0 stays 0.
        EXPECT_EQ(2 * c.alerts, owner.alerts.size());
    }

    // Without any locator the same holds.
    ASSERT_EQ(0, testing::RunBuiltProgram("mvregsvr", {"/u", testing::BuiltFile("libTZTranslationEngineLocator.so")}));
    OwnerPrefFile().WriteString("CurrentLanguagePair", "");
    // The same owner is used again after the engine is installed below, which shows that its
    // earlier failure does not block a later success.
    TestOwner owner;
    EXPECT_THROW(owner.CurrentSpecification(), SilentErrorException);
    EXPECT_EQ(1u, owner.alerts.size());

    // With the engine installed the owner finds it at the next request.
    ASSERT_EQ(0, testing::RunBuiltProgram("mvregsvr", {testing::BuiltFile("libTZTranslationEngineLocator.so")}));
    InstallEngine();
    EXPECT_EQ(kEngineFullName, owner.CurrentSpecification().FullNameA());
}

TEST_F(TranslationEngineSuiteOwnerTest, SavedPreferencesReachTheRunningEngineFromThePlaceInUse) {
    InstallEngine();
    TestOwner owner;
    const EngineSpecWrapper spec = owner.CurrentSpecification();
    // The value before anything is saved, and the mark that tells defaults from stored preferences
    // in the steps below.
    EXPECT_EQ(u"Desu", EnginePreference(owner, u"Politeness"));

    // Saved to the shared place, which is in use: the engine takes them.
    ComPtr<IDispatch> edited = owner.GetEngineConfiguration(spec);
    SetPreference(edited.Get(), u"Politeness", u"Dearu");
    // Stores the preferences and also passes them to the running engine, because the place written
    // to is the one in use.
    owner.SetEngineConfiguration(spec, edited.Get());
    EXPECT_EQ(u"Dearu", EnginePreference(owner, u"Politeness"));
    std::vector<BYTE> shared;
    ASSERT_TRUE(MVPrefsFile_TranslationEnginePrefs().ReadBinary(kEngineFullName, shared));

    // Saved to the other place: the engine keeps what it has.
    SetPreference(edited.Get(), u"Politeness", u"Masu");
    // The first argument true selects the local place, while the owner still uses the shared one.
    // The two places now hold different values, Masu and Dearu, which the switch below depends on.
    owner.SaveEngineConfigurationTo(true, spec, edited.Get());
    EXPECT_EQ(u"Dearu", EnginePreference(owner, u"Politeness"));

    // Switching places: the engine takes the other place's preferences, and
    // they are stored there again; the shared value stays as it was.
    owner.SetStoreEngineConfigurationLocally(true);
    EXPECT_TRUE(owner.StoreEngineConfigurationLocally());
    EXPECT_EQ(u"Masu", EnginePreference(owner, u"Politeness"));
    std::vector<BYTE> sharedAfter;
    ASSERT_TRUE(MVPrefsFile_TranslationEnginePrefs().ReadBinary(kEngineFullName, sharedAfter));
    // Comparing the bytes shows that switching did not write the engine's new preferences over the
    // shared ones.
    EXPECT_EQ(shared, sharedAfter);

    owner.SetStoreEngineConfigurationLocally(false);
    EXPECT_EQ(u"Dearu", EnginePreference(owner, u"Politeness"));

    // A new engine of the owner is configured from the place in use.
    owner.ReleaseEngine();
    // The call makes a new engine, which would have Desu if nothing were applied, so Dearu must
    // come from the shared place.
    EXPECT_EQ(u"Dearu", EnginePreference(owner, u"Politeness"));
}

TEST_F(TranslationEngineSuiteOwnerTest, TheDefaultsWhenTheNewPlaceHoldsNone) {
    InstallEngine();
    TestOwner owner;
    const EngineSpecWrapper spec = owner.CurrentSpecification();
    ComPtr<IDispatch> edited = owner.GetEngineConfiguration(spec);
    SetPreference(edited.Get(), u"Politeness", u"Dearu");
    // Only the shared place is filled here; the local one stays without a value for this engine.
    owner.SetEngineConfiguration(spec, edited.Get());
    ASSERT_EQ(u"Dearu", EnginePreference(owner, u"Politeness"));

    owner.SetStoreEngineConfigurationLocally(true);
    // The engine goes back to its defaults instead of carrying Dearu over from the place it
    // leaves.
    EXPECT_EQ(u"Desu", EnginePreference(owner, u"Politeness"));
    std::vector<BYTE> local;
    // The switch also stores a configuration in the new place, so it is no longer without one
    // afterwards.
    EXPECT_TRUE(OwnerPrefFile().ReadBinary(kEngineFullName, local));
}

TEST_F(TranslationEngineSuiteOwnerTest, AnotherProgramsChoiceDropsTheEngineButKeepsTheSpec) {
    InstallEngine();
    TestOwner owner;
    // Holding this reference keeps the first engine alive, so the later comparison cannot be
    // misled by a reused address.
    ComPtr<IDispatch> first = owner.CurrentEngine();
    EXPECT_FALSE(owner.RefreshIfEngineNameChanged());
    EXPECT_TRUE(owner.HasEngine());

    // Written past the owner, as another program sharing the location would do it.
    OwnerPrefFile().WriteString("CurrentEngineFullName", "Some Other Engine 2.0");
    EXPECT_TRUE(owner.RefreshIfEngineNameChanged());
    EXPECT_FALSE(owner.HasEngine());
    ComPtr<IDispatch> second = owner.CurrentEngine();
    EXPECT_FALSE(IsSameObject(first.Get(), second.Get()));
    // The specification was kept, so the new engine is of the same kind as before, and making it
    // writes its own name over the foreign one.
    EXPECT_EQ(kEngineFullName, owner.StoredEngineFullName());

    owner.engineFailed = true;
    OwnerPrefFile().WriteString("CurrentEngineFullName", "Some Other Engine 2.0");
    // With engineFailed set, the same mismatch is left alone and the running engine is kept.
    EXPECT_FALSE(owner.RefreshIfEngineNameChanged());
    EXPECT_TRUE(owner.HasEngine());
}

TEST_F(TranslationEngineSuiteOwnerTest, ObjectsAndSpecsTheProgramGives) {
    InstallEngine();
    TestOwner owner;
    ComPtr<IDispatch> engine = owner.CurrentEngine();

    // The current engine's own spec keeps the running engine.
    owner.SetEngineSpecification(EngineSpecWrapper(owner.CurrentSpecificationObject().Get()));
    EXPECT_TRUE(owner.HasEngine());
    EXPECT_EQ(engine.Get(), owner.CurrentEngine().Get());

    // Given preferences are never replaced by stored ones, not even in a
    // later engine.
    const EngineSpecWrapper spec = owner.CurrentSpecification();
    ComPtr<IDispatch> stored = owner.GetEngineConfiguration(spec);
    SetPreference(stored.Get(), u"Politeness", u"Masu");
    // Stores a value that differs from both the default and the one given below, so the last check
    // can tell the three sources apart.
    owner.SetEngineConfiguration(spec, stored.Get());
    ASSERT_EQ(u"Masu", EnginePreference(owner, u"Politeness"));
    ComPtr<IDispatch> mine;
    ASSERT_EQ(S_OK, engine.As<ITranslationEngine3>()->GetDefaultPreferences(mine.ReleaseAndGetAddressOf()));
    SetPreference(mine.Get(), u"Politeness", u"Dearu");
    const EngineSpecWrapper located = DefaultEngineForLanguagePair("English to Japanese");
    owner.SetEngineObjects(engine.Get(), mine.Get(), located.Object());
    // Handing over preferences turns off the use of stored ones, and the flag stays in force for
    // engines made later.
    EXPECT_FALSE(owner.applyStoredConfiguration);
    EXPECT_EQ(kEngineFullName, owner.changes.back());
    EXPECT_EQ(mine.Get(), owner.CurrentPreferences().Get());
    owner.ReleaseEngine();
    EXPECT_FALSE(IsSameObject(engine.Get(), owner.CurrentEngine().Get()));
    // Desu is the default. The stored Masu was not applied, and the given Dearu went with the
    // engine that was released.
    EXPECT_EQ(u"Desu", EnginePreference(owner, u"Politeness"));

    // The engine names no preferences editor.
    EXPECT_FALSE(TranslationEngineSuiteOwner::PreferencesEditorForSpecification(EngineSpecWrapper()));
    EXPECT_THROW(owner.CreatePreferencesEditor(), TranslationPreferencesCreationError_NotSupported);
}

}  // namespace
}  // namespace mv::client
