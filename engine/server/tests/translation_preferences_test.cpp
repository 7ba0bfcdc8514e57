/*
 * Runs the COM preference store through its own methods, its older interface, late-bound dispatch
 * and the wrapper that reads it. The fixture gives each test a fresh store, which the test fills
 * with Put and then inspects through Tags, ReadPreferences or Changes. The change count links many
 * of the cases: it shows whether a call really altered the store or merely succeeded. Other
 * preference objects stand in for foreign implementations, to show how merging, the wrapper and
 * the identity check treat them.
 */
#include <gtest/gtest.h>

#include "engine/base/location_prefixes.h"
#include "engine/base/string_conversions.h"
#include "engine/server/dictionary_list_prefs.h"
#include "engine/server/prefs_interface_wrapper.h"
#include "engine/server/tests/server_test_support.h"
#include "engine/server/translation_preferences.h"
#include "platform/win32/codepage.h"
#include "platform/win32/threads.h"

namespace mv {
namespace {

using testing::ReadPreferences;

class TranslationPreferencesTest : public ::testing::Test {
protected:
    // Declared before the store, so it is set up first and torn down last; the store is released
    // while the apartment still exists.
    testing::ApartmentScope apartment;
    ComPtr<TranslationPreferences> prefs = MakeComObject<TranslationPreferences>();

