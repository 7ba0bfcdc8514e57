/*
 * Tests the client's engine lookup against a locator double that answers from g_state, a shared
 * list of installed engines. A test calls InstallLocator to put the double under the locator's
 * ProgID, then creates a wrapper, chooser or configuration list and compares the results. The
 * double reads g_state on each request, so a test can change the list without installing the
 * locator again. Tests that have not called InstallLocator show what happens when none can be
 * created, and the last one parses configuration texts without COM.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clientbase/appbase/shared_pref_files.h"
#include "clientbase/engine/engine_chooser.h"
#include "clientbase/engine/engine_configurations.h"
#include "clientbase/engine/engine_locator_wrapper.h"
#include "interfaces/engine_dispatch.h"
#include "interfaces/locator_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/atl/server/class_factory.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/bstr.h"
#include "platform/com/com_object.h"
#include "platform/com/safearray.h"
#include "platform/win32/registry.h"

namespace mv::client {
namespace {

// One installed version of an engine. An engine with two versions takes two entries with the same
// pair and name, and the order of entries is the order in which the locator reports them.
struct Installed {
    std::u16string pair;
    std::u16string name;
    std::u16string version;
};

// What the fake locator of a test knows, and what it was asked.
struct LocatorState {
    std::vector<Installed> engines;
    // Element type of the array that LanguagePairs returns; the other text arrays stay with
    // VT_BSTR.
    VARTYPE pairElements = VT_BSTR;
    // Pairs passed to EngineNamesForLanguagePair, in call order and whether or not an engine
    // serves them. This reveals a fallback to another pair.
    std::vector<std::u16string> namesAskedFor;
};
// Global because the class factory creates the locator without arguments, leaving no other way to
// hand it a test's data.
LocatorState g_state;

class FakeSpecification final : public atl::DispatchObject<atl::DispatchImpl<ITranslationEngineSpecification>> {
public:
    // Holds its own copy, so a specification stays valid when a test later changes the installed
    // list.
    explicit FakeSpecification(Installed engine) : engine_(std::move(engine)) {}

    // Name and version are joined by a blank: "E" and "3.0" give "E 3.0".
    HRESULT get_FullName(BSTR* out) override { return Put(engine_.name + u" " + engine_.version, out); }
    HRESULT get_VersionIndependentFullName(BSTR* out) override { return Put(engine_.name, out); }
    HRESULT get_FamilyName(BSTR* out) override { return Put(u"", out); }
    HRESULT get_MajorVersionName(BSTR* out) override { return Put(engine_.version, out); }
    HRESULT get_DetailedVersionInfo(BSTR* out) override { return Put(u"", out); }
    HRESULT get_LanguagePair(BSTR* out) override { return Put(engine_.pair, out); }
    // Source and target are fixed, even for the Korean engine; the pair is the answer that follows
    // the entry.
    HRESULT get_SourceLanguage(BSTR* out) override { return Put(u"English", out); }
    HRESULT get_TargetLanguage(BSTR* out) override { return Put(u"Japanese", out); }
    HRESULT get_TranslationEngineProgID(BSTR* out) override { return Put(u"", out); }
    HRESULT get_PreferencesEditorProgID(BSTR* out) override {
        *out = nullptr;  // none, as a null text
        return S_OK;
    }
    HRESULT get_DictionaryBrowserProgID(BSTR* out) override { return Put(u"", out); }
    HRESULT get_UserDictionaryEditorProgID(BSTR* out) override { return Put(u"", out); }
    HRESULT get_TMAEditorProgID(BSTR* out) override { return Put(u"", out); }
    HRESULT get_FuzzyMatchEditorProgID(BSTR* out) override { return Put(u"", out); }
    // Reports success with a null object, so the wrapper has to return an empty pointer rather
    // than raise an error.
    HRESULT GetRemoteTranslationEngine(IDispatch** engine) override {
        *engine = nullptr;
        return S_OK;
    }

private:
    // The BSTR is detached because the caller becomes its owner and frees it.
    static HRESULT Put(const std::u16string& text, BSTR* out) {
        *out = Bstr(std::u16string_view(text)).Detach();
        return S_OK;
    }
    Installed engine_;
};

// Packs texts into a zero-based array inside a Variant. Elements are BSTRs or Variants holding
// texts; for another type the index is stored as a LONG, so that type has to be as wide as VT_I4.
Variant TextArray(const std::vector<std::u16string>& texts, VARTYPE elements) {
    SAFEARRAY* array = SafeArrayCreateVector(elements, 0, static_cast<ULONG>(texts.size()));
    for (LONG i = 0; i < static_cast<LONG>(texts.size()); ++i) {
        if (elements == VT_VARIANT) {
            Variant text(std::u16string_view(texts[i]));
            // SafeArrayPutElement stores a copy, so the local text may be freed after each pass. A
            // Variant is passed by address, but a BSTR is passed as the string pointer itself.
            SafeArrayPutElement(array, &i, &text);
        } else if (elements == VT_BSTR) {
            Bstr text{std::u16string_view(texts[i])};
            SafeArrayPutElement(array, &i, text.Get());
        } else {
            LONG number = i;
            SafeArrayPutElement(array, &i, &number);
        }
    }
    Variant v;
    // Setting type and array by hand makes the Variant the owner of the array, so it must not be
    // destroyed separately.
    V_VT(&v) = VT_ARRAY | elements;
    V_ARRAY(&v) = array;
    return v;
}

class FakeLocator final : public atl::DispatchObject<atl::DispatchImpl<ITranslationEngineLocator>> {
public:
    // Lists each pair once, in order of first appearance: the four default entries give two pairs.
    HRESULT LanguagePairs(LONG, VARIANT* pairs) override {
        std::vector<std::u16string> list;
        for (const Installed& e : g_state.engines) {
            if (std::find(list.begin(), list.end(), e.pair) == list.end()) list.push_back(e.pair);
        }
        // Detach moves the array into the caller's VARIANT, so the temporary does not destroy it.
        TextArray(list, g_state.pairElements).Detach(pairs);
        return S_OK;
    }
    // One language per installed engine, duplicates kept, as a locator may send them.
    HRESULT SourceLanguages(LONG, VARIANT* languages) override { return Languages(true, languages); }
    HRESULT TargetLanguages(LONG, VARIANT* languages) override { return Languages(false, languages); }
    HRESULT EngineNames(LONG, VARIANT*) override { return E_NOTIMPL; }
    HRESULT EngineNamesForLanguagePair(BSTR pair, LONG, VARIANT* names) override {
        // Recorded before the search, so that a request for an unknown pair is seen as well.
        g_state.namesAskedFor.emplace_back(BstrView(pair));
        std::vector<std::u16string> list;
        for (const Installed& e : g_state.engines) {
            if (e.pair == BstrView(pair) && std::find(list.begin(), list.end(), e.name) == list.end())
                list.push_back(e.name);
        }
        TextArray(list, VT_BSTR).Detach(names);
        return S_OK;
    }
    HRESULT LanguagePairsForEngine(BSTR, VARIANT*) override { return E_NOTIMPL; }
    // Splits each pair at " to ", which it has to contain. In "English to Korean" the separator is
    // at 7, so the source is the first 7 characters and the target starts at 11.
    HRESULT Languages(bool source, VARIANT* languages) {
        std::vector<std::u16string> list;
        for (const Installed& e : g_state.engines) {
            const std::size_t to = e.pair.find(u" to ");
            list.push_back(source ? e.pair.substr(0, to) : e.pair.substr(to + 4));
        }
        TextArray(list, VT_BSTR).Detach(languages);
        return S_OK;
    }
    HRESULT EngineSpecificationsForLanguagePair(BSTR, VARIANT*) override { return E_NOTIMPL; }
    // Returns one specification per installed version, in list order. An unknown name gives an
    // empty array and still succeeds.
    HRESULT EngineSpecifications(BSTR name, VARIANT* specifications) override {
        std::vector<Installed> versions;
        for (const Installed& e : g_state.engines) {
            if (e.name == BstrView(name)) versions.push_back(e);
        }
        SAFEARRAY* array = SafeArrayCreateVector(VT_DISPATCH, 0, static_cast<ULONG>(versions.size()));
        for (LONG i = 0; i < static_cast<LONG>(versions.size()); ++i) {
            ComPtr<FakeSpecification> spec = MakeComObject<FakeSpecification>(versions[i]);
            // The array takes its own reference to the object, so the local one may end with the
            // loop pass.
            SafeArrayPutElement(array, &i, static_cast<IDispatch*>(spec.Get()));
        }
        V_VT(specifications) = VT_ARRAY | VT_DISPATCH;
        V_ARRAY(specifications) = array;
        return S_OK;
    }
    // Searches from the end, so the version listed last wins: "E" gives 3.0, not 2.2. An unknown
    // name fails and leaves the result null.
    HRESULT EngineSpecificationByName(BSTR name, IDispatch** specification) override {
        *specification = nullptr;
        for (auto e = g_state.engines.rbegin(); e != g_state.engines.rend(); ++e) {
            if (e->name == BstrView(name)) {
                ComPtr<FakeSpecification> spec = MakeComObject<FakeSpecification>(*e);
                *specification = static_cast<ITranslationEngineSpecification*>(spec.Detach());
                return S_OK;
            }
        }
        return E_INVALIDARG;
    }
};

// Has to equal the class id text that InstallLocator writes, or the ProgID would lead to a class
// nobody serves.
constexpr GUID kFakeLocatorClsid = MakeGuid("6B1F7C1E-3D2A-4E5B-9C8D-7A6B5C4D3E2F");

class EngineLocatorWrapperTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        // The state is global, so it is rebuilt for each test to undo the changes of the one
        // before.
        g_state = LocatorState{};
        // The order matters to the tests: the first pair is the fallback, E is its first engine,
        // and 3.0 stands after 2.2 as the newer version.
        g_state.engines = {{u"English to Japanese", u"E", u"2.2"},
                           {u"English to Japanese", u"E", u"3.0"},
                           {u"English to Japanese", u"F", u"1.0"},
                           {u"English to Korean", u"K", u"1.0"}};
    }
    void TearDown() override {
        // Zero means that InstallLocator was not called and there is nothing to revoke.
        if (cookie_) CoRevokeClassObject(cookie_);
        CoUninitialize();
    }

    // Kept out of SetUp because some tests first need a client without a locator. It writes the
    // ProgID's class id and then serves the class within this process.
    void InstallLocator() {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CLASSES_ROOT, "TZTranslationEngineLocator.Locator\\CLSID", 0,
                                                 nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                                                 nullptr));
        const std::string clsid = "{6B1F7C1E-3D2A-4E5B-9C8D-7A6B5C4D3E2F}";
        // The null name selects the key's default value, and the extra byte in the size covers the
        // terminating zero.
        RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(clsid.c_str()),
                       static_cast<DWORD>(clsid.size() + 1));
        RegCloseKey(key);
        ASSERT_EQ(S_OK, CoRegisterClassObject(kFakeLocatorClsid, atl::ClassFactory<FakeLocator>::Create().Get(),
                                              CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_));
    }

    DWORD cookie_ = 0;
};

// The engine chooser lists what the installed locator offers; without a
// locator its list is empty and nothing is reported.
TEST_F(EngineLocatorWrapperTest, EngineChooserListsTheLocatorsPairs) {
    EngineChooser_ withoutLocator;
    withoutLocator.Refresh();
    EXPECT_TRUE(withoutLocator.Pairs().empty());
    EXPECT_EQ(withoutLocator.ShortLabel(), "?->?");

    InstallLocator();
    EngineChooser_ chooser;
    chooser.Refresh();
    EXPECT_EQ(chooser.Pairs(), (std::vector<std::string>{"English to Japanese", "English to Korean"}));
    // The first pair is current without a selection having been made. The label takes the first
    // letter of each language.
    EXPECT_EQ(chooser.CurrentPair(), "English to Japanese");
    EXPECT_EQ(chooser.ShortLabel(), "E->J");
}

TEST_F(EngineLocatorWrapperTest, SourceAndTargetLanguagesKeepTheLocatorsOrderAndDuplicates) {
    InstallLocator();
    EngineLocatorWrapper locator;
    // Four installed entries give four texts, although the source language is the same in each.
    EXPECT_EQ(locator.SourceLanguagesA(1), (std::vector<std::string>(4, "English")));
    EXPECT_EQ(locator.TargetLanguagesA(1), (std::vector<std::string>{"Japanese", "Japanese", "Japanese", "Korean"}));
    EXPECT_EQ(locator.TargetLanguagesW(1).back(), u"Korean");
}

TEST_F(EngineLocatorWrapperTest, TheDefaultEngineOfAPairOrOfTheFirstPair) {
    InstallLocator();
    struct Case {
        const char* asked;
        std::u16string pairUsed;
        std::string fullName;
    };
    // The last two pairs are not found, the third only because its case differs, so both use the
    // first listed pair. For each of them E is the first engine name and 3.0 its last version.
    for (const Case& c : {Case{"English to Korean", u"English to Korean", "K 1.0"},
                          Case{"French to German", u"English to Japanese", "E 3.0"},
                          Case{"english to korean", u"English to Japanese", "E 3.0"}}) {
        SCOPED_TRACE(c.asked);
        g_state.namesAskedFor.clear();
        const EngineSpecWrapper spec = DefaultEngineForLanguagePair(c.asked);
        // One request is expected, and it already names the pair really used, so the fallback is
        // chosen before engine names are asked for.
        EXPECT_EQ((std::vector<std::u16string>{c.pairUsed}), g_state.namesAskedFor);
        EXPECT_EQ(c.fullName, spec.FullNameA());
    }

    // The locator still works but has no first pair to fall back to. That is a thrown HRESULT, not
    // the creation error of a missing locator.
    g_state.engines.clear();
    try {
        DefaultEngineForLanguagePair("English to Japanese");
        ADD_FAILURE() << "no exception";
    } catch (HRESULT result) {
        EXPECT_EQ(E_NOINTERFACE, result);
    }
}

TEST_F(EngineLocatorWrapperTest, ArraysOfTextsInEitherFormAndOthersRefused) {
    InstallLocator();
    EngineLocatorWrapper locator;
    const std::vector<std::string> expected = {"English to Japanese", "English to Korean"};
    EXPECT_EQ(expected, locator.LanguagePairsA(1));
    // The same texts, now wrapped in Variants, have to give the same list.
    g_state.pairElements = VT_VARIANT;
    EXPECT_EQ(expected, locator.LanguagePairsA(1));
    // Numbers are refused with a type error instead of being turned into text.
    g_state.pairElements = VT_I4;
    try {
        locator.LanguagePairsW(1);
        ADD_FAILURE() << "no exception";
    } catch (HRESULT result) {
        EXPECT_EQ(DISP_E_BADVARTYPE, result);
    }
    // A single text is not an array, so it is refused and not treated as a list of one.
    const Variant single(u"English to Japanese");
    EXPECT_THROW(SafeArrayToStringVector(single), HRESULT);
    // The check above covers only the type of the exception; this second call looks at its value.
    try {
        SafeArrayToStringVector(single);
    } catch (HRESULT result) {
        EXPECT_EQ(E_INVALIDARG, result);
    }
}

TEST_F(EngineLocatorWrapperTest, SpecificationsOfEveryVersion) {
    InstallLocator();
    EngineLocatorWrapper locator;
    std::vector<EngineSpecWrapper> versions = locator.EngineSpecificationsFor("E");
    ASSERT_EQ(2u, versions.size());
    EXPECT_EQ("2.2", versions[0].MajorVersionNameA());
    EXPECT_EQ("3.0", versions[1].MajorVersionNameA());
    EXPECT_EQ("", versions[0].PreferencesEditorProgIDA());  // a null text is empty
    EXPECT_EQ(u"English to Japanese", versions[1].LanguagePairW());
    EXPECT_FALSE(versions[0].GetRemoteTranslationEngine());

    // Copies hold their own references and give them back.
    IDispatch* object = versions[0].Object();
    // Release returns the remaining count, so adding and releasing one reference reads the count
    // without changing it.
    object->AddRef();
    const ULONG before = object->Release();
    {
        // Three copies and one assignment take references, and all of them end with this block.
        // The count read afterwards must equal the one read before.
        std::vector<EngineSpecWrapper> copies(3, versions[0]);
        EngineSpecWrapper assigned;
        assigned = copies[1];
    }
    object->AddRef();
    EXPECT_EQ(before, object->Release());

    EXPECT_TRUE(EngineSpecWrapper().IsEmpty());
    // An empty wrapper raises an error when asked for a name, so callers have to test IsEmpty
    // first.
    EXPECT_THROW(EngineSpecWrapper().FullNameA(), HRESULT);
}

TEST_F(EngineLocatorWrapperTest, NoLocatorIsACreationError) {
    EXPECT_THROW(EngineLocatorWrapper(), TranslationEngineLocatorCreationError);
    EXPECT_THROW(DefaultEngineForLanguagePair("English to Japanese"), TranslationEngineLocatorCreationError);
}

// Replaces all stored configurations by the given numbered texts. The key is deleted first,
// because a leftover number from an earlier call could win or fill a gap that a test wants. The
// key may not exist yet, so the result of the deletion is not checked.
void WriteConfigurations(const std::vector<std::pair<int, std::string>>& texts) {
    RegDeleteTreeA(HKEY_CURRENT_USER, kTranslationEnginePreferencesPath);
    MVPrefsFile_TranslationEnginePrefs prefs;
    for (const auto& [number, text] : texts) prefs.WriteString(("EngineConfig_" + std::to_string(number)).c_str(), text);
}

TEST_F(EngineLocatorWrapperTest, StoredConfigurationsChooseTheEngineAndVersion) {
    InstallLocator();
    WriteConfigurations({{0, "English to Japanese->E::2.2"}});
    // The stored version is taken although 3.0 is installed too.
    EXPECT_EQ("2.2", ResolveEngineSpecification("English to Japanese").MajorVersionNameA());
    g_state.engines.erase(g_state.engines.begin());  // only 3.0 of E is left
    // With 2.2 gone the result is empty: a configured version is not replaced by 3.0.
    EXPECT_TRUE(ResolveEngineSpecification("English to Japanese").IsEmpty());

    WriteConfigurations({{0, "English to Japanese->E::**LATEST**"}, {1, "English to Japanese->F::1.0"}});
    EXPECT_EQ("E 3.0", ResolveEngineSpecification("English to Japanese").FullNameA());  // the first text wins

    // Number 1 is missing, so number 2 is never read; a text without "::"
    // is passed over and the locator's first engine of the pair is taken.
    WriteConfigurations({{0, "English to Korean->K"}, {2, "English to Japanese->F::1.0"}});
    EngineConfigurationList list;
    list.Load();
    EXPECT_EQ(1u, list.Texts().size());
    // The stored text names this pair but has no version part, so it does not count as a
    // configuration for it.
    EXPECT_EQ(-1, list.FindPair("English to Korean"));
    EXPECT_EQ("K 1.0", list.Resolve("English to Korean").FullNameA());
    // The text with number 2 would have given F 1.0, so this result shows that it was not loaded.
    EXPECT_EQ("E 3.0", list.Resolve("English to Japanese").FullNameA());
    // Resolving does not fall back to the first pair, unlike DefaultEngineForLanguagePair.
    EXPECT_TRUE(list.Resolve("French to German").IsEmpty());
}

TEST(EngineConfigurationTest, ParsingTheTexts) {
    EngineConfiguration parsed;
    ASSERT_TRUE(ParseEngineConfiguration("English to Japanese->Tenzo Ruriz::**LATEST**", parsed));
    EXPECT_EQ("English to Japanese", parsed.languagePair);
    EXPECT_EQ("Tenzo Ruriz", parsed.engineName);
    EXPECT_TRUE(parsed.latest);
    // The same object is filled again and still says latest from the text before, so parsing has
    // to reset that flag.
    ASSERT_TRUE(ParseEngineConfiguration("A->B:: 2.2", parsed));
    EXPECT_EQ(" 2.2", parsed.version);  // blanks are kept
    EXPECT_FALSE(parsed.latest);
    // Fails for want of "->", and the next text for want of "::".
    EXPECT_FALSE(ParseEngineConfiguration("A B::2.2", parsed));
    EXPECT_FALSE(ParseEngineConfiguration("A->B", parsed));
    EXPECT_EQ("A", parsed.languagePair);  // set before the version was missed
    // Both separators are present but in the wrong order; the version has to follow the engine
    // name.
    EXPECT_FALSE(ParseEngineConfiguration("A::B->C", parsed));
}

}  // namespace
}  // namespace mv::client
