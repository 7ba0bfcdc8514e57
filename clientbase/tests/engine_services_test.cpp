/*
 * Drives the feature query, preference persistence and dictionary-list helpers, both against the
 * real TenzoEngine COM server and against small local objects that implement only an older
 * interface. The fixture starts COM, registers the server and creates an engine before each test
 * body; tests then take preferences objects from that engine through DefaultPreferences.
 * Persistence is judged on raw bytes: an object is saved to a value in a PrefFile, and the value
 * is read back and compared. The TestPrefFile objects share one location, so distinct value names
 * keep saved states apart.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "clientbase/appbase/pref_file.h"
#include "clientbase/engine/dictionary_list_prefs.h"
#include "clientbase/engine/features_supported_helper.h"
#include "clientbase/engine/persist_stream_registry.h"
#include "interfaces/engine_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/bstr.h"
#include "platform/com/com_object.h"
#include "platform/com/stream.h"
#include "testsupport/built_programs.h"

namespace mv::client {
namespace {

// Activation may pick an in-process server, a handler or a separate server process, so the tests
// do not depend on how the engine is hosted.
constexpr DWORD kAnyContext = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER;

class EngineServicesTest : public ::testing::Test {
protected:
    // The order matters: the thread needs an apartment before it can activate anything, and the
    // server must be registered before its ProgID can be looked up. A failed ASSERT here skips the
    // test body, but TearDown still runs.
    void SetUp() override {
        // SUCCEEDED rather than S_OK, because S_FALSE (COM already initialised on this thread) is
        // a success too and also needs its CoUninitialize.
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        ASSERT_EQ(0, testing::RunBuiltProgram("TenzoEngine", {"/RegServer"}));
        ASSERT_EQ(S_OK, CreateInstance(u"TenzoEngine.TranslationEngine.1", kAnyContext, &engine));
    }
    void TearDown() override {
        // The engine is a fixture member, so its own destructor would run after TearDown. It has
        // to be let go here, while COM is still up on this thread.
        engine.Reset();
        CoUninitialize();
    }

    // Uses EXPECT because ASSERT returns without a value, which does not compile in a function
    // that returns something.
    ComPtr<IDispatch> DefaultPreferences() {
        ComPtr<ITranslationEngine3> newest = engine.As<ITranslationEngine3>();
        ComPtr<IDispatch> preferences;
        EXPECT_EQ(S_OK, newest->GetDefaultPreferences(preferences.ReleaseAndGetAddressOf()));
        return preferences;
    }

    ComPtr<IDispatch> engine;
};

// Each instance names the same location, so a value written through one is visible through
// another.
class TestPrefFile : public PrefFile {
public:
    TestPrefFile() { SetLocation("Merovance", "TestApp", "Engines"); }
};

// An engine of the features interface alone, which claims every feature.
class ClaimingEngine final : public atl::DispatchObject<atl::DispatchImpl<IFeaturesSupported>> {
public:
    // Says yes to whatever it is asked, so a false answer seen through the helper must come from
    // the helper's own checks.
    HRESULT FeatureSupported(BSTR, LONG* supported) override {
        *supported = 1;
        return S_OK;
    }
};

TEST_F(EngineServicesTest, FeaturesOfTheRealEngineAndOfAnOlderOne) {
    IFeaturesSupportedHelper real(engine.Get());
    EXPECT_TRUE(real.FeatureSupported(u"SupportPOSSetting"));
    EXPECT_TRUE(real.FeatureSupported(u"SupportAlternateSentence"));
    // An unknown name has to come back false, which shows that the two answers above are not a
    // blanket yes.
    EXPECT_FALSE(real.FeatureSupported(u"NoSuchFeatureAnywhere"));

    ComPtr<ClaimingEngine> claiming = MakeComObject<ClaimingEngine>();
    IFeaturesSupportedHelper older(static_cast<IFeaturesSupported*>(claiming.Get()));
    EXPECT_FALSE(older.FeatureSupported(u"SupportPOSSetting"));  // no IPOSSettingRegistry
    EXPECT_FALSE(older.FeatureSupported(u"SupportAlternateSentence"));
    // A name without an extra condition gets the object's own answer, so the two refusals above
    // are specific to those names.
    EXPECT_TRUE(older.FeatureSupported(u"Anything"));

    ComPtr<IDispatch> preferences = DefaultPreferences();
    // Construction stands outside the try block: an object without the features interface is
    // accepted here, and the exception is expected from the query.
    IFeaturesSupportedHelper none(preferences.Get());
    try {
        none.FeatureSupported(u"Anything");
        ADD_FAILURE() << "no exception";
    } catch (HRESULT result) {
        EXPECT_EQ(E_NOINTERFACE, result);
    }
}

// Turns an object's state into comparable bytes. Each call overwrites the value "Probe", which
// keeps it clear of the values the tests themselves store, and returns a copy that later calls do
// not disturb.
std::vector<BYTE> Saved(IDispatch* preferences) {
    TestPrefFile file;
    SavePersistStreamToRegistry(preferences, file, "Probe");
    std::vector<BYTE> bytes;
    EXPECT_TRUE(file.ReadBinary("Probe", bytes));
    return bytes;
}

TEST_F(EngineServicesTest, PreferencesSavedToTheValueReloadByteForByte) {
    ComPtr<IDispatch> preferences = DefaultPreferences();
    ComPtr<ITranslationPreferences2> named = preferences.As<ITranslationPreferences2>();
    ASSERT_TRUE(named);
    // Sets one preference explicitly, so the reload can be checked by name as well as by bytes.
    ASSERT_EQ(S_OK, named->put_Preference(Bstr(u"Politeness").Get(), Bstr(u"Dearu").Get()));

    TestPrefFile file;
    SavePersistStreamToRegistry(preferences.Get(), file, "Tenzo Ruriz E to J Translation Engine 1.0");
    std::vector<BYTE> stored;
    ASSERT_TRUE(file.ReadBinary("Tenzo Ruriz E to J Translation Engine 1.0", stored));

    // The reload goes into a preferences object requested anew, and is checked twice: the one
    // preference by name, then the whole state by saving it again.
    ComPtr<IDispatch> fresh = DefaultPreferences();
    LoadPersistStreamFromRegistry(fresh.Get(), file, "Tenzo Ruriz E to J Translation Engine 1.0");
    Bstr politeness;
    ASSERT_EQ(S_OK, fresh.As<ITranslationPreferences2>()->get_Preference(Bstr(u"Politeness").Get(),
                                                                          politeness.ReleaseAndGetAddressOf()));
    EXPECT_EQ(u"Dearu", politeness.Str());
    EXPECT_EQ(stored, Saved(fresh.Get()));

    // A value longer than the stream's data still loads.
    std::vector<BYTE> padded = stored;
    // Adds 64 zero bytes, so a 200-byte stream would become a 264-byte value. Saving the loaded
    // object must give the original 200 bytes again, without the padding.
    padded.resize(stored.size() + 64, 0);
    file.WriteBinary("Padded", padded.data(), padded.size());
    ComPtr<IDispatch> third = DefaultPreferences();
    LoadPersistStreamFromRegistry(third.Get(), file, "Padded");
    EXPECT_EQ(stored, Saved(third.Get()));
}

TEST_F(EngineServicesTest, AMissingValueLeavesTheObjectAsItWas) {
    ComPtr<IDispatch> preferences = DefaultPreferences();
    const std::vector<BYTE> before = Saved(preferences.Get());
    TestPrefFile file;
    // Neither load may throw, with an object or with a null one: an escaping exception would fail
    // the test. The bytes compared below show that the object kept its state.
    LoadPersistStreamFromRegistry(preferences.Get(), file, "Missing");
    LoadPersistStreamFromRegistry(nullptr, file, "Missing");
    EXPECT_EQ(before, Saved(preferences.Get()));

    // A damaged value raises nothing (the preferences object's own rule
    // empties it), and an object without IPersistStream cannot be saved.
    const BYTE junk[5] = {1, 2, 3, 4, 5};
    file.WriteBinary("Junk", junk, sizeof junk);
    LoadPersistStreamFromRegistry(preferences.Get(), file, "Junk");
    EXPECT_THROW(SavePersistStreamToRegistry(engine.Get(), file, "Engine"), HRESULT);
}

// A preferences object of the older interface only, over a plain map.
class OlderPreferences final : public atl::DispatchObject<atl::DispatchImpl<ITranslationPreferences>> {
public:
    // Public so that a test can look at the stored names directly, without going through the
    // interface.
    std::map<std::u16string, std::u16string> values;

    // An unknown name gives E_INVALIDARG and leaves the out argument alone. A known one hands out
    // a newly made BSTR; Detach passes its ownership to the caller, who must free it.
    HRESULT GetPreference(BSTR name, BSTR* value) override {
        auto found = values.find(std::u16string(BstrView(name)));
        if (found == values.end()) return E_INVALIDARG;
        *value = Bstr(std::u16string_view(found->second)).Detach();
        return S_OK;
    }
    // Setting an empty text keeps an entry with an empty value. Reading that name afterwards
    // therefore succeeds, unlike reading a name that was never set.
    HRESULT SetPreference(BSTR name, BSTR value) override {
        values[std::u16string(BstrView(name))] = std::u16string(BstrView(value));
        return S_OK;
    }
    // Only get and set do real work. The others refuse, so a helper that came to depend on one of
    // them would receive a failure code here.
    HRESULT ClearPreference(BSTR) override { return E_NOTIMPL; }
    HRESULT ClearAllPreferences() override { return E_NOTIMPL; }
    HRESULT GetIthPreferenceTag(int, BSTR*) override { return E_NOTIMPL; }
    HRESULT IncrementChangeCount() override { return E_NOTIMPL; }
    HRESULT GetChangeCount(int*) override { return E_NOTIMPL; }
    HRESULT Clone(IUnknown**) override { return E_NOTIMPL; }
    HRESULT MergeInPreferences(IUnknown*) override { return E_NOTIMPL; }
    HRESULT Validate(IUnknown*) override { return E_NOTIMPL; }
    HRESULT ValidateDictionary(BSTR, IUnknown*) override { return E_NOTIMPL; }
};

using Names = std::vector<std::u16string>;

TEST_F(EngineServicesTest, DictionaryListsOfTheRealPreferences) {
    ComPtr<IDispatch> preferences = DefaultPreferences();
    DictionaryListPrefs list(preferences.Get());
    // The names are the prefix plus a position counted from 0: two paths become Dictionary_0 and
    // Dictionary_1, and Dictionary_2 reads as empty.
    list.WriteNumbered(u"Dictionary_", {u"/data/a.sdej", u"/data/mine.mvuej"});
    EXPECT_EQ(u"/data/a.sdej", list.GetPreference(u"Dictionary_0"));
    EXPECT_EQ(u"/data/mine.mvuej", list.GetPreference(u"Dictionary_1"));
    EXPECT_EQ(u"", list.GetPreference(u"Dictionary_2"));
    EXPECT_EQ((Names{u"/data/a.sdej", u"/data/mine.mvuej"}), GetDictionaryNames(preferences.Get()));
    // Of the two files only the .mvuej one counts as a user dictionary, while the full list above
    // holds both, in their numbered order.
    EXPECT_EQ((Names{u"/data/mine.mvuej"}), GetUserDictionaryNames(preferences.Get()));

    // A gap ends the list.
    list.SetPreference(u"Dictionary_1", u"");
    // Slot 1 is now empty and slot 2 is filled. Reading stops at slot 1, so late.sdej is not
    // reported although its preference is set.
    list.SetPreference(u"Dictionary_2", u"/data/late.sdej");
    EXPECT_EQ((Names{u"/data/a.sdej"}), list.ReadDictionaryList());
    DictionaryMenuList menu(preferences.Get());
    EXPECT_EQ((Names{u"/data/a.sdej"}), menu.names);
    // The one name left came from Dictionary_0, and the menu lists the matching index 0.
    EXPECT_EQ((std::vector<int>{0}), menu.indices);
}

TEST_F(EngineServicesTest, OlderPreferencesKnowUserDictionariesByTheirExtension) {
    ComPtr<OlderPreferences> older = MakeComObject<OlderPreferences>();
    IDispatch* object = static_cast<ITranslationPreferences*>(older.Get());
    // Mixes extensions on purpose: .DIC and .mvu are picked as user dictionaries, .sd and .td are
    // not. The upper-case one shows that lower case is not required, and the result keeps the
    // order of the list.
    DictionaryListPrefs(object).WriteNumbered(u"Dictionary_", {u"sys.sd", u"Mine.DIC", u"other.mvu", u"x.td"});
    EXPECT_EQ(u"", older->values[u"Dictionary_4"]);
    EXPECT_EQ((Names{u"Mine.DIC", u"other.mvu"}), GetUserDictionaryNames(object));
    // A null object gives an empty list instead of an exception.
    EXPECT_TRUE(GetDictionaryNames(nullptr).empty());
}

}  // namespace
}  // namespace mv::client
