// The engine of a translated page through a helper, an engine and a
// page-information server registered in this process under their ProgIDs.

#include "webproxy/engine/html_translation_engine.h"

#include <gtest/gtest.h>


#include "interfaces/engine_dispatch.h"
#include "interfaces/helper_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/bstr.h"
#include "platform/com/com_object.h"
#include "platform/com/safearray.h"
#include "platform/com/string_arrays.h"
#include "platform/win32/codepage.h"
#include "platform/win32/registry.h"
#include "testsupport/stub_engine.h"
#include "testsupport/stub_helper.h"
#include "testsupport/stub_info_server.h"
#include "webproxy/engine/engine_inline_translator.h"

namespace mv::webproxy {
namespace {

// Dictionaries are told apart by their endings, as the engine does.
class FakePreferences final : public mv::testing::StoredTranslationPreferences {
public:
    HRESULT IsTechnicalDictionaryName(BSTR name, LONG* valid) override { return Ends(name, u".tdic", valid); }
    HRESULT IsUserDictionaryName(BSTR name, LONG* valid) override { return Ends(name, u".udic", valid); }
    HRESULT IsTMADictionaryName(BSTR name, LONG* valid) override { return Ends(name, u".tma", valid); }

private:
    // The answer goes out through valid as 1 or 0. The call itself succeeds either way, so a name
    // of another kind is not an error.
    static HRESULT Ends(BSTR name, std::u16string_view ending, LONG* valid) {
        *valid = BstrView(name).ends_with(ending) ? 1 : 0;
        return S_OK;
    }
};

class FakeEngine final : public mv::testing::StubTranslationEngine {
public:
    // The one preferences object that get_Preferences hands out each time. Tests fill its values
    // beforehand and read them afterwards to see what was changed.
    ComPtr<FakePreferences> preferences = MakeComObject<FakePreferences>();
    int preferencesPut = 0;
    HRESULT translateResult = S_OK;

    HRESULT get_Preferences(IDispatch** out) override {
        return preferences.As<IDispatch>().CopyTo(out);
    }
    // Only counts the call and ignores the object passed in. The values are changed on the object
    // from get_Preferences, so this shows just that they were put back.
    HRESULT put_Preferences(IDispatch*) override {
        ++preferencesPut;
        return S_OK;
    }
    // The brackets show that a text went through the engine: "Home" becomes "[J:Home]". A failing
    // translateResult is returned before the out parameter is written.
    HRESULT Translate(BSTR source, BSTR* translated) override {
        if (FAILED(translateResult)) return translateResult;
        *translated = Bstr(u"[J:" + std::u16string(BstrView(source)) + u"]").Detach();
        return S_OK;
    }
};

class FakeHelper final : public mv::testing::StubXlateHelper {
public:
    ComPtr<IDispatch> engine;
    std::u16string pair;

    HRESULT SetEnginePair(BSTR value) override {
        pair = BstrView(value);
        return S_OK;
    }
    HRESULT GetCurrentEngine(IDispatch** out) override {
        *out = nullptr;
        // Without an engine the call still succeeds and leaves null, so the code under test has to
        // check the pointer and not just the HRESULT.
        return engine ? engine.CopyTo(out) : S_OK;
    }
};

// Lists by page; an integer array where asked to.
class FakeInfoServer final : public mv::testing::StubInfoServer {
public:
    // Stays 0 until a list is asked for. Tests that expect a request therefore use a page id other
    // than 0.
    long seenPage = 0;
    // By index: 0 technical to add, 1 user to add, 2 technical to remove, 3 user to remove.
    std::vector<std::u16string> lists[4];
    bool integerArray = false;

    HRESULT GetTechnicalDictionariesToAdd(LONG page, VARIANT* out) override { return List(0, page, out); }
    HRESULT GetUserDictionariesToAdd(LONG page, VARIANT* out) override { return List(1, page, out); }
    HRESULT GetTechnicalDictionariesToRemove(LONG page, VARIANT* out) override { return List(2, page, out); }
    HRESULT GetUserDictionariesToRemove(LONG page, VARIANT* out) override { return List(3, page, out); }

private:
    HRESULT List(int which, LONG page, VARIANT* out) {
        seenPage = page;
        // The call succeeds and gives a real array, so only its element type can be what the
        // caller rejects.
        if (integerArray) {
            SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, 1);
            V_VT(out) = VT_ARRAY | VT_I4;
            V_ARRAY(out) = array;
            return S_OK;
        }
        StringsToVariantArray(lists[which], out);
        return S_OK;
    }
};

// Creates nothing: every CreateInstance is a QueryInterface on the one object it holds. Code that
// activates the ProgID thus gets the very instance the test sets up and inspects.
class ObjectFactory final : public ComObject<IClassFactory> {
public:
    explicit ObjectFactory(ComPtr<IUnknown> object) : object_(std::move(object)) {}
    HRESULT CreateInstance(IUnknown*, REFIID riid, void** out) override { return object_->QueryInterface(riid, out); }
    HRESULT LockServer(BOOL) override { return S_OK; }

private:
    ComPtr<IUnknown> object_;
};

// Writes the class id as the default value of the ProgID's CLSID subkey, where CLSIDFromProgID
// looks it up. The size counts the terminating null, which is part of REG_SZ data.
void WriteProgId(const char* progId, const char* clsid) {
    HKEY key = nullptr;
    RegCreateKeyExA(HKEY_CLASSES_ROOT, (std::string(progId) + "\\CLSID").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                    nullptr, &key, nullptr);
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(clsid),
                   static_cast<DWORD>(std::string(clsid).size() + 1));
    RegCloseKey(key);
}

