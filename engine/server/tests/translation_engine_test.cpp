/*
 * Drives one engine object through its many COM interfaces and checks defaults, identity, texts,
 * lifetimes, feature names, browsing and translation. Each test gets its own apartment and engine,
 * and the fixture's helpers choose which base interface a call goes through. Values that depend on
 * the built product come from the header named by MV_TEST_LINE_EXPECTATIONS. Translation passes
 * through a process-wide maker function, and browsing through a process-wide services pointer. A
 * test that installs either must set it back to null before it ends, and must join the worker
 * threads it caused.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/analysis/pos_names.h"
#include "engine/dictionary/grammar_categories.h"
#include "engine/server/background_translation_maker.h"
#include "engine/server/default_preferences.h"
#include "engine/server/dictionary_browsing_provider.h"
#include "engine/server/engine_server_module.h"
#include "engine/server/tests/server_test_support.h"
#include "engine/server/translation_engine.h"
#include "engine/server/translation_preferences.h"
#include MV_TEST_LINE_EXPECTATIONS

namespace mv {
namespace {

using testing::ReadPreferences;

class TranslationEngineTest : public ::testing::Test {
protected:
    // Declared before the engine, so it is entered first and left last. The engine must be gone
    // before the apartment closes.
    testing::ApartmentScope apartment;
    ComPtr<TranslationEngine> engine = MakeComObject<TranslationEngine>();

    // The engine derives from several interface generations whose methods share names but differ
    // in parameter types. These helpers fix the generation, so a call cannot land on another one's
    // overload.
    ITranslationEngine3* Engine3() { return engine.Get(); }
    ITranslationEngine2* Engine2() { return engine.Get(); }
    ITranslationEngine* Engine1() { return engine.Get(); }
    // The engine has more than one IDispatch base, so a direct conversion would be ambiguous; the
    // path through ITranslationEngine3 is the one chosen.
    IDispatch* Dispatch() { return static_cast<ITranslationEngine3*>(engine.Get()); }

    // A failed call is recorded but does not stop the test; the result is then null.
    ComPtr<IDispatch> Defaults() {
        ComPtr<IDispatch> prefs;
        EXPECT_EQ(S_OK, Engine3()->GetDefaultPreferences(prefs.ReleaseAndGetAddressOf()));
        return prefs;
    }
};

TEST_F(TranslationEngineTest, BuiltInDefaultsWithoutConnectorOrListFile) {
    ComPtr<IDispatch> prefs = Defaults();
    ASSERT_TRUE(prefs);
    ASSERT_TRUE(TranslationPreferences::FromInterface(prefs.Get())) << "made in the engine's process";
    const auto values = ReadPreferences(prefs.Get());
    // This is the count without extra dictionaries. The next test passes two files and sees 35
    // names, which are the same 33 plus one entry for each file.
    EXPECT_EQ(33u, values.size());
    EXPECT_EQ(u"builtin://Merovance E to J Dictionary.sdej", values.at(u"Dictionary_0"));
    // An empty value is written after the last dictionary, so the key exists although it names
    // nothing.
    EXPECT_EQ(u"", values.at(u"Dictionary_1"));
    EXPECT_EQ(u"Balanced", values.at(u"TranslationSpeed"));
    EXPECT_EQ(u"Desu", values.at(u"Politeness"));
    EXPECT_EQ(u"1", values.at(u"HandleInputEMailPrefixes"));
    UINT changes = 0;
    ComPtr<ITranslationPreferences2>(prefs.As<ITranslationPreferences2>())->get_ChangeCount(&changes);
    // The change count equals the number of values, so filling the defaults writes each key
    // exactly once.
    EXPECT_EQ(33u, changes);
}

TEST_F(TranslationEngineTest, BuiltInDefaultsAreWrittenInTheirOrder) {
    // This double keeps the pairs as a sequence. ReadPreferences gives a map, which would lose the
    // order that is checked here.
    ComPtr<testing::OlderPreferences> older = MakeComObject<testing::OlderPreferences>();
    ApplyBuiltInDefaultPreferences(older.Get(), {u"/e/A.sdej", u"/e/B.tdej"});
    std::vector<std::u16string> names;
    for (const auto& pair : older->pairs) names.push_back(pair.first);
    const std::vector<std::u16string> expectedNames = {
        u"Dictionary_0", u"Dictionary_1", u"Dictionary_2", u"Dictionary_3", u"TranslationSpeed", u"UseLearning",
        u"HTML", u"SGML", u"ShowArts", u"Politeness", u"AutoSelectAuxVerbCan", u"AutoSelectAuxVerbCould",
        u"AutoSelectAuxVerbMay", u"AutoSelectAuxVerbMight", u"AutoSelectAuxVerbMust", u"AutoSelectAuxVerbWill",
        u"AutoSelectAuxVerbWould", u"AutoSelectAuxVerbShall", u"AutoSelectAuxVerbShould", u"TransParenAtEnd",
        u"ShortenRepeatedLetters", u"TransDialog", u"InputTextDomainType", u"LearningStrength",
        u"AutomaticallyAdjustLearningValuesBasedOnUserActions", u"TheyTransType", u"DigitTranslation",
        u"TranslationOfYou", u"ShowGLOMs", u"ProperNouns", u"HonorPriority", u"UseFuzzy",
        u"AllowFuzzyMatchOfAnyFormality", u"FuzzyStrength", u"HandleInputEMailPrefixes"};
    EXPECT_EQ(expectedNames, names);
    EXPECT_EQ(u"builtin:///e/A.sdej", older->pairs[0].second);
    EXPECT_EQ(u"builtin:///e/B.tdej", older->pairs[1].second);
    EXPECT_EQ(u"builtin://Merovance E to J Dictionary.sdej", older->pairs[2].second);
    EXPECT_EQ(u"", older->pairs[3].second);

    ComPtr<testing::RecordingTranslationError> neither = MakeComObject<testing::RecordingTranslationError>();
    // An error object offers no interface for writing preferences. The failure is thrown as a bare
    // HRESULT and not as an exception class, so a caller must catch that type.
    EXPECT_THROW(ApplyBuiltInDefaultPreferences(neither.Get(), {}), HRESULT);
}

TEST_F(TranslationEngineTest, EveryDefaultPreferencesCallMakesANewObject) {
    ComPtr<IDispatch> first = Defaults();
    ComPtr<IDispatch> second = Defaults();
    // Both pointers are alive at once, so different addresses really mean different objects and
    // not reused memory.
    EXPECT_NE(first.Get(), second.Get());
    ComPtr<IUnknown> older;
    // The older generations hand out IUnknown, but what stands behind it is the same kind of
    // preferences object.
    EXPECT_EQ(S_OK, Engine2()->GetDefaultPreferences(older.ReleaseAndGetAddressOf()));
    EXPECT_TRUE(TranslationPreferences::FromInterface(older.Get()));
    EXPECT_EQ(S_OK, Engine1()->GetDefaultPreferences(older.ReleaseAndGetAddressOf()));
    EXPECT_TRUE(TranslationPreferences::FromInterface(older.Get()));
    EXPECT_EQ(E_INVALIDARG, Engine3()->GetDefaultPreferences(static_cast<IDispatch**>(nullptr)));
    EXPECT_EQ(E_INVALIDARG, Engine2()->GetDefaultPreferences(static_cast<IUnknown**>(nullptr)));
}

TEST_F(TranslationEngineTest, PreferencesAreDefaultedOnceAndKept) {
    ComPtr<IDispatch> first;
    ASSERT_EQ(S_OK, Engine3()->get_Preferences(first.ReleaseAndGetAddressOf()));
    ASSERT_TRUE(first);
    ComPtr<IDispatch> again;
    ASSERT_EQ(S_OK, Engine2()->get_Preferences(again.ReleaseAndGetAddressOf()));
    // The first read creates the defaults and the second returns them, even through another
    // interface generation. If each read made new ones, a client's changes would be lost.
    EXPECT_EQ(first.Get(), again.Get());

    ComPtr<IDispatch> mine = Defaults();
    EXPECT_EQ(S_OK, Engine3()->put_Preferences(mine.Get()));
    ComPtr<IUnknown> through1;
    EXPECT_EQ(S_OK, Engine1()->GetPreferences(through1.ReleaseAndGetAddressOf()));
    // The older getter gives an IUnknown, whose address may differ from that of the object's
    // IDispatch. Identity is therefore compared, not the pointers.
    EXPECT_TRUE(IsSameObject(mine.Get(), through1.Get()));

    // SetPreferences keeps the object's IDispatch.
    ComPtr<IUnknown> identity = mine.As<IUnknown>();
    EXPECT_EQ(S_OK, Engine1()->SetPreferences(identity.Get()));
    EXPECT_EQ(S_OK, Engine3()->get_Preferences(again.ReleaseAndGetAddressOf()));
    EXPECT_EQ(mine.Get(), again.Get());
}

TEST_F(TranslationEngineTest, ErrorInterfaceIsKeptAsGiven) {
    ComPtr<IDispatch> none;
    // Unlike the preferences, a missing error interface is not created on demand: the call
    // succeeds and gives null.
    EXPECT_EQ(S_OK, Engine3()->get_ErrorInterface(none.ReleaseAndGetAddressOf()));
    EXPECT_EQ(nullptr, none.Get());
    ComPtr<testing::RecordingTranslationError> client = MakeComObject<testing::RecordingTranslationError>();
    IDispatch* given = static_cast<ITranslationError*>(client.Get());
    EXPECT_EQ(S_OK, Engine3()->put_ErrorInterface(given));
    ComPtr<IDispatch> kept;
    EXPECT_EQ(S_OK, Engine3()->get_ErrorInterface(kept.ReleaseAndGetAddressOf()));
    // The very pointer comes back, which is stricter than being the same object.
    EXPECT_EQ(given, kept.Get());
}

TEST_F(TranslationEngineTest, AnswersItsInterfaceSetWithOneIdentity) {
    const IID answered[] = {IID_IUnknown, IID_IDispatch, IID_ITranslationEngine3, IID_ITranslationEngine2,
                            IID_ITranslationEngine, IID_IAlternateWord2, IID_IAlternateWord3, IID_IAlternateWord,
                            IID_IAlternateTranslation, IID_IAlternateTranslation2, IID_IScanForUndefinedWords,
                            IID_IPOSSettingRegistry, IID_IFinePOSInfo, IID_ISentenceEndFinder,
                            IID_ISentenceEndFinder2, IID_ISentenceEndFinder3, IID_IFeaturesSupported,
                            IID_ITranslationContextProducer, IID_IMerovanceFileAnalyzer,
                            IID_IDictionaryBrowsingFinder, IID_ISupportErrorInfo};
    // COM requires that every interface of an object leads back to a single IUnknown. A separate
    // helper object answering one of these ids would fail here.
    for (const IID& iid : answered) {
        ComPtr<IUnknown> found;
        ASSERT_EQ(S_OK, engine->QueryInterface(iid, found.ReleaseAndGetVoidAddressOf()));
        EXPECT_TRUE(IsSameObject(found.Get(), Dispatch()));
    }
    ComPtr<IUnknown> dispatch;
    engine->QueryInterface(IID_IDispatch, dispatch.ReleaseAndGetVoidAddressOf());
    // Compared by address on purpose: several bases could answer IID_IDispatch, and the choice
    // decides which members a script can call by name.
    EXPECT_EQ(static_cast<IUnknown*>(Dispatch()), dispatch.Get()) << "IDispatch is ITranslationEngine3's";
    ComPtr<IUnknown> none;
    EXPECT_EQ(E_NOINTERFACE, engine->QueryInterface(IID_ITranslationPreferences, none.ReleaseAndGetVoidAddressOf()));
    // Only the oldest engine interface claims rich error information; the two newer ones give
    // S_FALSE although the object answers them.
    EXPECT_EQ(S_OK, engine->InterfaceSupportsErrorInfo(IID_ITranslationEngine));
    EXPECT_EQ(S_FALSE, engine->InterfaceSupportsErrorInfo(IID_ITranslationEngine3));
    EXPECT_EQ(S_FALSE, engine->InterfaceSupportsErrorInfo(IID_ITranslationEngine2));
}

TEST_F(TranslationEngineTest, TheOtherLinesEngineInterfaceIsNotAnswered) {
    ComPtr<IUnknown> found;
    EXPECT_EQ(E_NOINTERFACE,
              engine->QueryInterface(MakeGuid(expected_line::kOtherLineEngine3), found.ReleaseAndGetVoidAddressOf()));
    // A refused query must also clear the output, as COM callers rely on null after a failure.
    EXPECT_EQ(nullptr, found.Get());
}

TEST_F(TranslationEngineTest, HighLevelPartOfSpeechNames) {
    struct Case {
        const char* name;
        const char16_t* expected;
    };
    // Each short name goes to its code, then to a grammar category and from there to the display
    // name. "AUX" has no display name of its own and shares the general "MiscOther".
    const Case cases[] = {{"PP", expected_line::kPrepositionalPhraseName},
                          {"PREP", u"Preposition"},
                          {"N", u"Noun"},
                          {"ADV", u"Adverb"},
                          {"AUX", u"MiscOther"}};
    for (const Case& c : cases) {
        Bstr text;
        const int category = POSCodeToGrammarCategory(POSCodeOfName(c.name));
        ASSERT_EQ(S_OK, engine->GetHighLevelPOSName(static_cast<UINT>(category), text.ReleaseAndGetAddressOf()))
            << c.name;
        EXPECT_EQ(c.expected, text.View()) << c.name;
    }
    Bstr text;
    // A category out of range and a null output are told apart by their codes: E_INVALIDARG for
    // the first, E_POINTER for the second.
    EXPECT_EQ(E_INVALIDARG, engine->GetHighLevelPOSName(0x80000000u, text.ReleaseAndGetAddressOf()));
    EXPECT_EQ(E_POINTER, engine->GetHighLevelPOSName(1, nullptr));
}

TEST_F(TranslationEngineTest, InvokeByNameReachesTheVtableMethods) {
    // ITranslationEngine3's IDispatch: an [out] parameter passed by reference.
    IDispatch* made = nullptr;
    Variant out;
    // The variant holds the address of the local pointer and not an object. Copying it into the
    // argument list is harmless, since the copy still points at the same variable.
    V_VT(&out) = VT_BYREF | VT_DISPATCH;
    out.ppdispVal = &made;
    Variant ignored;
    ASSERT_EQ(S_OK, testing::InvokeByName(Dispatch(), u"GetDefaultPreferences", {out}, &ignored));
    ComPtr<IDispatch> prefs;
    // The call has already given this code one reference, so it is attached without adding
    // another; otherwise the object would never be freed.
    prefs.Attach(made);
    EXPECT_EQ(u"builtin://Merovance E to J Dictionary.sdej", ReadPreferences(prefs.Get()).at(u"Dictionary_0"));

    // ITranslationEngine2's own IDispatch sees its own members.
    ComPtr<IDispatch> second(static_cast<atl::DispatchImpl<ITranslationEngine2>*>(engine.Get()));
    Variant language;
    // The name is written in lower case on purpose: members are found whatever their case.
    ASSERT_EQ(S_OK, testing::InvokeByName(second.Get(), u"sourcelanguagename", {}, &language));
    EXPECT_EQ(u"English", BstrView(V_BSTR(&language)));
    Variant version;
    ASSERT_EQ(S_OK, testing::InvokeByName(second.Get(), u"ShortVersionString", {}, &version));
    EXPECT_EQ(expected_line::kShortVersion, BstrView(V_BSTR(&version)));

    Variant supported;
    ComPtr<IDispatch> features(static_cast<atl::DispatchImpl<IFeaturesSupported>*>(engine.Get()));
    ASSERT_EQ(S_OK, testing::InvokeByName(features.Get(), u"FeatureSupported", {Variant(u"uds")}, &supported));
    // The result is brought to one integer type first, so the check does not depend on the type
    // that Invoke stored.
    ASSERT_EQ(S_OK, supported.ChangeType(VT_I4));
    EXPECT_EQ(1, V_I4(&supported));
}

TEST_F(TranslationEngineTest, VersionAndLanguageTexts) {
    struct Case {
        HRESULT (ITranslationEngine2::*get)(BSTR*);
        const char16_t* expected;
    };
    // Pointers to members let one loop check the getters, and a new text needs just one more row.
    const Case cases[] = {
        {&ITranslationEngine2::get_ShortVersionString, expected_line::kShortVersion},
        {&ITranslationEngine2::get_LongVersionString, expected_line::kLongVersion},
        {&ITranslationEngine2::get_SourceLanguageName, u"English"},
        {&ITranslationEngine2::get_TargetLanguageName, u"Japanese"},
    };
    for (const Case& c : cases) {
        Bstr text;
        EXPECT_EQ(S_OK, (Engine2()->*c.get)(text.ReleaseAndGetAddressOf()));
        EXPECT_EQ(c.expected, text.View());
    }
}

TEST_F(TranslationEngineTest, EngineDescriptionNamesTheEngineAndHoldsIt) {
    ComPtr<IDispatch> first;
    ComPtr<IDispatch> second;
    ASSERT_EQ(S_OK, Engine3()->get_TranslationEngineSpecification(first.ReleaseAndGetAddressOf()));
    ASSERT_EQ(S_OK, Engine3()->get_TranslationEngineSpecification(second.ReleaseAndGetAddressOf()));
    // Each request makes a new description, although both lead to the same engine, as the end of
    // this test shows.
    EXPECT_NE(first.Get(), second.Get());
    ComPtr<ITranslationEngineSpecification> description = first.As<ITranslationEngineSpecification>();
    ASSERT_TRUE(description);

    struct Case {
        HRESULT (ITranslationEngineSpecification::*get)(BSTR*);
        const char16_t* expected;
    };
    const Case cases[] = {
        {&ITranslationEngineSpecification::get_FullName, expected_line::kFullName},
        {&ITranslationEngineSpecification::get_VersionIndependentFullName,
         expected_line::kVersionIndependentFullName},
        {&ITranslationEngineSpecification::get_FamilyName, expected_line::kFamilyName},
        {&ITranslationEngineSpecification::get_MajorVersionName, expected_line::kMajorVersionName},
        {&ITranslationEngineSpecification::get_LanguagePair, u"English to Japanese"},
        {&ITranslationEngineSpecification::get_SourceLanguage, u"English"},
        {&ITranslationEngineSpecification::get_TargetLanguage, u"Japanese"},
        {&ITranslationEngineSpecification::get_TranslationEngineProgID, expected_line::kEngineProgId},
        {&ITranslationEngineSpecification::get_PreferencesEditorProgID, u""},
        {&ITranslationEngineSpecification::get_DictionaryBrowserProgID, expected_line::kDictionaryBrowserProgId},
        {&ITranslationEngineSpecification::get_UserDictionaryEditorProgID, u""},
        {&ITranslationEngineSpecification::get_TMAEditorProgID, u""},
        {&ITranslationEngineSpecification::get_FuzzyMatchEditorProgID, u""},
    };
    for (const Case& c : cases) {
        Bstr text;
        EXPECT_EQ(S_OK, (description.Get()->*c.get)(text.ReleaseAndGetAddressOf()));
        EXPECT_EQ(c.expected, text.View());
        // A null BSTR also reads as an empty text, so the comparison above cannot tell them apart.
        // The empty ProgIDs must still be real allocated strings.
        EXPECT_NE(nullptr, text.Get());
    }
    Bstr detailed;
    EXPECT_EQ(S_OK, description->get_DetailedVersionInfo(detailed.ReleaseAndGetAddressOf()));
    const std::string text = detailed.Utf8();
    const std::string head = Bstr(std::u16string_view(expected_line::kLongVersion)).Utf8() + " [";
    EXPECT_EQ(0u, text.find(head)) << text;
    // The head already includes the opening bracket; what remains is 11 characters of date and one
    // closing bracket. Checking the length keeps the test independent of the day of the build.
    EXPECT_EQ(head.size() + 11 + 1, text.size()) << "a date like 'Jan 29 2004' in brackets: " << text;

    // The same engine every time, and kept while the description lives.
    IDispatch* original = Dispatch();
    engine = nullptr;
    ComPtr<IDispatch> remote;
    ASSERT_EQ(S_OK, description->GetRemoteTranslationEngine(remote.ReleaseAndGetAddressOf()));
    EXPECT_EQ(original, remote.Get());
    ComPtr<ITranslationEngineSpecification> other = second.As<ITranslationEngineSpecification>();
    ComPtr<IDispatch> remoteAgain;
    ASSERT_EQ(S_OK, other->GetRemoteTranslationEngine(remoteAgain.ReleaseAndGetAddressOf()));
    EXPECT_EQ(remote.Get(), remoteAgain.Get());
}

TEST_F(TranslationEngineTest, EveryLiveObjectHoldsTheServerLock) {
    EngineServerModule& module = EngineServerModule::Instance();
    // Later counts are compared with this one rather than with fixed numbers, so locks held
    // elsewhere do not disturb the test.
    const LONG withEngine = module.LockCount();
    EXPECT_GE(withEngine, 1);
    ComPtr<IDispatch> description;
    Engine3()->get_TranslationEngineSpecification(description.ReleaseAndGetAddressOf());
    ComPtr<IDispatch> prefs = Defaults();
    // One lock for the description and one for the preferences. Starting from 1, the count goes to
    // 3 and, once all three objects are released, to 0.
    EXPECT_EQ(withEngine + 2, module.LockCount());
    // The description holds the engine, so it has to go as well before the engine's own lock can
    // be given back.
    description = nullptr;
    prefs = nullptr;
    engine = nullptr;
    EXPECT_EQ(withEngine - 1, module.LockCount());
}

TEST_F(TranslationEngineTest, FeatureNamesMatchWholeAndIgnoringCase) {
    struct Case {
        const char16_t* name;
        LONG supported;
    };
    // Case is ignored but the length must match: "uDS" is found, while "UD" is too short, "UDsX"
    // too long and "AddWord" only the start of a known name.
    const Case cases[] = {{u"UDs", 1},
                          {u"uDS", 1},
                          {u"tmas", 1},
                          {u"AddWordToUDCommand", 1},
                          {u"AddSentencesToTMA", 1},
                          {u"DisableSpecificWordFromAlternateWord", 1},
                          {u"InflectOtherWordFromAlternateWord", 1},
                          {u"UD", 0},
                          {u"UDsX", 0},
                          {u"AddWord", 0},
                          {u"", 0}};
    for (const Case& c : cases) {
        Bstr name{std::u16string_view(c.name)};
        LONG supported = -1;
        EXPECT_EQ(S_OK, engine->FeatureSupported(name.Get(), &supported));
        EXPECT_EQ(c.supported, supported) << Bstr(std::u16string_view(c.name)).Utf8();
    }
    LONG supported = -1;
    // A null name is treated like an unknown one: the call succeeds and answers 0.
    EXPECT_EQ(S_OK, engine->FeatureSupported(nullptr, &supported));
    EXPECT_EQ(0, supported);
}

// Browsing managers as the browsing layer would make them.
class CountingBrowsingServices final : public DictionaryBrowsingServices {
public:
    // Bare pointers without references, so recording them does not disturb the lock count; they
    // serve only for comparison.
    std::vector<IDispatch*> preferencesSeen;
    HRESULT CreateDictionaryBrowsingManager(IDispatch* preferences, IDispatch** manager) override {
        preferencesSeen.push_back(preferences);
        auto made = MakeComObject<testing::RecordingTranslationError>();  // any dispatch object will do
        *manager = static_cast<ITranslationError*>(made.Detach());
        return S_OK;
    }
};

TEST_F(TranslationEngineTest, BrowsingFinderHandsOutANewManagerPerCall) {
    // Every live preferences object holds the server: the count shows whether
    // the engine made (and kept) preferences of its own.
    const int locksBefore = EngineServerModule::Instance().LockCount();
    ComPtr<IDispatch> prefs = Defaults();
    // An invalid address is placed in the output so that the next check can see it being cleared
    // even though the call fails.
    IDispatch* result = reinterpret_cast<IDispatch*>(1);
    EXPECT_EQ(E_INVALIDARG, engine->GetDictionaryBrowsingInterface(nullptr, &result));
    EXPECT_EQ(nullptr, result);
    EXPECT_EQ(E_INVALIDARG, engine->GetDictionaryBrowsingInterface(prefs.Get(), nullptr));
    // All arguments are valid here; the call fails only because no browsing services are installed
    // yet.
    EXPECT_EQ(E_NOTIMPL, engine->GetDictionaryBrowsingInterface(prefs.Get(), &result));

    CountingBrowsingServices services;
    // Only a pointer to a local object is stored, so it must be withdrawn before this function
    // returns. That is done right after the last call that needs it.
    SetDictionaryBrowsingServices(&services);
    ComPtr<IDispatch> first;
    ComPtr<IDispatch> second;
    EXPECT_EQ(S_OK, engine->GetDictionaryBrowsingInterface(prefs.Get(), first.ReleaseAndGetAddressOf()));
    EXPECT_EQ(S_OK, engine->GetDictionaryBrowsingInterface(prefs.Get(), second.ReleaseAndGetAddressOf()));
    SetDictionaryBrowsingServices(nullptr);
    EXPECT_NE(first.Get(), second.Get());
    // The caller's preferences are used, not the engine's own ones...
    EXPECT_EQ((std::vector<IDispatch*>{prefs.Get(), prefs.Get()}), services.preferencesSeen);
    // ...which were not made on the way either.
    first = nullptr;
    second = nullptr;
    prefs = nullptr;
    // The engine is still alive and was already part of the first count. Preferences of its own
    // would leave the count one higher.
    EXPECT_EQ(locksBefore, EngineServerModule::Instance().LockCount());
}

TEST_F(TranslationEngineTest, WithoutBackgroundTranslationsNothingIsTranslated) {
    // The maker is shared by the whole process, so it is cleared here instead of relying on what
    // ran before.
    SetBackgroundTranslationMaker(nullptr);
    Bstr text{std::u16string_view(u"Hello.")};
    // A value other than null shows that Translate clears its output before it gives up.
    BSTR translated = reinterpret_cast<BSTR>(1);
    EXPECT_EQ(E_NOTIMPL, Engine3()->Translate(text.Get(), &translated));
    EXPECT_EQ(nullptr, translated);
    EXPECT_EQ(E_NOTIMPL, Engine3()->TranslateOneSentence(text.Get(), &translated));
    ComPtr<IDispatch> background;
    EXPECT_EQ(E_NOTIMPL, Engine3()->StartTranslation(nullptr, nullptr, nullptr, nullptr,
                                                     background.ReleaseAndGetAddressOf()));
    EXPECT_EQ(nullptr, background.Get());
    ComPtr<IDispatch> clone;
    EXPECT_EQ(E_NOTIMPL, Engine3()->ShallowClone(clone.ReleaseAndGetAddressOf()));
    // The defaults were made on the way and are kept.
    ComPtr<TranslationEngine> fresh = MakeComObject<TranslationEngine>();
    // The fixture's engine has been used already, so a new one is needed to show that a single
    // failed Translate is enough to create the preferences.
    EXPECT_EQ(E_NOTIMPL, static_cast<ITranslationEngine3*>(fresh.Get())->Translate(text.Get(), &translated));
    ComPtr<IDispatch> kept;
    ASSERT_EQ(S_OK, static_cast<ITranslationEngine3*>(fresh.Get())->get_Preferences(kept.ReleaseAndGetAddressOf()));
    EXPECT_TRUE(TranslationPreferences::FromInterface(kept.Get()));
}

// A background translation that, on its own thread, copies the source to the
// sink in capitals and says it is done: enough to follow Translate's objects.
class CopyingBackground final : public atl::DispatchObject<atl::DispatchImpl<IBackgroundTranslation2>> {
public:
    // Static because Translate creates the background object itself and the test never sees it.
    // The threads must be joined before the vector is cleared, since destroying a joinable
    // std::thread ends the process.
    static inline std::vector<std::thread> workers;
    // Held without references, so they may be compared only while the test itself keeps the
    // objects alive.
    static inline IDispatch* lastPreferences = nullptr;
    static inline IDispatch* lastError = nullptr;

    // Has the signature that SetBackgroundTranslationMaker expects; the new object's only
    // reference goes to the caller.
    static HRESULT Make(IDispatch** out) {
        *out = MakeComObject<CopyingBackground>().Detach();
        return S_OK;
    }

    HRESULT Terminate() override { return E_NOTIMPL; }
    HRESULT get_Progress(INT*) override { return E_NOTIMPL; }
    HRESULT get_Running(LONG*) override { return E_NOTIMPL; }
    HRESULT get_TranslationContextResult(IDispatch**) override { return E_NOTIMPL; }
    HRESULT Start(IDispatch* prefs, IDispatch* source, IDispatch* sink, IDispatch* progress, IDispatch* error,
                  IDispatch*) override {
        // Both are recorded before the arguments are checked. StartTranslation's test relies on
        // this, because all its calls are refused for the missing source and sink.
        lastPreferences = prefs;
        lastError = error;
        if (!prefs || !source || !sink) return E_INVALIDARG;
        // Each conversion takes a reference of its own. The thread's captured copies keep the
        // three objects alive after Start has returned.
        ComPtr<ITranslationSource> in = ComPtr<IDispatch>(source).As<ITranslationSource>();
        ComPtr<ITranslationSink> out = ComPtr<IDispatch>(sink).As<ITranslationSink>();
        ComPtr<ISimpleTranslationProgress> done = ComPtr<IDispatch>(progress).As<ISimpleTranslationProgress>();
        workers.emplace_back([in, out, done] {
            Bstr text;
            in->ReadCharacters(text.ReleaseAndGetAddressOf());
            std::u16string upper = text.Str();
            for (char16_t& c : upper) {
                // Lower and upper case letters lie 32 apart, so 'h' (104) becomes 'H' (72). Spaces
                // and punctuation are outside the range and pass through.
                if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
            }
            Bstr written{std::u16string_view(upper)};
            out->WriteCharacters(written.Get());
            // Comes last on purpose: whoever waits for this signal may read the sink at once, so
            // the text must already be there.
            done->Done(1);
        });
        return S_OK;
    }
};

TEST_F(TranslationEngineTest, TranslateRunsOnItsOwnSourceSinkAndProgress) {
    SetBackgroundTranslationMaker(&CopyingBackground::Make);
    struct Case {
        const char16_t* text;
        const char16_t* expected;
    };
    // An empty text takes the same route as any other and must give an allocated empty string, not
    // null.
    for (const Case& c : {Case{u"Hello world.", u"HELLO WORLD."}, Case{u"", u""}}) {
        Bstr text{std::u16string_view(c.text)};
        Bstr translated;
        ASSERT_EQ(S_OK, Engine3()->Translate(text.Get(), translated.ReleaseAndGetAddressOf()));
        EXPECT_NE(nullptr, translated.Get());
        EXPECT_EQ(c.expected, translated.View());
    }
    Bstr translated;
    // A null text is accepted and translated like an empty one.
    EXPECT_EQ(S_OK, Engine3()->Translate(nullptr, translated.ReleaseAndGetAddressOf()));
    EXPECT_EQ(u"", translated.View());
    // Translate can return as soon as Done is signalled, while the thread is still finishing.
    // Joining makes sure that no worker still uses its objects when the test goes on.
    for (auto& worker : CopyingBackground::workers) worker.join();
    CopyingBackground::workers.clear();

    ComPtr<IDispatch> prefs;
    Engine3()->get_Preferences(prefs.ReleaseAndGetAddressOf());
    // The engine was never given preferences, so it made its own; the same object reaches the
    // background translation and the getter.
    EXPECT_EQ(prefs.Get(), CopyingBackground::lastPreferences);
    EXPECT_EQ(nullptr, CopyingBackground::lastError) << "Translate passes no error interface";
    SetBackgroundTranslationMaker(nullptr);
}

TEST_F(TranslationEngineTest, StartTranslationPassesTheClientsObjects) {
    SetBackgroundTranslationMaker(&CopyingBackground::Make);
    ComPtr<testing::RecordingTranslationError> client = MakeComObject<testing::RecordingTranslationError>();
    IDispatch* errorObject = static_cast<ITranslationError*>(client.Get());
    Engine3()->put_ErrorInterface(errorObject);
    ComPtr<IDispatch> background;
    // Missing source and sink are the background translation's to refuse.
    EXPECT_EQ(E_INVALIDARG, Engine3()->StartTranslation(nullptr, nullptr, nullptr, nullptr,
                                                        background.ReleaseAndGetAddressOf()));
    // The background object was created before Start refused the arguments, yet the client must
    // not receive it.
    EXPECT_EQ(nullptr, background.Get());
    EXPECT_EQ(errorObject, CopyingBackground::lastError) << "the engine's error interface";
    ComPtr<IDispatch> prefs;
    Engine3()->get_Preferences(prefs.ReleaseAndGetAddressOf());
    // The getter is called after the translation and returns the object that was passed to it, so
    // it did not make a second set of defaults.
    EXPECT_EQ(prefs.Get(), CopyingBackground::lastPreferences);

    ComPtr<testing::RecordingTranslationError> other = MakeComObject<testing::RecordingTranslationError>();
    IUnknown* otherObject = static_cast<ITranslationError*>(other.Get());
    // The older interface takes an error object with each call, and it wins over the one stored in
    // the engine.
    EXPECT_EQ(E_INVALIDARG, Engine2()->StartTranslation(nullptr, nullptr, nullptr, otherObject,
                                                        background.ReleaseAndGetAddressOf()));
    // The engine was given an IUnknown but passes on an IDispatch, so the addresses may differ
    // although the object is the same.
    EXPECT_TRUE(IsSameObject(otherObject, CopyingBackground::lastError)) << "the call's own error interface";
    // A missing output is reported as E_POINTER, which sets it apart from the E_INVALIDARG for a
    // missing source or sink.
    EXPECT_EQ(E_POINTER, Engine2()->StartTranslation(nullptr, nullptr, nullptr, nullptr, nullptr));
    SetBackgroundTranslationMaker(nullptr);
}

}  // namespace
}  // namespace mv
