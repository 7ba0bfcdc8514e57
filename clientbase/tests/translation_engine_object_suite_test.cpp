#include <gtest/gtest.h>

#include <string>

#include "clientbase/engine/translation_engine_object_suite.h"
#include "interfaces/engine_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/bstr.h"
#include "platform/com/com_object.h"
#include "platform/com/registry_access.h"
#include "interfaces/preferences_editor.h"
#include "interfaces/preferences_editor_dispatch.h"
#include "platform/atl/server/class_factory.h"
#include "testsupport/built_programs.h"

namespace mv::client {
namespace {

// Lets activation use whichever kind of server is registered, inside this process or as a separate
// program.
constexpr DWORD kAnyContext = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER;

// A description whose engines are real engines of the build (or none).
class CountingSpecification final
    : public atl::DispatchObject<atl::DispatchImpl<ITranslationEngineSpecification>> {
public:
    // Raised before the activation call, so it counts attempts, including one that fails.
    int enginesMade = 0;
    // When false, the engine request succeeds but hands back a null pointer.
    bool givesEngine = true;
    std::u16string editorProgId;

    HRESULT get_FullName(BSTR* out) override { return Put(u"Counting 1.0", out); }
    HRESULT get_VersionIndependentFullName(BSTR* out) override { return Put(u"Counting", out); }
    HRESULT get_FamilyName(BSTR* out) override { return Put(u"", out); }
    HRESULT get_MajorVersionName(BSTR* out) override { return Put(u"1.0", out); }
    HRESULT get_DetailedVersionInfo(BSTR* out) override { return Put(u"", out); }
    HRESULT get_LanguagePair(BSTR* out) override { return Put(u"English to Japanese", out); }
    HRESULT get_SourceLanguage(BSTR* out) override { return Put(u"English", out); }
    HRESULT get_TargetLanguage(BSTR* out) override { return Put(u"Japanese", out); }
    HRESULT get_TranslationEngineProgID(BSTR* out) override { return Put(u"", out); }
    HRESULT get_PreferencesEditorProgID(BSTR* out) override { return Put(editorProgId, out); }
    HRESULT get_DictionaryBrowserProgID(BSTR* out) override { return Put(u"", out); }
    HRESULT get_UserDictionaryEditorProgID(BSTR* out) override { return Put(u"", out); }
    HRESULT get_TMAEditorProgID(BSTR* out) override { return Put(u"", out); }
    HRESULT get_FuzzyMatchEditorProgID(BSTR* out) override { return Put(u"", out); }
    HRESULT GetRemoteTranslationEngine(IDispatch** engine) override {
        *engine = nullptr;
        // S_OK with a null engine is the case in which a caller that checks only the HRESULT would
        // go wrong.
        if (!givesEngine) return S_OK;
        ++enginesMade;
        ComPtr<IDispatch> made;
        // Detach passes the reference on to the caller without releasing it. The activation result
        // is returned unchanged, so a failure reaches the suite as it is.
        const HRESULT result = CreateInstance(u"TenzoEngine.TranslationEngine.1", kAnyContext, &made);
        *engine = made.Detach();
        return result;
    }

private:
    // Allocates a new string for each call and gives up ownership through Detach, as COM out
    // parameters require: the caller frees it.
    static HRESULT Put(const std::u16string& text, BSTR* out) {
        *out = Bstr(std::u16string_view(text)).Detach();
        return S_OK;
    }
};

// An engine of the oldest interface only, keeping what it is given.
class OldestEngine final : public atl::DispatchObject<atl::DispatchImpl<ITranslationEngine>> {
public:
    ComPtr<IUnknown> kept;
    int setCalls = 0;

