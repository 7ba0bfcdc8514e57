/*
 * Tests how the translation engine uses an outside connector that it finds by ProgID, and how two
 * dictionary list files are parsed. ConnectorRegistration leads COM from the ProgID to
 * ConnectorFactory, which builds a new ConnectorDouble for each activation. Tests never hold the
 * double itself, so its static members both steer its answers and count its lifetimes, and the
 * fixture resets them before each test. A test chooses when the registration begins, since a
 * lookup made earlier finds no connector. The list file tests need no COM setup and work on files
 * in a temporary folder.
 */
#include <gtest/gtest.h>

#include "engine/server/dictionary_list_files.h"
#include "engine/server/tenzo_connector.h"
#include "engine/server/tests/server_test_support.h"
#include "engine/server/translation_engine.h"
#include "platform/com/activation.h"
#include "platform/com/safearray.h"
#include "platform/win32/codepage.h"
#include "platform/win32/registry.h"
#include "testsupport/temp_dir.h"

namespace mv {
namespace {

using testing::ReadPreferences;

// The same GUID is spelled out as text in ConnectorRegistration. Both must stay equal: the
// registry gives the class id from the text, while the factory is registered under this constant.
constexpr CLSID kConnectorDoubleClass = MakeGuid("5E1F0C2A-7B41-4D8E-9C3A-2F6B8D1E4A70");

// Builds a zero-based BSTR array and hands it over inside the variant, so the receiver owns the
// array and its strings. VariantInit overwrites the target without freeing it, so a variant that
// already holds something must not be passed in.
HRESULT StringArray(std::initializer_list<const char16_t*> texts, VARIANT* out) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(texts.size()));
    BSTR* items = nullptr;
    // The pointer walks over the array's own storage and is valid only until
    // SafeArrayUnaccessData, so all strings are stored between the two calls.
    SafeArrayAccessData(array, reinterpret_cast<void**>(&items));
    for (const char16_t* text : texts) *items++ = SysAllocString(text);
    SafeArrayUnaccessData(array);
    VariantInit(out);
    V_VT(out) = VT_ARRAY | VT_BSTR;
    V_ARRAY(out) = array;
    return S_OK;
}

// The outside connector, as a test double: says whether it is available,
// names two built-in dictionaries and one technical dictionary, and marks
// the preferences it fills.
class ConnectorDouble final : public ComObject<ITenzoConnector> {
public:
    // Read at every IsTenzoAvailable call, so a test can change it after registering and before
    // the engine asks.
    static inline LONG available = 1;
    static inline int created = 0;
    static inline int released = 0;

    ConnectorDouble() { ++created; }
    ~ConnectorDouble() override { ++released; }

    // The four IDispatch methods refuse, so the double can be used only through its vtable and not
    // by name.
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }

    HRESULT IsTenzoAvailable(LONG* result) override {
        *result = available;
        return S_OK;
    }
    // Writes a single pair that the built-in table does not have. Its presence or absence tells a
    // test which of the two sources filled the preferences.
    HRESULT SetupDefaultPreferences(IDispatch* preferences) override {
        ComPtr<ITranslationPreferences2> prefs = ComPtr<IDispatch>(preferences).As<ITranslationPreferences2>();
        Bstr name{std::u16string_view(u"FromConnector")};
        Bstr value{std::u16string_view(u"yes")};
        return prefs->put_Preference(name.Get(), value.Get());
    }
    HRESULT GetBuitinDicts(VARIANT* dictionaries) override {
        return StringArray({u"/c/Connected.sdej", u"/c/Other.sdej"}, dictionaries);
    }
    HRESULT UnusedByTheEngine() override { return E_NOTIMPL; }
    // Names and paths are parallel arrays: index 0 of one belongs to index 0 of the other. Only
    // the last result is returned, because StringArray gives S_OK in every case.
    HRESULT GetEnableTechDictsWithDetail(VARIANT* names, VARIANT* paths, VARIANT* details) override {
        StringArray({u"Computers"}, names);
        StringArray({u"/c/Computers.tdej"}, paths);
        return StringArray({u"detail"}, details);
    }
};