class HTMLTranslationEngineTest : public ::testing::Test {
protected:
    // COM has to be initialized before Register, which looks up ProgIDs and registers class
    // objects. The helper gets its engine here, so a test that wants none takes it away again.
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        helper->engine = engine.As<IDispatch>();
        Register("TenzoHelper.XlateHelper", "{6A1E0C51-2B7D-4E8F-9C3A-5D4B6E7F8A91}", helper.As<IUnknown>());
        Register("TenzoInfoStore.IEInfoServer", "{6A1E0C52-2B7D-4E8F-9C3A-5D4B6E7F8A91}", info.As<IUnknown>());
    }
    // The class objects are revoked while COM is still initialized. The registry keys go too,
    // since they would otherwise outlast the test.
    void TearDown() override {
        for (DWORD cookie : cookies_) CoRevokeClassObject(cookie);
        RegDeleteTreeA(HKEY_CLASSES_ROOT, "TenzoHelper.XlateHelper");
        RegDeleteTreeA(HKEY_CLASSES_ROOT, "TenzoInfoStore.IEInfoServer");
        CoUninitialize();
    }
    void Register(const char* progId, const char* clsidText, ComPtr<IUnknown> object) {
        WriteProgId(progId, clsidText);
        CLSID clsid{};
        ASSERT_EQ(S_OK, CLSIDFromProgID(ToWide(progId, CP_UTF8).c_str(), &clsid));
        DWORD cookie = 0;
        // Multiple use lets one registration serve repeated activations, which tests that create
        // the engine several times depend on.
        ASSERT_EQ(S_OK, CoRegisterClassObject(clsid, MakeComObject<ObjectFactory>(std::move(object)).Get(),
                                              CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie));
        cookies_.push_back(cookie);
    }
    void SetDictionaries(const std::vector<std::u16string>& names) {
        auto& values = engine->preferences->values;
        // Runs one step past the last name to write the empty entry that ends the list. For a
        // single name, Dictionary_0 holds it and Dictionary_1 is empty, which also cuts off a
        // longer list set before.
        for (std::size_t i = 0; i <= names.size(); ++i)
            values[u"Dictionary_" + ToWide(std::to_string(i), CP_UTF8)] = i < names.size() ? names[i] : u"";
    }
    // Reads up to the first empty entry. Looking up a missing key yields an empty text, so the
    // loop ends even when no end was written.
    std::vector<std::u16string> Dictionaries() {
        std::vector<std::u16string> names;
        auto& values = engine->preferences->values;
        for (std::size_t i = 0;; ++i) {
            const std::u16string value = values[u"Dictionary_" + ToWide(std::to_string(i), CP_UTF8)];
            if (value.empty()) return names;
            names.push_back(value);
        }
    }

    ComPtr<FakeEngine> engine = MakeComObject<FakeEngine>();
    ComPtr<FakeHelper> helper = MakeComObject<FakeHelper>();
    ComPtr<FakeInfoServer> info = MakeComObject<FakeInfoServer>();
    std::vector<DWORD> cookies_;
};

TEST_F(HTMLTranslationEngineTest, TheHelpersEngineComesBackWithHTMLSet) {
    // Starts as "0" so that the "1" found later must have been set by the call.
    engine->preferences->values[u"HTML"] = u"0";
    const ComPtr<ITranslationEngine3> got = CreateHTMLTranslationEngine("English to Japanese", 0);
    // Both sides are the same interface of the object, so equal pointers mean the helper's own
    // engine came back and not another one.
    EXPECT_EQ(got.Get(), static_cast<ITranslationEngine3*>(engine.Get()));
    EXPECT_EQ(u"English to Japanese", helper->pair);
    EXPECT_EQ(u"1", engine->preferences->values[u"HTML"]);
    EXPECT_EQ(1, engine->preferencesPut);
    // Without an id the information server is not asked.
    EXPECT_EQ(0, info->seenPage);
}

