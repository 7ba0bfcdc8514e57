// The multilingual proxy's engine: through the real locator and the real
// engine registered in the test's registry, and with small doubles where
// only a double can answer as the case needs.

#include "webproxy/tenzo/engine_through_locator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clientbase/appbase/shared_pref_files.h"
#include "clientbase/engine/persist_stream_registry.h"
#include "clientbase/engine/translation_engine_object_suite.h"
#include "interfaces/engine_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/com/apartment.h"
#include "platform/com/bstr.h"
#include "platform/com/com_object.h"
#include "platform/win32/codepage.h"
#include "testsupport/built_programs.h"
#include "testsupport/stub_engine.h"
#include "webproxy/tenzo/tenzo_proxy_pref_files.h"

namespace mv::webproxy {
namespace {

// The value name under which a configuration is stored. It has to equal the name looked up when
// the engine is created, or the stored markers below would never show up in an engine.
constexpr char kEngineFullName[] = "Tenzo Ruriz E to J Translation Engine 1.0";

// Dictionaries named "bad..." fail their check, "odd..." pass with S_FALSE.
class FakePreferences final : public mv::testing::StoredTranslationPreferences {
public:
    HRESULT Validate(IDispatch*) override { return S_OK; }
    HRESULT ValidateDictionary(BSTR name, IDispatch*) override {
        const std::u16string_view text = BstrView(name);
        // S_FALSE is a success code: a check with SUCCEEDED keeps the "odd" entries, while a
        // comparison with S_OK would drop them.
        if (text.starts_with(u"bad")) return E_FAIL;
        return text.starts_with(u"odd") ? S_FALSE : S_OK;
    }
};

// An engine of the oldest kind: it names no target language.
class OldestEngine final : public atl::DispatchObject<atl::DispatchImpl<ITranslationEngine>> {
public:
    // The methods can all refuse, because what matters is the interface list: only
    // ITranslationEngine is implemented, so a query for a newer interface fails.
    HRESULT GetPreferences(IUnknown**) override { return E_NOTIMPL; }
    HRESULT SetPreferences(IUnknown*) override { return E_NOTIMPL; }
    HRESULT GetDefaultPreferences(IUnknown**) override { return E_NOTIMPL; }
    HRESULT Translate(BSTR, BSTR*) override { return E_NOTIMPL; }
    HRESULT Translate1(BSTR, IUnknown*, BSTR*) override { return E_NOTIMPL; }
    HRESULT StartTranslation(IUnknown*, IUnknown*, IUnknown*, IUnknown*, IDispatch**) override { return E_NOTIMPL; }
};

std::u16string PreferenceOf(IDispatch* preferences, const char16_t* name) {
    const ComPtr<ITranslationPreferences2> access = ComPtr<IDispatch>(preferences).As<ITranslationPreferences2>();
    Bstr value;
    // The marker keeps a failed read apart from a value that is present but empty, which is how a
    // dictionary list ends.
    if (FAILED(access->get_Preference(Bstr(name).Get(), value.ReleaseAndGetAddressOf()))) return u"<missing>";
    return value.Str();
}

void SetPreference(IDispatch* preferences, const char16_t* name, const char16_t* value) {
    const ComPtr<ITranslationPreferences2> access = ComPtr<IDispatch>(preferences).As<ITranslationPreferences2>();
    // A failing ASSERT leaves only this helper; the calling test is marked as failed but runs on.
    ASSERT_EQ(S_OK, access->put_Preference(Bstr(name).Get(), Bstr(value).Get()));
}

// The preferences the engine translates with.
ComPtr<IDispatch> EnginePreferences(const ComPtr<IDispatch>& engine) {
    ComPtr<IDispatch> preferences;
    // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
    EXPECT_EQ(S_OK, engine.As<ITranslationEngine3>()->get_Preferences(preferences.ReleaseAndGetAddressOf()));
    return preferences;
}

std::string StoredValue(const char* name) {
    // Stays empty when the value is missing, so callers cannot tell a missing value from an empty
    // one.
    std::string text;
    HTTPProxyTranslationPrefFile().ReadString(name, text);
    return text;
}

class EngineThroughLocatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        // Every test starts without a stored pair, switch or local configuration. The result is
        // not checked, since the key may not exist yet.
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Merovance\\TenzoMulti");
        // Registers the locator alone. The engine is a separate step, InstallEngine, so that a
        // test can also run without one.
        ASSERT_EQ(0, testing::RunBuiltProgram("mvregsvr", {testing::BuiltFile("libTZTranslationEngineLocator.so")}));
    }
    // The locals of the test body are gone by now, so their interface pointers were released while
    // COM was still initialised.
    void TearDown() override { CoUninitialize(); }

    static void InstallEngine() { ASSERT_EQ(0, testing::RunBuiltProgram("TenzoEngine", {"/RegServer"})); }