class ConnectorFactory final : public ComObject<IClassFactory> {
public:
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
        if (outer) return CLASS_E_NOAGGREGATION;
        // The temporary pointer drops its reference at the end of this statement. The reference
        // taken by QueryInterface then keeps the double alive; if the interface is refused, the
        // double is destroyed at once.
        return MakeComObject<ConnectorDouble>()->QueryInterface(riid, object);
    }
    HRESULT LockServer(BOOL) override { return S_OK; }
};

// Registers the double under the connector's ProgID in this test's registry.
class ConnectorRegistration {
public:
    // Activation by ProgID takes two steps, and both are set up here: the registry turns the
    // ProgID into a class id, and the class object table turns the class id into the factory.
    ConnectorRegistration() {
        HKEY key = nullptr;
        EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CLASSES_ROOT, "OrrelConnector.Connector.1\\CLSID", 0, nullptr, 0,
                                                 KEY_WRITE, nullptr, &key, nullptr));
        const std::string clsid = "{5E1F0C2A-7B41-4D8E-9C3A-2F6B8D1E4A70}";
        // The null name writes the key's default value, which is where the ProgID lookup reads the
        // class id. The size is one more than the text because REG_SZ data includes the ending
        // zero.
        RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(clsid.c_str()),
                       static_cast<DWORD>(clsid.size() + 1));
        RegCloseKey(key);
        ComPtr<ConnectorFactory> factory = MakeComObject<ConnectorFactory>();
        // COM holds its own reference to the factory, so the local pointer may go away.
        // REGCLS_MULTIPLEUSE lets one registration serve repeated activations, which the holder
        // test needs for its second connector.
        EXPECT_EQ(S_OK, CoRegisterClassObject(kConnectorDoubleClass, static_cast<IClassFactory*>(factory.Get()),
                                              CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_));
    }
    // Runs at the end of the test body, before the fixture's apartment is left, so COM is still
    // usable when the factory is withdrawn.
    ~ConnectorRegistration() { CoRevokeClassObject(cookie_); }

private:
    DWORD cookie_ = 0;
};

class TenzoConnectorTest : public ::testing::Test {
protected:
    // Static members outlive a test. Without this reset the exact counts in the holder test would
    // depend on which tests ran earlier.
    void SetUp() override {
        ConnectorDouble::available = 1;
        ConnectorDouble::created = 0;
        ConnectorDouble::released = 0;
    }
    testing::ApartmentScope apartment;
};

TEST_F(TenzoConnectorTest, AvailableConnectorFillsTheDefaultsAndNamesTheDictionaries) {
    ConnectorRegistration registration;
    ComPtr<TranslationEngine> engine = MakeComObject<TranslationEngine>();
    ComPtr<IDispatch> prefs;
    ASSERT_EQ(S_OK, static_cast<ITranslationEngine3*>(engine.Get())->GetDefaultPreferences(prefs.ReleaseAndGetAddressOf()));
    // The whole map is compared, not just the one key: with an available connector none of the
    // built-in defaults are added to what it wrote.
    EXPECT_EQ((std::map<std::u16string, std::u16string>{{u"FromConnector", u"yes"}}), ReadPreferences(prefs.Get()));

    std::shared_ptr<TenzoConnector> connector = TenzoConnector::Acquire();
    EXPECT_EQ((std::vector<std::u16string>{u"/c/Connected.sdej", u"/c/Other.sdej"}), connector->BuiltInDictionaries());
    EXPECT_EQ((std::vector<std::u16string>{u"/c/Computers.tdej"}), connector->TechnicalDictionaryFiles());
    EXPECT_EQ((std::vector<std::u16string>{u"Computers"}), connector->TechnicalDictionaryNames());
}

TEST_F(TenzoConnectorTest, UnavailableConnectorLeavesTheBuiltInTable) {
    ConnectorRegistration registration;
    // The connector can still be created here, but it answers 0 when asked. This separates
    // "present but unavailable" from "not registered", and both must leave the engine usable.
    ConnectorDouble::available = 0;
    ComPtr<TranslationEngine> engine = MakeComObject<TranslationEngine>();
    ComPtr<IDispatch> prefs;
    ASSERT_EQ(S_OK, static_cast<ITranslationEngine3*>(engine.Get())->GetDefaultPreferences(prefs.ReleaseAndGetAddressOf()));
    const auto values = ReadPreferences(prefs.Get());
    EXPECT_EQ(0u, values.count(u"FromConnector"));
    EXPECT_EQ(u"builtin://Merovance E to J Dictionary.sdej", values.at(u"Dictionary_0"));
}