    // Copying kept adds a reference, and Detach hands that one to the caller, so the engine's own
    // reference stays. Before any SetPreferences call this yields null together with S_OK.
    HRESULT GetPreferences(IUnknown** preferences) override {
        *preferences = ComPtr<IUnknown>(kept).Detach();
        return S_OK;
    }
    // The count lets a test show that preferences were handed over exactly once, which the stored
    // pointer alone could not tell.
    HRESULT SetPreferences(IUnknown* preferences) override {
        ++setCalls;
        kept = preferences;
        return S_OK;
    }
    HRESULT GetDefaultPreferences(IUnknown** preferences) override;
    HRESULT Translate(BSTR, BSTR*) override { return E_NOTIMPL; }
    HRESULT Translate1(BSTR, IUnknown*, BSTR*) override { return E_NOTIMPL; }
    HRESULT StartTranslation(IUnknown*, IUnknown*, IUnknown*, IUnknown*, IDispatch**) override { return E_NOTIMPL; }

    ComPtr<IDispatch> defaults;
};

// Takes a reference for the caller just as GetPreferences does. With defaults left empty it
// reports success with a null pointer, which makes an engine without any preferences.
HRESULT OldestEngine::GetDefaultPreferences(IUnknown** preferences) {
    *preferences = ComPtr<IUnknown>(defaults.Get()).Detach();
    return S_OK;
}

// What the preferences editors of a test were asked.
struct EditorRecord {
    // Bit 0 is unused so that the bit number equals the version: 0b00110 stands for versions 1 and
    // 2.
    unsigned servedVersions = 0b11110;  // bit n: ITranslationPreferencesEditor<n> (1 = the first)
    int made = 0;
    int version = 0;  // the version SetPreferencesObject came through
    // Held without a reference and meant for comparing addresses only. It may dangle once the
    // suite has let go of the preferences.
    IDispatch* preferences = nullptr;
};
// Global because the class factory creates editors without arguments, so settings and results have
// to pass through shared state. A case that counts or reads it must reset it first.
EditorRecord g_editor;

// The members past slot 10 that each version declares; this test only hands
// over preferences, so they answer E_NOTIMPL.
template <class Interface>
class EditorExtras;

// The number in the name has to match the gap the interface declares, or override fails to
// compile. The gaps differ between versions, hence the differing lists below.
#define MV_EDITOR_RESERVED(n) \
    HRESULT Reserved##n() override { return E_NOTIMPL; }

// The primary template is declared without a body, so using an interface that has no
// specialization here is a compile error.
template <>
class EditorExtras<ITranslationPreferencesEditor> : public atl::DispatchImpl<ITranslationPreferencesEditor> {
public:
    HRESULT ShowPrefsDialog(LONG, BSTR, IDispatch*) override { return E_NOTIMPL; }
    MV_EDITOR_RESERVED(12) MV_EDITOR_RESERVED(13) MV_EDITOR_RESERVED(14)
    HRESULT SetFeatureFlag(BSTR, VARIANT_BOOL) override { return E_NOTIMPL; }
};

template <>
class EditorExtras<ITranslationPreferencesEditor2> : public atl::DispatchImpl<ITranslationPreferencesEditor2> {
public:
    HRESULT ShowPrefsDialog(LONG, BSTR, IDispatch*) override { return E_NOTIMPL; }
    // This version has a gap at 16 and none at 15, while the third has it the other way round, so
    // the lists cannot be shared.
    MV_EDITOR_RESERVED(12) MV_EDITOR_RESERVED(13) MV_EDITOR_RESERVED(14) MV_EDITOR_RESERVED(16)
    HRESULT SetFeatureFlag(BSTR, VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT SelectPanel(BSTR) override { return E_NOTIMPL; }
};

template <>
class EditorExtras<ITranslationPreferencesEditor3> : public atl::DispatchImpl<ITranslationPreferencesEditor3> {
public:
    HRESULT ShowPrefsDialog(LONG, BSTR, IDispatch*) override { return E_NOTIMPL; }
    MV_EDITOR_RESERVED(12) MV_EDITOR_RESERVED(13) MV_EDITOR_RESERVED(14) MV_EDITOR_RESERVED(15) MV_EDITOR_RESERVED(17)
    HRESULT SetFeatureFlag(BSTR, VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT SelectPanel(BSTR) override { return E_NOTIMPL; }
};

template <>
class EditorExtras<ITranslationPreferencesEditor4> : public atl::DispatchImpl<ITranslationPreferencesEditor4> {
public:
    // The fourth version takes one more object in this call, so the three-argument form of the
    // others would not override it.
    HRESULT ShowPrefsDialog(LONG, BSTR, IDispatch*, IDispatch*) override { return E_NOTIMPL; }
    MV_EDITOR_RESERVED(11) MV_EDITOR_RESERVED(13) MV_EDITOR_RESERVED(14) MV_EDITOR_RESERVED(15)
    MV_EDITOR_RESERVED(16) MV_EDITOR_RESERVED(17) MV_EDITOR_RESERVED(19)
    HRESULT SetFeatureFlag(BSTR, VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT SelectPanel(BSTR) override { return E_NOTIMPL; }
};

#undef MV_EDITOR_RESERVED

// Each instantiation overrides the members in its own base, so kVersion tells which interface a
// call came through. Overriding SetPreferencesObject once in the final class would serve all four
// bases and lose that difference.
template <class Interface, int kVersion>
class EditorVersion : public EditorExtras<Interface> {
public:
    HRESULT Edit(LONG, LONG* accepted) override {
        *accepted = 0;
        return S_OK;
    }
    HRESULT get_Title(BSTR* title) override {
        *title = nullptr;
        return S_OK;
    }
    HRESULT put_Title(BSTR) override { return S_OK; }
    HRESULT SetPreferencesObject(IDispatch* preferences) override {
        g_editor.version = kVersion;
        g_editor.preferences = preferences;
        return S_OK;
    }
};

// An editor serving the versions g_editor names.
class RecordingEditor final : public EditorVersion<ITranslationPreferencesEditor, 1>,
                              public EditorVersion<ITranslationPreferencesEditor2, 2>,
                              public EditorVersion<ITranslationPreferencesEditor3, 3>,
                              public EditorVersion<ITranslationPreferencesEditor4, 4> {
public:
    // The mask is copied when the object is made. Changing g_editor later does not alter an
    // existing editor, so a test must set it before the editor is created.
    RecordingEditor() : served_(g_editor.servedVersions) { ++g_editor.made; }

    HRESULT QueryInterface(REFIID riid, void** out) override {
        const IID versions[] = {IidOf<ITranslationPreferencesEditor>(), IidOf<ITranslationPreferencesEditor2>(),
                                IidOf<ITranslationPreferencesEditor3>(), IidOf<ITranslationPreferencesEditor4>()};
        // Refuses hidden versions before the table can find them. With 0b00110 a query for version
        // 3 tests bit 0b1000, gets 0 and returns E_NOINTERFACE. Other interfaces, IUnknown among
        // them, pass on to the table, so the object can be created even when the mask is 0.
        for (int n = 1; n <= 4; ++n) {
            if (riid == versions[n - 1] && !(served_ & (1u << n))) {
                *out = nullptr;
                return E_NOINTERFACE;
            }
        }
        // Via names the base to go through for each interface. The four bases each bring their own
        // IUnknown, so a direct conversion from the object would be ambiguous.
        return QueryInterfaceTable<Via<ITranslationPreferencesEditor, EditorVersion<ITranslationPreferencesEditor, 1>>,
                                   Via<ITranslationPreferencesEditor2, EditorVersion<ITranslationPreferencesEditor2, 2>>,
                                   Via<ITranslationPreferencesEditor3, EditorVersion<ITranslationPreferencesEditor3, 3>>,
                                   Via<ITranslationPreferencesEditor4, EditorVersion<ITranslationPreferencesEditor4, 4>>>(
            this, riid, out);
    }
    // This override and Release serve all four bases, so references taken through different
    // versions share one count.
    ULONG AddRef() override { return refs_.Increment(); }
    ULONG Release() override {
        const ULONG left = refs_.Decrement();
        if (left == 0) delete this;
        return left;
    }

private:
    // Private, so that the object can only be destroyed by its own Release and cannot be placed on
    // the stack.
    ~RecordingEditor() = default;
    unsigned served_;
    RefCount refs_;
};

// The two ids differ only in their last digit. This one gets a class object in the editor fixture,
// while the next is only named by a ProgID.
constexpr GUID kEditorClsid = MakeGuid("3F0C2B7E-61D4-4A8B-9E2C-5D7A1B3C9E41");
constexpr GUID kMissingClsid = MakeGuid("3F0C2B7E-61D4-4A8B-9E2C-5D7A1B3C9E42");

// Names a class under a ProgID in this test's registry.
void RegisterProgId(const std::u16string& progId, const GUID& clsid) {
    // A failed ASSERT leaves only this helper; the calling SetUp carries on.
    ASSERT_EQ(ERROR_SUCCESS, com::WriteRegistryString(HKEY_CLASSES_ROOT, progId + u"\\CLSID", u"", FormatGuidW(clsid)));
}

class TranslationEngineObjectSuiteTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Tests for success rather than S_OK, because CoInitializeEx answers S_FALSE when the
        // thread is already initialized.
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        ASSERT_EQ(0, testing::RunBuiltProgram("TenzoEngine", {"/RegServer"}));
    }
    // Runs after the test body has ended, so the COM pointers held in its local variables are
    // released first.
    void TearDown() override { CoUninitialize(); }
};

TEST_F(TranslationEngineObjectSuiteTest, OneEngineIsMadeAndGetsItsOwnPreferencesBack) {
    ComPtr<CountingSpecification> description = MakeComObject<CountingSpecification>();
    TranslationEngineObjectSuite suite(
        EngineSpecWrapper(static_cast<ITranslationEngineSpecification*>(description.Get())));
    EXPECT_FALSE(suite.HasEngine());
    ComPtr<IDispatch> preferences = suite.GetPreferences();  // makes the engine
    ASSERT_TRUE(preferences);
    EXPECT_EQ(1, description->enginesMade);
    ComPtr<IDispatch> engine = suite.GetEngine();
    // Equal addresses and an unchanged count show that the second request reuses the engine
    // instead of asking the description again.
    EXPECT_EQ(engine.Get(), suite.GetEngine().Get());
    EXPECT_EQ(1, description->enginesMade);
    ComPtr<IDispatch> held;
    ASSERT_EQ(S_OK, engine.As<ITranslationEngine3>()->get_Preferences(held.ReleaseAndGetAddressOf()));
    // Compares COM identity and not raw addresses, because one object can be reached through
    // different interface pointers.
    EXPECT_TRUE(IsSameObject(held.Get(), preferences.Get()));

    suite.ReleaseEngine();
    // The suite keeps its description after a release, so this request goes back to it and raises
    // the count to 2.
    suite.GetEngine();
    EXPECT_EQ(2, description->enginesMade);
}

TEST_F(TranslationEngineObjectSuiteTest, FailuresLeaveTheSpecificationOnly) {
    ComPtr<CountingSpecification> description = MakeComObject<CountingSpecification>();
    description->givesEngine = false;
    TranslationEngineObjectSuite suite(
        EngineSpecWrapper(static_cast<ITranslationEngineSpecification*>(description.Get())));
    try {
        suite.GetEngine();
        ADD_FAILURE() << "no exception";
    } catch (const TranslationEngineCreationError_CannotBeStarted& error) {
        // The description answered S_OK with no engine, so there is no failing HRESULT to carry
        // and the error holds -1 instead.
        EXPECT_EQ(-1, error.code);
    }
    EXPECT_FALSE(suite.HasEngine());
    EXPECT_FALSE(suite.Specification().IsEmpty());

    TranslationEngineObjectSuite empty;
    // With neither an engine nor a description the suite throws a plain HRESULT, not one of the
    // creation error classes, so a handler for those alone would miss it.
    EXPECT_THROW(empty.GetEngine(), HRESULT);

    // An engine that gives no preferences at all.
    ComPtr<OldestEngine> oldest = MakeComObject<OldestEngine>();
    TranslationEngineObjectSuite bare(static_cast<ITranslationEngine*>(oldest.Get()), nullptr, nullptr);
    // Both kept and defaults are empty, so each preference getter succeeds with null. The suite
    // then throws and also drops the engine it was given, as the next check shows.
    EXPECT_THROW(bare.GetEngine(), TranslationPreferencesCreationError_CannotBeStarted);
    EXPECT_FALSE(bare.HasEngine());
}

TEST_F(TranslationEngineObjectSuiteTest, SuppliedObjectsAndTheEnginesOwnDescription) {
    ComPtr<IDispatch> real;
    ASSERT_EQ(S_OK, CreateInstance(u"TenzoEngine.TranslationEngine.1", kAnyContext, &real));
    TranslationEngineObjectSuite fromEngine(real.Get(), nullptr, nullptr);
    // No description was passed in, so this name can only come from the engine itself.
    EXPECT_EQ("Tenzo Ruriz E to J Translation Engine 1.0", fromEngine.Specification().FullNameA());
    EXPECT_EQ(real.Get(), fromEngine.GetEngine().Get());

    // The oldest interface: no description, preferences through SetPreferences.
    ComPtr<OldestEngine> oldest = MakeComObject<OldestEngine>();
    ComPtr<IDispatch> defaults;
    // Borrows a genuine preferences object from the real engine, so that the oldest engine has
    // defaults to offer.
    ASSERT_EQ(S_OK, real.As<ITranslationEngine3>()->GetDefaultPreferences(defaults.ReleaseAndGetAddressOf()));
    oldest->defaults = defaults;
    TranslationEngineObjectSuite suite(static_cast<ITranslationEngine*>(oldest.Get()), nullptr, nullptr);
    EXPECT_TRUE(suite.Specification().IsEmpty());
    ComPtr<IDispatch> preferences = suite.GetPreferences();
    EXPECT_TRUE(IsSameObject(preferences.Get(), defaults.Get()));
    // The engine starts with nothing in kept, so the suite asks for the defaults and passes them
    // in. One call shows that it does not set them again.
    EXPECT_EQ(1, oldest->setCalls);
    EXPECT_TRUE(IsSameObject(oldest->kept.Get(), defaults.Get()));
}

class PreferencesEditorTest : public TranslationEngineObjectSuiteTest {
protected:
    void SetUp() override {
        // The base comes first because registering a class object needs COM to be initialized.
        TranslationEngineObjectSuiteTest::SetUp();
        g_editor = EditorRecord{};
        RegisterProgId(u"Test.PreferencesEditor", kEditorClsid);
        RegisterProgId(u"Test.Missing", kMissingClsid);
        // Only kEditorClsid gets a factory, so Test.Missing leads to a class id that nothing
        // serves. REGCLS_MULTIPLEUSE lets this one registration serve the repeated creations of a
        // test.
        ASSERT_EQ(S_OK, CoRegisterClassObject(kEditorClsid, atl::ClassFactory<RecordingEditor>::Create().Get(),
                                              CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_));
    }
    void TearDown() override {
        // Undoes the registration in reverse order, while COM is still initialized.
        CoRevokeClassObject(cookie_);
        TranslationEngineObjectSuiteTest::TearDown();
    }