    // A configuration of the installed engine, stored under its full name.
    static void StoreConfiguration(client::RegistryInterface& file, const char16_t* marker,
                                   const std::vector<std::u16string>& dictionaries) {
        // Starts from the installed engine's own preferences, so the saved stream is one that this
        // engine can load again.
        client::TranslationEngineObjectSuite suite(client::DefaultEngineForLanguagePair("English to Japanese"));
        const ComPtr<IDispatch> preferences = suite.GetPreferences();
        // Both markup switches are stored as "0" on purpose: an engine that later reports "1"
        // shows that they were turned on after loading.
        SetPreference(preferences.Get(), u"HTML", u"0");
        SetPreference(preferences.Get(), u"SGML", u"0");
        // A preference made up for these tests; its value tells which of the two stores a
        // configuration was loaded from.
        SetPreference(preferences.Get(), u"ProxyTestMarker", marker);
        // The index is written as a single character, '0' plus i, so this works for at most ten
        // dictionaries.
        for (std::size_t i = 0; i < dictionaries.size(); ++i)
            SetPreference(preferences.Get(), (u"Dictionary_" + std::u16string(1, char16_t(u'0' + i))).c_str(),
                          dictionaries[i].c_str());
        client::SavePersistStreamToRegistry(preferences.Get(), file, kEngineFullName);
    }
};

TEST_F(EngineThroughLocatorTest, WithoutAConfigurationTheDefaultEngineIsTakenAndItsPairStored) {
    InstallEngine();
    // The configuration is empty and no pair is stored either, which leaves the default engine as
    // the choice.
    const ComPtr<IDispatch> engine = CreateEngineThroughLocator("");
    ASSERT_TRUE(engine);
    EXPECT_EQ("English to Japanese", StoredValue(kCurrentLanguagePairValue));
    EXPECT_EQ("English to Japanese", ReadCurrentLanguagePair());
    // Starts as true so that the false expected below can only come from the registry, and the
    // true result of ReadBool shows that the value now exists.
    bool local = true;
    EXPECT_TRUE(HTTPProxyTranslationPrefFile().ReadBool(kStoreEngineConfigurationLocallyValue, local));
    EXPECT_FALSE(local) << "written as 0 when first asked";
    const ComPtr<IDispatch> preferences = EnginePreferences(engine);
    EXPECT_EQ(u"1", PreferenceOf(preferences.Get(), u"HTML"));
    EXPECT_EQ(u"1", PreferenceOf(preferences.Get(), u"SGML"));
    EXPECT_EQ(u"Japanese", EngineTargetLanguageName(engine.Get()));

    Bstr translation;
    ASSERT_EQ(S_OK, engine.As<ITranslationEngine3>()->Translate(Bstr(u"<p>I have a book.</p>").Get(),
                                                                  translation.ReleaseAndGetAddressOf()));
    // Only the word for "book" is looked for, so the rest of the sentence may change with the
    // engine's dictionaries.
    EXPECT_NE(std::u16string::npos, translation.Str().find(u"本")) << std::string(ToNarrow(translation.Str()));
}

TEST_F(EngineThroughLocatorTest, AResolvingConfigurationLeavesTheCurrentPairAlone) {
    InstallEngine();
    // Not a real language pair, so any write by the engine creation would show.
    HTTPProxyTranslationPrefFile().WriteString(kCurrentLanguagePairValue, "kept");
    ASSERT_TRUE(CreateEngineThroughLocator("English to Japanese"));
    EXPECT_EQ("kept", StoredValue(kCurrentLanguagePairValue));
    // A pair that no engine serves is no error: the default engine steps in.
    ASSERT_TRUE(CreateEngineThroughLocator("English to Korean"));
    // The fallback does store its pair: "kept" is replaced by that of the default engine, not by
    // the pair that was asked for.
    EXPECT_EQ("English to Japanese", StoredValue(kCurrentLanguagePairValue));
}

TEST_F(EngineThroughLocatorTest, TheStoredConfigurationComesFromThePlaceTheSwitchChooses) {
    InstallEngine();
    client::MVPrefsFile_TranslationEnginePrefs shared;
    HTTPProxyTranslationPrefFile local;
    // Both stores get a configuration under the same full name, differing only in the marker, so
    // nothing but the switch can decide which one is loaded.
    StoreConfiguration(shared, u"shared", {});
    StoreConfiguration(local, u"local", {});

    ComPtr<IDispatch> preferences = EnginePreferences(CreateEngineThroughLocator(""));
    EXPECT_EQ(u"shared", PreferenceOf(preferences.Get(), u"ProxyTestMarker")) << "switch missing: the shared key";
    EXPECT_EQ(u"1", PreferenceOf(preferences.Get(), u"HTML")) << "a stored \"0\" never switches markup off";
    EXPECT_EQ(u"1", PreferenceOf(preferences.Get(), u"SGML"));

    local.WriteInt(kStoreEngineConfigurationLocallyValue, 1);
    // A new engine is created after the switch changes, because the stored configuration is
    // applied during creation; the engine made earlier would not show the change.
    preferences = EnginePreferences(CreateEngineThroughLocator(""));
    EXPECT_EQ(u"local", PreferenceOf(preferences.Get(), u"ProxyTestMarker"));
    EXPECT_EQ(u"1", PreferenceOf(preferences.Get(), u"HTML"));
}