TEST_F(HTMLTranslationEngineTest, NoHelperOrNoEngineCannotStart) {
    // First case: the helper answers but has no engine.
    helper->engine.Reset();
    EXPECT_THROW(CreateHTMLTranslationEngine("English to Japanese", 0), CannotStartEngineException);
    for (DWORD cookie : cookies_) CoRevokeClassObject(cookie);
    // Emptied so that TearDown does not revoke the same registrations again.
    cookies_.clear();
    RegDeleteTreeA(HKEY_CLASSES_ROOT, "TenzoHelper.XlateHelper");
    // Second case: the engine is put back, so that only the missing helper can be the reason for
    // the exception.
    helper->engine = engine.As<IDispatch>();
    EXPECT_THROW(CreateHTMLTranslationEngine("English to Japanese", 0), CannotStartEngineException);
    // Neither failed start may have changed the preferences or put them back.
    EXPECT_EQ(0u, engine->preferences->values.count(u"HTML"));
    EXPECT_EQ(0, engine->preferencesPut);
}

TEST_F(HTMLTranslationEngineTest, ThePagesDictionarySelectionRewritesTheList) {
    SetDictionaries({u"builtin://System", u"/d/Tech.tdic", u"/d/Old.UDIC", u"/d/Keep.udic", u"/d/mem.tma",
                     u"/d/unknown.xyz", u"/d/Gone.tdic"});
    info->lists[0] = {u"/d/Tech.TDIC", u"/d/New.tdic"};  // technical to add: the first is there already
    info->lists[1] = {u"/d/Added.udic"};                 // user to add
    info->lists[2] = {u"/d/gone.tdic"};                  // technical to remove
    info->lists[3] = {u"/d/old.udic"};                   // user to remove
    CreateHTMLTranslationEngine("English to Japanese", 42);
    EXPECT_EQ(42, info->seenPage);
    // Tech.TDIC matches the listed Tech.tdic in spite of its case, so that name stays once and in
    // its old spelling. Gone.tdic is removed by gone.tdic, and unknown.xyz, which is of no known
    // kind, drops out. What is left is grouped as memory, user, technical and built-in, with Added
    // before Keep and New before Tech.
    EXPECT_EQ(Dictionaries(), (std::vector<std::u16string>{u"/d/mem.tma", u"/d/Added.udic", u"/d/Keep.udic",
                                                           u"/d/New.tdic", u"/d/Tech.tdic", u"builtin://System"}));
    EXPECT_EQ(u"1", engine->preferences->values[u"HTML"]);
}

TEST_F(HTMLTranslationEngineTest, BadListsCannotStart) {
    // A list in the preferences without its empty end.
    engine->preferences->values[u"Dictionary_0"] = u"/d/a.udic";
    EXPECT_THROW(CreateHTMLTranslationEngine("English to Japanese", 7), CannotStartEngineException);
    // Writes the empty end as well, so the list in the preferences is now good and only the
    // integer array can cause the next exception.
    SetDictionaries({u"/d/a.udic"});
    info->integerArray = true;
    EXPECT_THROW(CreateHTMLTranslationEngine("English to Japanese", 7), CannotStartEngineException);
    info->integerArray = false;
    // The same call with both causes removed has to succeed, which ties the two exceptions above
    // to those causes.
    EXPECT_NO_THROW(CreateHTMLTranslationEngine("English to Japanese", 7));
}

TEST(VariantToStringListTest, ArraysOfTextsOnly) {
    Variant texts;
    StringsToVariantArray({u"a", u"b"}, &texts);
    EXPECT_EQ(VariantToStringList(texts), (std::vector<std::u16string>{u"a", u"b"}));
    Variant notArray;
    // A single integer, not an array at all; the next case is an array with the wrong element
    // type.
    V_VT(&notArray) = VT_I4;
    EXPECT_THROW(VariantToStringList(notArray), HRESULT);
    Variant numbers;
    V_VT(&numbers) = VT_ARRAY | VT_I4;
    V_ARRAY(&numbers) = SafeArrayCreateVector(VT_I4, 0, 2);
    // EXPECT_THROW checks only the type, and here the value of the HRESULT matters. ADD_FAILURE
    // catches the case where nothing is thrown.
    try {
        VariantToStringList(numbers);
        ADD_FAILURE();
    } catch (HRESULT result) {
        EXPECT_EQ(DISP_E_BADVARTYPE, result);
    }
}

TEST_F(HTMLTranslationEngineTest, TheInlineTranslatorCallsTheEngine) {
    EngineInlineTranslator translator(engine.As<IUnknown>().Get());
    EXPECT_EQ(u"[J:Home]", translator.Translate(u"Home"));
    // The engine's failing HRESULT has to reach the caller as an exception, not as an empty
    // translation.
    engine->translateResult = E_FAIL;
    EXPECT_THROW(translator.Translate(u"Home"), HRESULT);
    // The information server is a valid COM object but no translation engine. The translator is
    // built outside the try, so construction has to succeed and E_NOINTERFACE has to come from
    // Translate.
    EngineInlineTranslator none(info.As<IUnknown>().Get());
    try {
        none.Translate(u"x");
        ADD_FAILURE();
    } catch (HRESULT result) {
        EXPECT_EQ(E_NOINTERFACE, result);
    }
}

}  // namespace
}  // namespace mv::webproxy