    static TranslationEngineObjectSuite SuiteWithEditor(const std::u16string& progId) {
        ComPtr<CountingSpecification> description = MakeComObject<CountingSpecification>();
        description->editorProgId = progId;
        // The local reference ends on return, so the suite must hold the description by a
        // reference of its own.
        return TranslationEngineObjectSuite(
            EngineSpecWrapper(static_cast<ITranslationEngineSpecification*>(description.Get())));
    }

    DWORD cookie_ = 0;
};

TEST_F(PreferencesEditorTest, TheEditorGetsThePreferencesThroughItsNewestVersion) {
    struct Case {
        unsigned served;
        int version;
    };
    // The expected version is the highest bit set: 0b01110 offers 1 to 3 and gives 3.
    for (const Case& c : {Case{0b11110, 4}, Case{0b01110, 3}, Case{0b00110, 2}, Case{0b00010, 1}}) {
        SCOPED_TRACE(c.version);
        // Resets the count as well, so the check for one editor made covers this case alone.
        g_editor = EditorRecord{};
        g_editor.servedVersions = c.served;
        TranslationEngineObjectSuite suite = SuiteWithEditor(u"Test.PreferencesEditor");
        ComPtr<IDispatch> preferences = suite.GetPreferences();
        ComPtr<IUnknown> editor = suite.GetPreferencesEditor();
        ASSERT_TRUE(editor);
        EXPECT_EQ(c.version, g_editor.version);
        EXPECT_EQ(preferences.Get(), g_editor.preferences);
        // A repeated request returns the editor already held, which is why the count below remains
        // 1.
        EXPECT_EQ(editor.Get(), suite.GetPreferencesEditor().Get());
        EXPECT_EQ(1, g_editor.made);
        // The editor was handed this engine's preferences, and releasing the engine drops the
        // editor with it.
        suite.ReleaseEngine();
        EXPECT_FALSE(suite.HasPreferencesEditor());
    }

    // No editor interface at all: the editor stays, the next call hands nothing over.
    g_editor = EditorRecord{};
    g_editor.servedVersions = 0;
    TranslationEngineObjectSuite suite = SuiteWithEditor(u"Test.PreferencesEditor");
    try {
        suite.GetPreferencesEditor();
        ADD_FAILURE() << "no exception";
    } catch (HRESULT result) {
        EXPECT_EQ(E_NOINTERFACE, result);
    }
    // The exception comes after the editor has been stored. The next request therefore returns it
    // without a new attempt to pass the preferences, and the recorded version stays 0.
    EXPECT_TRUE(suite.HasPreferencesEditor());
    EXPECT_TRUE(suite.GetPreferencesEditor());
    EXPECT_EQ(1, g_editor.made);
    EXPECT_EQ(0, g_editor.version);
}

TEST_F(PreferencesEditorTest, EditorsThatCannotBeHad) {
    // The three cases stop at successive steps: no ProgID at all, a ProgID without a registry
    // entry, and a class id without a server. Each has its own exception type.
    TranslationEngineObjectSuite none = SuiteWithEditor(u"");
    EXPECT_THROW(none.GetPreferencesEditor(), TranslationPreferencesCreationError_NotSupported);
    TranslationEngineObjectSuite unknown = SuiteWithEditor(u"Test.NotRegistered");
    EXPECT_THROW(unknown.GetPreferencesEditor(), TranslationPreferencesCreationError_CannotBeFound);
    TranslationEngineObjectSuite missing = SuiteWithEditor(u"Test.Missing");
    EXPECT_THROW(missing.GetPreferencesEditor(), TranslationPreferencesCreationError_CannotBeStarted);
    EXPECT_FALSE(missing.HasPreferencesEditor());
    // None of the failures got as far as constructing an editor.
    EXPECT_EQ(0, g_editor.made);
}

TEST_F(PreferencesEditorTest, AppletsByProgId) {
    EXPECT_TRUE(CreateAppletByProgID("Test.PreferencesEditor"));
    try {
        CreateAppletByProgID("Test.NotRegistered");
        ADD_FAILURE() << "no exception";
    } catch (const AppletCreationError_CannotBeFound& error) {
        // The name in the error does not come from the ProgID: both failures here carry the same
        // text for different ProgIDs.
        EXPECT_EQ("Dictionary Browser", error.name);
    }
    try {
        // This ProgID resolves to a class id, so the failure comes from activation and not from
        // the lookup, and a different type is thrown.
        CreateAppletByProgID("Test.Missing");
        ADD_FAILURE() << "no exception";
    } catch (const AppletCreationError_CannotBeStarted& error) {
        EXPECT_EQ("Dictionary Browser", error.name);
    }
}

}  // namespace
}  // namespace mv::client