TEST_F(EngineThroughLocatorTest, AStoredDictionaryThatNoLongerOpensIsDroppedFromTheEngineOnly) {
    InstallEngine();
    client::MVPrefsFile_TranslationEnginePrefs shared;
    client::TranslationEngineObjectSuite suite(client::DefaultEngineForLanguagePair("English to Japanese"));
    // The dictionary the installed engine uses by default serves as the entry that must pass the
    // check.
    const std::u16string system = PreferenceOf(suite.GetPreferences().Get(), u"Dictionary_0");
    // Rules out the helper's failure marker, which would otherwise be stored as a dictionary name.
    ASSERT_NE(u"<missing>", system);
    // The missing file comes first, so dropping it must also move the good entry from Dictionary_1
    // to Dictionary_0.
    StoreConfiguration(shared, u"m", {u"/nonexistent/gone.dic", system});
    // The raw bytes are kept so that any write to the stored configuration shows, even one that
    // changes no preference checked here.
    std::vector<BYTE> before;
    ASSERT_TRUE(shared.ReadBinary(kEngineFullName, before));

    const ComPtr<IDispatch> preferences = EnginePreferences(CreateEngineThroughLocator(""));
    EXPECT_EQ(system, PreferenceOf(preferences.Get(), u"Dictionary_0"));
    // The freed slot has to be emptied as well, or the good dictionary would be listed twice.
    EXPECT_EQ(u"", PreferenceOf(preferences.Get(), u"Dictionary_1"));
    std::vector<BYTE> after;
    ASSERT_TRUE(shared.ReadBinary(kEngineFullName, after));
    EXPECT_EQ(before, after) << "the stored configuration is only read";
}

TEST_F(EngineThroughLocatorTest, NoEngineInstalledCannotStart) {
    // An earlier test of the same process may have installed it.
    testing::RunBuiltProgram("TenzoEngine", {"/UnregServer"});
    // With no engine at all there is nothing to fall back on, so an empty and a named
    // configuration fail alike.
    EXPECT_THROW(CreateEngineThroughLocator(""), CannotStartEngineException);
    EXPECT_THROW(CreateEngineThroughLocator("English to Japanese"), CannotStartEngineException);
    // The failed attempts must not leave a pair behind.
    EXPECT_EQ("", ReadCurrentLanguagePair());
}

TEST(RemoveInvalidDictionariesTest, FailingEntriesGoAndTheRestAreRenumbered) {
    struct Case {
        const char* what;
        std::vector<std::u16string> list;
        std::vector<std::u16string> kept;
    };
    // In the first row a.dic stays at 0, bad.dic at 1 goes and c.dic moves from 2 to 1.
    const Case cases[] = {
        {"second of three fails", {u"a.dic", u"bad.dic", u"c.dic"}, {u"a.dic", u"c.dic"}},
        {"S_FALSE keeps", {u"odd.dic", u"bad.dic"}, {u"odd.dic"}},
        {"all fail", {u"bad1.dic", u"bad2.dic"}, {}},
        {"empty list", {}, {}},
    };
    for (const Case& c : cases) {
        const ComPtr<FakePreferences> preferences = MakeComObject<FakePreferences>();
        for (std::size_t i = 0; i < c.list.size(); ++i)
            preferences->values[u"Dictionary_" + std::u16string(1, char16_t(u'0' + i))] = c.list[i];
        RemoveInvalidDictionaries(preferences.As<IUnknown>().Get());
        for (std::size_t i = 0; i < c.kept.size(); ++i)
            EXPECT_EQ(c.kept[i], preferences->values[u"Dictionary_" + std::u16string(1, char16_t(u'0' + i))])
                << c.what;
        // The index is the number of kept entries. In the first row that is 2, the slot that held
        // c.dic before it moved, so a stale copy there would fail.
        EXPECT_EQ(u"", preferences->values[u"Dictionary_" + std::u16string(1, char16_t(u'0' + c.kept.size()))])
            << c.what << ": the list ends with an empty value";
    }
    // Null is accepted and does nothing; the test only needs the call to return.
    RemoveInvalidDictionaries(nullptr);
}

TEST(EngineTargetLanguageNameTest, AnEngineThatNamesNoTargetLanguageFails) {
    const ComPtr<OldestEngine> engine = MakeComObject<OldestEngine>();
    // A try block is used because the thrown object is a plain HRESULT whose value has to be
    // compared, and EXPECT_THROW checks the type alone.
    try {
        EngineTargetLanguageName(engine.As<IUnknown>().Get());
        // FAIL returns from the test, so reaching this line means that nothing was thrown.
        FAIL() << "no error";
    } catch (HRESULT result) {
        EXPECT_EQ(E_NOINTERFACE, result);
    }
}

}  // namespace
}  // namespace mv::webproxy