// The same holder object answers first no and then yes, so a failed lookup must not be remembered
// as a final answer.
TEST_F(TenzoConnectorTest, ConnectorThatIsNotRegisteredIsLookedForAgainLater) {
    std::shared_ptr<TenzoConnector> connector = TenzoConnector::Acquire();
    EXPECT_FALSE(connector->IsAvailable());
    ConnectorRegistration registration;
    EXPECT_TRUE(connector->IsAvailable());
}

TEST_F(TenzoConnectorTest, HolderLivesWhileAnyEngineLives) {
    ConnectorRegistration registration;
    ComPtr<TranslationEngine> first = MakeComObject<TranslationEngine>();
    ComPtr<TranslationEngine> second = MakeComObject<TranslationEngine>();
    // Two engines but one created connector: the second engine shares the holder that the first
    // one brought to life.
    EXPECT_EQ(1, ConnectorDouble::created);
    first = nullptr;
    EXPECT_EQ(0, ConnectorDouble::released) << "one engine's end must not take the others' connector";
    ComPtr<IDispatch> prefs;
    ASSERT_EQ(S_OK, static_cast<ITranslationEngine3*>(second.Get())->GetDefaultPreferences(prefs.ReleaseAndGetAddressOf()));
    EXPECT_EQ(1u, ReadPreferences(prefs.Get()).count(u"FromConnector"));
    // This was the last engine, so the holder and its connector must go now. A static or otherwise
    // lasting reference would leave the released count at 0.
    second = nullptr;
    EXPECT_EQ(1, ConnectorDouble::released);
    // A later engine gets a holder of its own.
    ComPtr<TranslationEngine> third = MakeComObject<TranslationEngine>();
    EXPECT_EQ(2, ConnectorDouble::created);
}

TEST(DictionaryListFilesTest, BuiltInListNamesFilesInTheFolder) {
    testing::TempDir dir;
    const std::string folder = dir.path().string() + "/";
    // The list file does not exist yet, and that counts as an empty list rather than an error.
    EXPECT_TRUE(ReadBuiltInDictionaryList(folder).empty());
    // One line ends with CR LF and the other with LF alone; neither ending may remain in the
    // names. The folder is put in front unchanged, so it must already end with a slash.
    testing::WriteFile(dir / "BuiltIn.mvinf", "First.sdej\r\nsub/Second.tdej\n");
    EXPECT_EQ((std::vector<std::u16string>{ToWide(folder + "First.sdej", CP_ACP), ToWide(folder + "sub/Second.tdej", CP_ACP)}),
              ReadBuiltInDictionaryList(folder));
}

TEST(DictionaryListFilesTest, TechnicalListKeepsOnlyCompleteLines) {
    testing::TempDir dir;
    const std::string folder = dir.path().string() + "/";
    // The name "\x83\x65\x83\x4c" is code page 932 text.
    testing::WriteFile(dir / "TechDicts.mvinf",
                       "Med.tdej\tMedicine\nNoName.tdej\n\tNoFile\nLaw.tdej\tLaw\tand more\nJa.tdej\t\x83\x65\x83\x4c\n");
    // Each line is split at its first tab. "NoName.tdej" has no tab and "\tNoFile" has nothing
    // before it, so both are dropped, while "Law\tand more" keeps its second tab as part of the
    // name. Five lines give three entries, and files and names stay parallel.
    const TechnicalDictionaryList list = ReadTechnicalDictionaryList(folder);
    EXPECT_EQ((std::vector<std::u16string>{ToWide(folder + "Med.tdej", CP_ACP), ToWide(folder + "Law.tdej", CP_ACP),
                                           ToWide(folder + "Ja.tdej", CP_ACP)}),
              list.files);
    // Names are decoded as code page 932 whatever the system's own code page is, whereas the paths
    // above go through CP_ACP.
    EXPECT_EQ((std::vector<std::u16string>{u"Medicine", u"Law\tand more", u"\u30C6\u30AD"}), list.names);
    // A missing folder gives an empty list, like a missing file.
    EXPECT_TRUE(ReadTechnicalDictionaryList(folder + "missing/").files.empty());
}

}  // namespace
}  // namespace mv