    // Without a target the pair goes to the fixture's store. The result is returned unchecked, so
    // callers that ignore it rely on their later expectations.
    HRESULT Put(std::u16string_view name, std::u16string_view value, TranslationPreferences* target = nullptr) {
        Bstr n(name);
        Bstr v(value);
        return (target ? target : prefs.Get())->put_Preference(n.Get(), v.Get());
    }
    UINT Changes(TranslationPreferences* target = nullptr) {
        UINT count = 0;
        EXPECT_EQ(S_OK, (target ? target : prefs.Get())->get_ChangeCount(&count));
        return count;
    }
    // Keeps the order in which the store lists its names, so callers can compare whole vectors and
    // test the sorting too.
    std::vector<std::u16string> Tags() {
        Variant tags;
        EXPECT_EQ(S_OK, prefs->get_PreferenceTags(&tags));
        EXPECT_EQ(VT_ARRAY | VT_BSTR, V_VT(&tags));
        return SafeArrayToWideStrings(tags);
    }
};

TEST_F(TranslationPreferencesTest, OnlyRealChangesAreCounted) {
    EXPECT_EQ(S_FALSE, prefs->IsDirty());
    struct Step {
        const char16_t* name;
        const char16_t* value;
        UINT changes;
    };
    const Step steps[] = {
        {u"HTML", u"1", 1},
        {u"HTML", u"1", 1},  // same value: nothing changes
        {u"HTML", u"0", 2},
        {u"html", u"0", 3},  // names are case-sensitive: a new entry
        {u"Empty", u"", 4},  // an empty value is a value
    };
    for (const Step& s : steps) {
        EXPECT_EQ(S_OK, Put(s.name, s.value));
        // The label is the first four code units of the name, so a name added to the table needs
        // at least three, its terminator being the fourth.
        EXPECT_EQ(s.changes, Changes()) << std::string(s.name, s.name + 4);
    }
    EXPECT_EQ(S_OK, prefs->IsDirty());
    // HTML was put three times but is listed once. E, H and h are in code unit order, so the
    // lower-case name comes last.
    EXPECT_EQ((std::vector<std::u16string>{u"Empty", u"HTML", u"html"}), Tags());
    Bstr value;
    Bstr name(std::u16string_view(u"Empty"));
    EXPECT_EQ(S_OK, prefs->get_Preference(name.Get(), value.ReleaseAndGetAddressOf()));
    EXPECT_EQ(u"", value.View());
    // A null BSTR also reads as empty text, so the pointer itself must show that an empty value
    // was found.
    EXPECT_NE(nullptr, value.Get());
    EXPECT_EQ(S_OK, prefs->ClearPreference(name.Get()));
    // Removing a pair is a change as well: the count goes from 4 to 5 and never back down.
    EXPECT_EQ(5u, Changes());
}

// An unknown name is an error, unlike a name stored with an empty value, and a clear that fails
// must not count as a change.
TEST_F(TranslationPreferencesTest, MissingNamesAreInvalidArguments) {
    Bstr name(std::u16string_view(u"Nothing"));
    Bstr value;
    EXPECT_EQ(E_INVALIDARG, prefs->get_Preference(name.Get(), value.ReleaseAndGetAddressOf()));
    EXPECT_EQ(E_INVALIDARG, prefs->GetPreference(name.Get(), value.ReleaseAndGetAddressOf()));
    EXPECT_EQ(E_INVALIDARG, prefs->ClearPreference(name.Get()));
    EXPECT_EQ(0u, Changes());
}

TEST_F(TranslationPreferencesTest, ClearAllCountsOneChangeOnlyWhenSomethingGoes) {
    EXPECT_EQ(S_OK, prefs->ClearAllPreferences());
    EXPECT_EQ(0u, Changes());
    Put(u"a", u"1");
    Put(u"b", u"2");
    Put(u"c", u"3");
    EXPECT_EQ(S_OK, prefs->ClearAllPreferences());
    // Three puts and one for the whole clear make 4; counting each removed pair would give 6.
    EXPECT_EQ(4u, Changes());
    EXPECT_TRUE(Tags().empty());
}

TEST_F(TranslationPreferencesTest, NamesAreOrderedByCodeUnits) {
    for (const char16_t* name : {u"Dictionary_2", u"Dictionary_10", u"Dictionary_1", u"Dictionary_", u"a", u"B"}) {
        Put(name, u"x");
    }
    // Digits are compared as characters, so Dictionary_10 comes before Dictionary_2, a prefix
    // comes before its longer names, and B precedes a. Code that needs numeric order can't take it
    // from this list.
    EXPECT_EQ((std::vector<std::u16string>{u"B", u"Dictionary_", u"Dictionary_1", u"Dictionary_10", u"Dictionary_2",
                                           u"a"}),
              Tags());
}

TEST_F(TranslationPreferencesTest, OlderInterfaceIndexesTheNames) {
    Put(u"one", u"1");
    Put(u"two", u"2");
    struct Case {
        INT index;
        HRESULT result;
        const char16_t* name;
    };
    for (const Case& c : {Case{0, S_OK, u"one"}, Case{1, S_OK, u"two"}, Case{2, E_INVALIDARG, nullptr},
                          Case{-1, E_INVALIDARG, nullptr}}) {
        // Starts as a bogus non-null pointer, so a null afterwards proves that the failing call
        // cleared its output.
        BSTR name = reinterpret_cast<BSTR>(1);
        EXPECT_EQ(c.result, prefs->GetIthPreferenceTag(c.index, &name)) << c.index;
        if (c.name) {
            EXPECT_EQ(c.name, BstrView(name));
        } else {
            EXPECT_EQ(nullptr, name);
        }
        // Frees only a string the call was expected to return. Had a failing call left the bogus
        // pointer in place, freeing it would crash; SysFreeString ignores null.
        SysFreeString(c.name ? name : nullptr);
    }
}

TEST_F(TranslationPreferencesTest, CloneCopiesEveryPairAsChanges) {
    Put(u"a", u"1");
    Put(u"b", u"2");
    Put(u"a", u"3");
    ComPtr<IDispatch> copy;
    ASSERT_EQ(S_OK, prefs->Clone(copy.ReleaseAndGetAddressOf()));
    ComPtr<TranslationPreferences> own = TranslationPreferences::FromInterface(copy.Get());
    ASSERT_TRUE(own);
    EXPECT_NE(own.Get(), prefs.Get());
    // The source counted 3 changes because a was put twice. The copy counts 2, one for each pair
    // it received, so it starts out dirty.
    EXPECT_EQ(2u, Changes(own.Get()));
    EXPECT_EQ(S_OK, own->IsDirty());
    EXPECT_EQ(ReadPreferences(prefs->AsDispatch()), ReadPreferences(copy.Get()));

    ComPtr<TranslationPreferences> empty = MakeComObject<TranslationPreferences>();
    // Reusing the pointer drops its reference to the first copy, which stays alive through own.
    ASSERT_EQ(S_OK, empty->Clone(copy.ReleaseAndGetAddressOf()));
    // With no pairs to copy nothing is counted, so the clone of an empty store is clean.
    EXPECT_EQ(S_FALSE, TranslationPreferences::FromInterface(copy.Get())->IsDirty());
    EXPECT_EQ(E_INVALIDARG, prefs->Clone(static_cast<IDispatch**>(nullptr)));
}

TEST_F(TranslationPreferencesTest, MergeStoresChangedPairsAndKeepsTheRest) {
    Put(u"keep", u"mine");
    Put(u"same", u"1");
    Put(u"other", u"old");
    ComPtr<TranslationPreferences> source = MakeComObject<TranslationPreferences>();
    Put(u"same", u"1", source.Get());
    Put(u"other", u"new", source.Get());
    Put(u"added", u"yes", source.Get());
    const UINT before = Changes();
    EXPECT_EQ(S_OK, prefs->MergeInPreferences(source->AsDispatch()));
    // The count was 3 and becomes 5: other gets a new value and added is a new name. The equal
    // pair same costs nothing, and keep is untouched because the source lacks it.
    EXPECT_EQ(before + 2, Changes());
    EXPECT_EQ((std::map<std::u16string, std::u16string>{
                  {u"added", u"yes"}, {u"keep", u"mine"}, {u"other", u"new"}, {u"same", u"1"}}),
              ReadPreferences(prefs->AsDispatch()));

    // Into itself: nothing changes.
    EXPECT_EQ(S_OK, prefs->MergeInPreferences(prefs->AsDispatch()));
    EXPECT_EQ(before + 2, Changes());
    EXPECT_EQ(E_INVALIDARG, prefs->MergeInPreferences(static_cast<IDispatch*>(nullptr)));
}

TEST_F(TranslationPreferencesTest, MergeReadsObjectsThatOfferOnlyTheOlderInterface) {
    ComPtr<testing::OlderPreferences> older = MakeComObject<testing::OlderPreferences>();
    older->pairs = {{u"Dictionary_0", u"a.sdej"}, {u"HTML", u"1"}};
    // Passed as a plain IUnknown, so the merge has to find a usable interface itself. The inner
    // cast settles which base the IUnknown is taken from.
    EXPECT_EQ(S_OK, prefs->MergeInPreferences(static_cast<IUnknown*>(static_cast<ITranslationPreferences*>(older.Get()))));
    EXPECT_EQ((std::map<std::u16string, std::u16string>{{u"Dictionary_0", u"a.sdej"}, {u"HTML", u"1"}}),
              ReadPreferences(prefs->AsDispatch()));
}

// The leading number decides: "  7x" gives 7 and is true, "yes" gives 0 and is false, and -2 is
// true because it is not zero.
TEST_F(TranslationPreferencesTest, WrapperReadsBooleansWithAtoiRules) {
    for (const auto& [name, value] : std::vector<std::pair<const char16_t*, const char16_t*>>{
             {u"one", u"1"}, {u"zero", u"0"}, {u"empty", u""}, {u"spaced", u"  7x"}, {u"word", u"yes"},
             {u"negative", u"-2"}}) {
        Put(name, value);
    }
    PrefsInterfaceWrapper wrapper(prefs->AsDispatch());
    EXPECT_TRUE(wrapper.GetBoolPreference(u"one"));
    EXPECT_FALSE(wrapper.GetBoolPreference(u"zero"));
    EXPECT_FALSE(wrapper.GetBoolPreference(u"empty"));
    EXPECT_TRUE(wrapper.GetBoolPreference(u"spaced"));
    EXPECT_FALSE(wrapper.GetBoolPreference(u"word"));
    EXPECT_TRUE(wrapper.GetBoolPreference(u"negative"));
    // An unset name quietly reads as false here, while the throwing getter below reports the same
    // name as an HRESULT exception.
    EXPECT_FALSE(wrapper.GetBoolPreference(u"unset"));
    EXPECT_THROW(wrapper.GetPreferenceOrThrow(u"unset"), HRESULT);
    // The expectation covers construction and call together, so it does not tell which of them
    // throws.
    EXPECT_THROW(PrefsInterfaceWrapper(nullptr).GetPreferenceTags(), HRESULT);
}

// Entries are read by number from 0. The empty Dictionary_1 ends the list, so c.tma is not
// returned although it is set.
TEST_F(TranslationPreferencesTest, DictionaryListEndsAtTheFirstEmptyEntry) {
    Put(u"Dictionary_0", u"a.sdej");
    Put(u"Dictionary_1", u"");
    Put(u"Dictionary_2", u"c.tma");
    EXPECT_EQ(std::vector<std::u16string>{u"a.sdej"},
              DictionaryListPrefs::ReadDictionaryList(PrefsInterfaceWrapper(prefs->AsDispatch())));
}

// Puts the same names to two wrappers. Around the older object the file extension decides, in
// either letter case; around the store the answers differ, for example words.DIC is refused and
// words.mvuej accepted.
TEST_F(TranslationPreferencesTest, DictionaryKindsByExtensionOrByThePreferencesObject) {
    ComPtr<testing::OlderPreferences> older = MakeComObject<testing::OlderPreferences>();
    const PrefsInterfaceWrapper byExtension(static_cast<IUnknown*>(static_cast<ITranslationPreferences*>(older.Get())));
    const PrefsInterfaceWrapper byObject(prefs->AsDispatch());
    using Test = bool (PrefsInterfaceWrapper::*)(const std::u16string&) const;
    struct Case {
        Test test;
        const char16_t* name;
        bool withoutObject;
        bool withObject;
    };
    const Case cases[] = {
        {&PrefsInterfaceWrapper::IsUserDictionaryFileName, u"words.DIC", true, false},
        {&PrefsInterfaceWrapper::IsUserDictionaryFileName, u"/d/words.mVu", true, false},
        {&PrefsInterfaceWrapper::IsUserDictionaryFileName, u"words.mvuej", false, true},
        {&PrefsInterfaceWrapper::IsUserDictionaryFileName, u"dir.dic/words", false, false},
        {&PrefsInterfaceWrapper::IsSystemDictionaryFileName, u"C:\\main.sd", true, false},
        {&PrefsInterfaceWrapper::IsSystemDictionaryFileName, u"main.sdej", false, true},
        {&PrefsInterfaceWrapper::IsTechnicalDictionaryFileName, u"tech.Td", true, true},
        {&PrefsInterfaceWrapper::IsTMAFileName, u"memory.TMA", true, true},
        {&PrefsInterfaceWrapper::IsTMAFileName, u"memory.tmaej", false, true},
    };
    for (const Case& c : cases) {
        // Each row calls its member function on both wrappers. The row dir.dic/words shows that an
        // extension in a directory name does not count.
        EXPECT_EQ(c.withoutObject, (byExtension.*c.test)(c.name)) << ToNarrow(c.name);
        EXPECT_EQ(c.withObject, (byObject.*c.test)(c.name)) << ToNarrow(c.name);
    }
    EXPECT_TRUE(byExtension.IsTMAFileName(std::string("a.tma")));
    EXPECT_TRUE(IsTMAFileNameWithPreferences(prefs->AsDispatch(), "a.tmaej"));
    // Without a preferences object the extension rule applies again: a.tmaej fails, while a.Tma
    // passes despite its capital.
    EXPECT_FALSE(IsTMAFileNameWithPreferences(nullptr, "a.tmaej"));
    EXPECT_TRUE(IsTMAFileNameWithPreferences(nullptr, "a.Tma"));
    // Unlike the extensions, URL prefixes are matched case-sensitively, in the narrow and the wide
    // form.
    EXPECT_FALSE(HasFileURLPrefix("FILE:///a.tma"));
    EXPECT_FALSE(HasFileURLPrefixW(u"FILE:///a.tma"));
    EXPECT_TRUE(HasFileURLPrefixW(u"file:///a.tma"));
    EXPECT_TRUE(HasBuiltinURLPrefixW(u"builtin://x.sdej"));
}

TEST_F(TranslationPreferencesTest, AnswersItsInterfacesAndNothingElse) {
    const IID answered[] = {IID_IUnknown,
                            IID_IDispatch,
                            IID_ITranslationPreferences2,
                            IID_ITranslationPreferences,
                            IID_ISupportErrorInfo,
                            IidOf<IPersistStorage>(),
                            IidOf<IPersistStream>(),
                            IID_IInternalObjectIdentification,
                            IID_ICachedDecorePrefs};
    for (const IID& iid : answered) {
        ComPtr<IUnknown> found;
        EXPECT_EQ(S_OK, prefs->QueryInterface(iid, found.ReleaseAndGetVoidAddressOf()));
    }
    ComPtr<IUnknown> none;
    // IPersist is the base of both persistence interfaces answered above, yet asking for it by
    // itself must fail.
    EXPECT_EQ(E_NOINTERFACE, prefs->QueryInterface(IidOf<IPersist>(), none.ReleaseAndGetVoidAddressOf()));
    EXPECT_EQ(E_NOINTERFACE, prefs->QueryInterface(IID_ITranslationEngine, none.ReleaseAndGetVoidAddressOf()));
    EXPECT_EQ(S_OK, prefs->InterfaceSupportsErrorInfo(IID_ITranslationPreferences));
    // Rich error information is claimed for the older interface only, so callers of the newer one
    // get S_FALSE.
    EXPECT_EQ(S_FALSE, prefs->InterfaceSupportsErrorInfo(IID_ITranslationPreferences2));
    CLSID clsid{};
    EXPECT_EQ(S_OK, prefs->GetClassID(&clsid));
    EXPECT_EQ(CLSID_TranslationPreferences, clsid);
}

// An object of another kind that tells this process's id as its own.
class Impostor final : public ComObject<IInternalObjectIdentification> {
public:
    // Reports the true process id, so a check that trusted the reported numbers could take this
    // object for a store.
    HRESULT GetInternalObjectID(INT* pid, INT* thisPtr) override {
        *pid = static_cast<INT>(GetCurrentProcessId());
        *thisPtr = 1;
        return S_OK;
    }
};

TEST_F(TranslationPreferencesTest, OwnObjectsAreKnownByIdentityNotByWhatTheyTell) {
    ComPtr<IInternalObjectIdentification> identification = ComPtr<IDispatch>(prefs->AsDispatch()).As<IInternalObjectIdentification>();
    ASSERT_TRUE(identification);
    // Starting from another of the object's interfaces must still lead back to the same
    // implementation object.
    EXPECT_EQ(prefs.Get(), TranslationPreferences::FromInterface(identification.Get()).Get());

    INT pid = 0;
    INT serial = 0;
    EXPECT_EQ(S_OK, identification->GetInternalObjectID(&pid, &serial));
    EXPECT_EQ(static_cast<INT>(GetCurrentProcessId()), pid);

    ComPtr<Impostor> impostor = MakeComObject<Impostor>();
    EXPECT_EQ(nullptr, TranslationPreferences::FromInterface(impostor.Get()).Get());
    ComPtr<testing::OlderPreferences> older = MakeComObject<testing::OlderPreferences>();
    // Implementing the preferences interface is not enough either: an object of another class
    // gives null.
    EXPECT_EQ(nullptr,
              TranslationPreferences::FromInterface(static_cast<ITranslationPreferences*>(older.Get())).Get());
}

TEST_F(TranslationPreferencesTest, DispatchReachesTheStore) {
    Put(u"Politeness", u"Desu");
    Variant result;
    ASSERT_EQ(S_OK, testing::InvokeByName(prefs->AsDispatch(), u"Preference", {Variant(u"Politeness")}, &result));
    ASSERT_EQ(VT_BSTR, V_VT(&result));
    EXPECT_EQ(u"Desu", BstrView(V_BSTR(&result)));
    Variant count;
    // The member name is given in lower case and still found, whereas the names of stored
    // preferences are case-sensitive.
    ASSERT_EQ(S_OK, testing::InvokeByName(prefs->AsDispatch(), u"changecount", {}, &count));
    // The variant may carry another integer type, so it is converted before V_I4 reads that field.
    ASSERT_EQ(S_OK, count.ChangeType(VT_I4));
    EXPECT_EQ(1, V_I4(&count));
}

TEST_F(TranslationPreferencesTest, SizeMaxIsFixed) {
    // The names end in 100 different characters, so no pair replaces another. The values alone
    // come to 20,000 code units, or 40,000 bytes in UTF-16, far above the size expected below.
    for (int i = 0; i < 100; ++i) Put(u"name" + std::u16string(1, static_cast<char16_t>(u'A' + i)), std::u16string(200, u'v'));
    ULARGE_INTEGER size{};
    EXPECT_EQ(S_OK, prefs->GetSizeMax(&size));
    EXPECT_EQ(10240u, size.QuadPart);
    // A null pointer gives a storage error code here, not the E_INVALIDARG of the preference
    // methods.
    EXPECT_EQ(STG_E_INVALIDPOINTER, prefs->GetSizeMax(nullptr));
}

}  // namespace
}  // namespace mv
