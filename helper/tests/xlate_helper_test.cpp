// XlateHelper over test doubles: the engine pair and error reporting,
// translation through the filter adapter, look-up XML, fonts and code
// pages, alternate words and user dictionaries.

#include "helper/xlate_helper.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "engine/pipeline/client/word_entry_arrays.h"
#include "helper/fonts_and_code_pages.h"
#include "helper/helper_engine_access.h"
#include "helper/helper_module.h"
#include "helper/tests/helper_test_doubles.h"
#include "interfaces/applet.h"
#include "interfaces/applet_dispatch.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/safearray.h"
#include "platform/win32/codepage.h"
#include "platform/win32/registry.h"

namespace mv::helper {
namespace {

using namespace testing;

// Comparing as UTF-8 lets a failed check print Japanese text in readable form.
std::string Utf8(std::u16string_view text) { return ToNarrow(text, CP_UTF8); }

// Gives each test a fresh helper over three fake descriptions, one for each pair known here. The
// doubles are kept as members so that a test can script them before a call and count afterwards
// what the helper did with them.
class XlateHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        // This description keeps the double's own values and serves English to Japanese. The other
        // two change what differs for their pair.
        ejSpec = MakeComObject<FakeSpecification>();
        jeSpec = MakeComObject<FakeSpecification>();
        jeSpec->pair = u"Japanese to English";
        jeSpec->source = u"Japanese";
        jeSpec->target = u"English";
        ekSpec = MakeComObject<FakeSpecification>();
        ekSpec->pair = u"English to Korean";
        ekSpec->target = u"Korean";
        // The resolver captures this fixture, so it must be uninstalled before the fixture dies.
        // It also records the configurations the helper passes in, which is how a test learns what
        // the helper has read from the registry.
        InstallSpecificationResolver([this](const std::vector<std::string>& configurations, const std::string& pair) {
            seenConfigurations = configurations;
            // Each call wraps the same double again, so counts such as enginesMade add up over
            // several SetEnginePair calls.
            if (pair == "English to Japanese") return EngineSpecification(ejSpec.As<IDispatch>());
            if (pair == "Japanese to English") return EngineSpecification(jeSpec.As<IDispatch>());
            if (pair == "English to Korean") return EngineSpecification(ekSpec.As<IDispatch>());
            // An empty description means that no engine serves the pair.
            return EngineSpecification();
        });
        // The script is shared with the registered double. Tests can change it later through
        // pairScript and read its counts.
        pairScript = std::make_shared<PairPreferencesDouble::Script>();
        pairScript->translationPreferences = MakeComObject<FakePreferences>().As<IDispatch>();
        registration = std::make_unique<PairPreferencesRegistration>(pairScript);
        helper = MakeHelper();
    }

    // The helper is released first, while the objects it may hold and the apartment are still
    // there. The resolver and the font system are process-wide and are put back so that the next
    // test starts without them.
    void TearDown() override {
        helper.Reset();
        registration.reset();
        InstallSpecificationResolver({});
        InstallFontSystem(nullptr);
        CoUninitialize();
    }

    // Static and separate from SetUp because the helper reads its stored configurations when it is
    // made. Tests that change the registry need a new helper afterwards.
    static ComPtr<IXlateHelper4> MakeHelper() {
        ComPtr<IClassFactory> factory;
        EXPECT_EQ(S_OK, GetHelperClassObject(CLSID_XlateHelper, IID_IClassFactory, factory.ReleaseAndGetVoidAddressOf()));
        ComPtr<IXlateHelper4> made;
        EXPECT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IXlateHelper4, made.ReleaseAndGetVoidAddressOf()));
        return made;
    }

    HRESULT SetPair(std::u16string_view pair) { return helper->SetEnginePair(Bstr(pair).Get()); }

    // Gives the double behind the helper's current engine, or null when it holds none, so tests
    // can both check for an engine and script it.
    ComPtr<FakeEngine> HeldEngine() {
        ComPtr<IDispatch> engine;
        EXPECT_EQ(S_OK, helper->GetCurrentEngine(engine.ReleaseAndGetAddressOf()));
        if (!engine) return {};
        // The interface pointer is cast to the base that implements it and from there to the
        // class. This holds because the engines these tests let the helper keep are FakeEngine
        // objects made in this process; a proxy to another process could not be cast this way.
        return ComPtr<FakeEngine>(static_cast<FakeEngine*>(static_cast<DispatchImpl<ITranslationEngine3>*>(
            engine.As<ITranslationEngine3>().Get())));
    }

    ComPtr<FakeSpecification> ejSpec, jeSpec, ekSpec;
    std::vector<std::string> seenConfigurations;
    std::shared_ptr<PairPreferencesDouble::Script> pairScript;
    std::unique_ptr<PairPreferencesRegistration> registration;
    ComPtr<IXlateHelper4> helper;
};

// The thread's error info, as (source, description); empty when there is none.
std::pair<std::u16string, std::u16string> TakeErrorInfo() {
    ComPtr<IErrorInfo> info;
    if (GetErrorInfo(0, info.ReleaseAndGetAddressOf()) != S_OK || !info) return {};
    Bstr source, description;
    info->GetSource(source.ReleaseAndGetAddressOf());
    info->GetDescription(description.ReleaseAndGetAddressOf());
    return {source.Str(), description.Str()};
}

// ---------------------------------------------------------------- engine pair

TEST_F(XlateHelperTest, EnginePairIsHeldKeptAndReleased) {
    ComPtr<IDispatch> none;
    EXPECT_EQ(S_OK, helper->GetCurrentEngine(none.ReleaseAndGetAddressOf()));
    EXPECT_FALSE(none);

    ASSERT_EQ(S_OK, SetPair(u"English to Japanese"));
    Bstr pair;
    ASSERT_EQ(S_OK, helper->GetCurrentEnginePair(pair.ReleaseAndGetAddressOf()));
    EXPECT_EQ(u"English to Japanese", pair.View());
    // Held to the end of the test, which also keeps the old engine's address from being reused and
    // makes the pointer comparisons below reliable.
    ComPtr<FakeEngine> first = HeldEngine();
    ASSERT_TRUE(first);
    EXPECT_EQ(1, first->preferencesSet);
    EXPECT_EQ(1, pairScript->preferencesHandedOut);

    // The same pair again keeps the engine and applies the preferences again.
    ASSERT_EQ(S_OK, SetPair(u"English to Japanese"));
    // The engine is the same object and the description was asked for one engine in total, yet the
    // preferences were put a second time. Setting the same pair thus refreshes the preferences
    // without the cost of a new engine.
    EXPECT_EQ(first.Get(), HeldEngine().Get());
    EXPECT_EQ(1, ejSpec->enginesMade);
    EXPECT_EQ(2, first->preferencesSet);

    // A pair without a preference object: an engine, no preferences.
    ASSERT_EQ(S_OK, SetPair(u"English to Korean"));
    EXPECT_NE(first.Get(), HeldEngine().Get());
    // A missing preference object does not fail the call; the engine then keeps the preferences it
    // came with.
    EXPECT_EQ(0, HeldEngine()->preferencesSet);

    // An unknown pair gives S_FALSE and clears the current engine, so asking for the current pair
    // now fails and leaves an error text.
    EXPECT_EQ(S_FALSE, SetPair(u"Klingon to Japanese"));
    ComPtr<IDispatch> after;
    EXPECT_EQ(S_OK, helper->GetCurrentEngine(after.ReleaseAndGetAddressOf()));
    EXPECT_FALSE(after);
    EXPECT_EQ(DISP_E_EXCEPTION, helper->GetCurrentEnginePair(pair.ReleaseAndGetAddressOf()));
    // The source is the ProgID with its version number, not the one without.
    EXPECT_EQ(std::make_pair(std::u16string(u"TenzoHelper.XlateHelper.3"),
                             std::u16string(u"翻訳エンジンが設定されていません。")),
              TakeErrorInfo());
}

TEST_F(XlateHelperTest, AnEngineThatCannotStartIsReported) {
    // The description is found but its engine does not start. The helper passes on the very same
    // HRESULT and adds the error text.
    ejSpec->startFailure = CO_E_SERVER_EXEC_FAILURE;
    EXPECT_EQ(CO_E_SERVER_EXEC_FAILURE, SetPair(u"English to Japanese"));
    EXPECT_EQ(u"翻訳エンジンの起動に失敗しました。", TakeErrorInfo().second);
    // A failed start leaves no engine behind.
    EXPECT_FALSE(HeldEngine());

    // A description that makes no engine ends with S_OK and no engine.
    ejSpec->startFailure = S_OK;
    // Unlike a failed start this is no error, so callers that need an engine cannot go by S_OK
    // alone.
    ejSpec->answerNoEngine = true;
    EXPECT_EQ(S_OK, SetPair(u"English to Japanese"));
    EXPECT_FALSE(HeldEngine());
}

TEST_F(XlateHelperTest, AvailabilityNamesCurrentEngineAndErrorInfoSupport) {
    // Starts at a value that is no answer, so the check shows that the call has written it.
    LONG available = -1;
    // No pair has been set yet: availability and names are found through the resolver and need no
    // current engine.
    EXPECT_EQ(S_OK, helper->IsEngineAvailable(Bstr(u"Japanese to English").Get(), &available));
    EXPECT_EQ(1, available);
    EXPECT_EQ(S_OK, helper->IsEngineAvailable(Bstr(u"French to German").Get(), &available));
    EXPECT_EQ(0, available);
    Bstr name;
    EXPECT_EQ(S_OK, helper->GetEngineName(Bstr(u"English to Japanese").Get(), name.ReleaseAndGetAddressOf()));
    EXPECT_EQ(u"Fake Engine 5.0", name.View());
    // An unknown pair gives S_OK with an empty name, and the empty text replaces the name from the
    // call before.
    EXPECT_EQ(S_OK, helper->GetEngineName(Bstr(u"French to German").Get(), name.ReleaseAndGetAddressOf()));
    EXPECT_EQ(u"", name.View());

    ASSERT_EQ(S_OK, SetPair(u"English to Japanese"));
    // An object without the engine interface is accepted with S_OK but not kept, and the engine
    // held before is dropped. A caller can tell just by asking for the current engine.
    ComPtr<IDispatch> notAnEngine = MakeComObject<FakePreferences>().As<IDispatch>();
    EXPECT_EQ(S_OK, helper->SetCurrentEngine(notAnEngine.Get()));
    EXPECT_FALSE(HeldEngine());
    // An engine may also come from outside instead of a pair. The helper then keeps that very
    // object.
    ComPtr<FakeEngine> engine = MakeComObject<FakeEngine>(jeSpec);
    EXPECT_EQ(S_OK, helper->SetCurrentEngine(engine.As<IDispatch>().Get()));
    EXPECT_EQ(engine.Get(), HeldEngine().Get());

    Bstr iePair;
    // The answer is an empty pair even for a real engine.
    EXPECT_EQ(S_OK, helper->GetIEEnginePair(engine.As<IDispatch>().Get(), 7, iePair.ReleaseAndGetAddressOf()));
    EXPECT_EQ(u"", iePair.View());

    auto support = helper.As<ISupportErrorInfo>();
    ASSERT_TRUE(support);
    for (const IID& iid : {IID_IXlateHelper, IID_IXlateHelper2, IID_IXlateHelper3, IID_IXlateHelper4})
        EXPECT_EQ(S_OK, support->InterfaceSupportsErrorInfo(iid));
    // The helper implements the callback interface, as the last check shows, but does not claim to
    // give error details for it.
    EXPECT_EQ(S_FALSE, support->InterfaceSupportsErrorInfo(IID_IDictionaryBrowsingLookupResultCallback));
    EXPECT_TRUE(helper.As<IXlateHelper>());
    EXPECT_TRUE(helper.As<IDictionaryBrowsingLookupResultCallback>());
}

// The numbered values are read from 0 up to the first gap, once, at creation. With 0, 1 and 3
// stored the helper sees two entries; 3 lies behind the gap.
TEST_F(XlateHelperTest, StoredConfigurationsAreReadWhenTheHelperIsMade) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, kEnginePreferencesKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                             nullptr, &key, nullptr));
    for (const char* entry : {"EngineConfig_0", "EngineConfig_1", "EngineConfig_3"}) {
        const std::string text = std::string("English to Japanese->Fake::") + entry;
        RegSetValueExA(key, entry, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1));
    }
    RegCloseKey(key);
    ComPtr<IXlateHelper4> fresh = MakeHelper();
    // Written after the helper was made: not seen.
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, kEnginePreferencesKey, 0, KEY_ALL_ACCESS, &key));
    const std::string late = "late";
    // This fills the gap. A helper that read the registry again would now find all four entries,
    // so the two expected below prove that it does not. The size is 5 for four letters and the
    // closing zero.
    RegSetValueExA(key, "EngineConfig_2", 0, REG_SZ, reinterpret_cast<const BYTE*>(late.c_str()), 5);
    RegCloseKey(key);
    // The resolver is called during SetEnginePair and copies the configurations it is given into
    // seenConfigurations.
    ASSERT_EQ(S_OK, fresh->SetEnginePair(Bstr(u"English to Japanese").Get()));
    EXPECT_EQ((std::vector<std::string>{"English to Japanese->Fake::EngineConfig_0",
                                        "English to Japanese->Fake::EngineConfig_1"}),
              seenConfigurations);
}

// ---------------------------------------------------------------- translation

TEST_F(XlateHelperTest, StartTranslateWithoutAnEngineCallsNoFilter) {
    // The filter offers all its interfaces, so an empty list of calls cannot come from one being
    // missing.
    auto record = std::make_shared<FilterRecord>();
    ComPtr<IDispatch> filter = MakeFilter(kInfo | kSource | kSink | kFancySink | kProgress, record);
    EXPECT_EQ(S_FALSE, helper->StartTranslate(filter.Get()));
    EXPECT_TRUE(record->calls.empty());
    EXPECT_EQ(S_OK, helper->StopTranslate());
    Bstr text;
    // Without an engine the synchronous way gives S_FALSE too, not an error.
    EXPECT_EQ(S_FALSE, helper->SyncTranslate(Bstr(u"x").Get(), text.ReleaseAndGetAddressOf()));
}

TEST_F(XlateHelperTest, ASecondRunTerminatesAndLetsGoOfTheFirst) {
    ASSERT_EQ(S_OK, SetPair(u"English to Japanese"));
    ComPtr<FakeEngine> engine = HeldEngine();
    auto firstRecord = std::make_shared<FilterRecord>();
    ASSERT_EQ(S_OK, helper->StartTranslate(MakeFilter(kInfo, firstRecord).Get()));
    // Only the helper holds the run and its adapter now.
    engine->lastRun.Reset();
    engine->lastSource.Reset();

    auto secondRecord = std::make_shared<FilterRecord>();
    ASSERT_EQ(S_OK, helper->StartTranslate(MakeFilter(kInfo, secondRecord).Get()));
    // The order is the point: the first run is terminated and let go of before the second starts,
    // so two runs are not active side by side.
    EXPECT_EQ((std::vector<std::string>{"start", "terminate", "background released", "start"}), *engine->log);
    EXPECT_TRUE(firstRecord->released);
    // The new run's filter has to stay alive while the old one goes.
    EXPECT_FALSE(secondRecord->released);

    // Dropped again, as the second start has filled both references anew.
    engine->lastRun.Reset();
    engine->lastSource.Reset();
    EXPECT_EQ(S_OK, helper->StopTranslate());
    EXPECT_EQ((std::vector<std::string>{"start", "terminate", "background released", "start", "terminate",
                                        "background released"}),
              *engine->log);
    EXPECT_TRUE(secondRecord->released);
    // Stopping twice is allowed; nothing is left to terminate.
    EXPECT_EQ(S_OK, helper->StopTranslate());
}

TEST_F(XlateHelperTest, AFailedStartIsReported) {
    ASSERT_EQ(S_OK, SetPair(u"English to Japanese"));
    // The engine is there and refuses the start. Its HRESULT comes through unchanged, and the text
    // in the error info tells which step failed.
    HeldEngine()->startResult = E_ACCESSDENIED;
    auto record = std::make_shared<FilterRecord>();
    EXPECT_EQ(E_ACCESSDENIED, helper->StartTranslate(MakeFilter(kInfo, record).Get()));
    EXPECT_EQ(u"非同期翻訳処理に失敗しました。", TakeErrorInfo().second);
}

// Plays the engine's part: it takes the adapter that the helper handed over as the source, calls
// each of its interfaces once, and compares what reached the filter.
TEST_F(XlateHelperTest, TheAdapterForwardsThroughInfoFirstThenTheFiltersOwnInterface) {
    ASSERT_EQ(S_OK, SetPair(u"English to Japanese"));
    struct Case {
        unsigned facets;
        std::vector<std::string> expected;
    };
    // With info present the other interfaces are not used, so the first two rows expect the same
    // calls. Without it each call goes to the interface of its own kind. The row with source and
    // progress lacks both sinks, so its two write calls vanish, and the filter with no interface
    // at all hears nothing.
    const Case cases[] = {
        {kInfo, {"info.ReadCharacters", "info.WriteCharacters", "info.WriteSentence", "info.NotificationFrequency",
                 "info.NoteBytesProcessed", "info.Done"}},
        {kInfo | kSource | kSink | kFancySink | kProgress,
         {"info.ReadCharacters", "info.WriteCharacters", "info.WriteSentence", "info.NotificationFrequency",
          "info.NoteBytesProcessed", "info.Done"}},
        {kSource | kSink | kFancySink | kProgress,
         {"source.ReadCharacters", "sink.WriteCharacters", "fancy.WriteSentence", "progress.NotificationFrequency",
          "progress.NoteBytesProcessed", "progress.Done"}},
        {kSource | kProgress,
         {"source.ReadCharacters", "progress.NotificationFrequency", "progress.NoteBytesProcessed", "progress.Done"}},
        {0, {}},
    };
    for (const Case& c : cases) {
        auto record = std::make_shared<FilterRecord>();
        // A start for each row without a stop in between; each new start ends the run of the row
        // before.
        ASSERT_EQ(S_OK, helper->StartTranslate(MakeFilter(c.facets, record).Get()));
        // The object passed as source is the adapter itself, and its other sides are reached by
        // asking it for their interfaces.
        ComPtr<IDispatch> adapter = HeldEngine()->lastSource;
        auto source = adapter.As<ITranslationSource>();
        auto sink = adapter.As<ITranslationSink>();
        auto fancy = adapter.As<IFancyTranslationSink>();
        auto progress = adapter.As<ISimpleTranslationProgress>();
        // The adapter offers all four interfaces whatever the filter can do. The engine thus need
        // not know which ones the filter lacks.
        ASSERT_TRUE(source && sink && fancy && progress);
        Bstr text;
        // S_OK is expected in every row, also where nobody takes the call, so a missing interface
        // does not stop a translation.
        EXPECT_EQ(S_OK, source->ReadCharacters(text.ReleaseAndGetAddressOf()));
        EXPECT_EQ(S_OK, sink->WriteCharacters(Bstr(u"a").Get()));
        // Ten empty values are enough, as the adapter passes them on without needing their
        // contents here.
        Variant arrays[10];
        EXPECT_EQ(S_OK, fancy->WriteSentence(arrays[0], arrays[1], arrays[2], arrays[3], arrays[4], arrays[5],
                                             arrays[6], arrays[7], arrays[8], arrays[9], 1, Bstr(u"b").Get()));
        FLOAT frequency = 5;
        EXPECT_EQ(S_OK, progress->get_NotificationFrequency(&frequency));
        EXPECT_EQ(S_OK, progress->NoteBytesProcessed(3));
        EXPECT_EQ(S_OK, progress->Done(1));
        EXPECT_EQ(c.expected, record->calls) << "facets " << c.facets;
        // The adapter answers IDispatch with its source side.
        EXPECT_TRUE(adapter.As<IDispatch>());
    }
    EXPECT_EQ(S_OK, helper->StopTranslate());
}

TEST_F(XlateHelperTest, SynchronousTranslation) {
    ASSERT_EQ(S_OK, SetPair(u"English to Japanese"));
    Bstr a, b;
    EXPECT_EQ(S_OK, helper->SyncTranslate(Bstr(u"text").Get(), a.ReleaseAndGetAddressOf()));
    EXPECT_EQ(S_OK, helper->SyncTranslateForWord(Bstr(u"text").Get(), b.ReleaseAndGetAddressOf()));
    // The brackets are put on by the fake engine. They show that the text has gone through it and
    // was not just handed back.
    EXPECT_EQ(u"[text]", a.View());
    EXPECT_EQ(a.View(), b.View());
    // A failing engine gives its own HRESULT back to the caller, with a text that differs from the
    // one for background runs.
    HeldEngine()->translateResult = E_OUTOFMEMORY;
    EXPECT_EQ(E_OUTOFMEMORY, helper->SyncTranslate(Bstr(u"text").Get(), a.ReleaseAndGetAddressOf()));
    EXPECT_EQ(u"同期翻訳処理に失敗しました。", TakeErrorInfo().second);
}

// ---------------------------------------------------------------- look-up

class LookupTest : public XlateHelperTest {
protected:
    // The base comes first because it makes the descriptions and the script that are filled in
    // here. No pair is set yet, so a test can still change the script before the helper asks for
    // preferences.
    void SetUp() override {
        XlateHelperTest::SetUp();
        browsing = MakeComObject<ScriptedBrowsing>();
        ejSpec->browsing = browsing;
        jeSpec->browsing = browsing;
        preferences = MakeComObject<FakePreferences>();
        // The three names cover the ways to a display name: the builtin one counts as system
        // although userNames holds it, Mine.DIC is in no display list and is named after its file,
        // and Listed.DIC takes its text from the list.
        preferences->values = {{u"Dictionary_0", u"builtin://Merovance E to J Dictionary.sdej"},
                               {u"Dictionary_1", u"file:///C:\\Dic\\Mine.DIC"},
                               {u"Dictionary_2", u"file:///C:\\Dic\\Listed.DIC"}};
        preferences->systemNames = {u"sys:main"};
        preferences->userNames = {u"file:///C:\\Dic\\Mine.DIC", u"file:///C:\\Dic\\Listed.DIC",
                                  u"builtin://Merovance E to J Dictionary.sdej"};
        pairScript->translationPreferences = preferences.As<IDispatch>();
        // Matched by position with the name on the next line.
        pairScript->userDisplay = {u"Listed words"};
        pairScript->userNames = {u"file:///C:\\Dic\\Listed.DIC"};
    }

    // Makes one look-up result whose forms are derived from the source word. For "learn" the past
    // has two forms, "learned" and "learnt", which lets the golden document show how several forms
    // of one kind are written.
    static ComPtr<IDispatch> Result(std::u16string source, std::u16string pos, std::u16string target,
                                    std::u16string dictionary, std::u16string subPos = u"") {
        ComPtr<ScriptedResult> result = MakeComObject<ScriptedResult>();
        result->dictionary = std::move(dictionary);
        result->pos = std::move(pos);
        result->subPos = std::move(subPos);
        result->sourceForms[u"Match Any Inflection"] = {source, source + u"s"};
        result->sourceForms[u"Infinitive"] = {source};
        result->sourceForms[u"Past"] = {source + u"ed", source + u"t"};
        result->sourceForms[u"Past Participle"] = {source + u"ed"};
        result->sourceForms[u"3rd Person"] = {source + u"s"};
        result->sourceForms[u"Present Participle"] = {source + u"ing"};
        result->sourceForms[u"Singular"] = {source};
        result->sourceForms[u"Plural"] = {source + u"s"};
        result->targetForms[u"Match Any Inflection"] = {target, target + u"た"};
        return result.As<IDispatch>();
    }

    // Runs one look-up with fixed arguments and checks its HRESULT against the given one. The text
    // is empty when nothing was written, so callers can compare with an empty string.
    std::u16string Lookup(HRESULT expected = S_OK) {
        Bstr xml;
        EXPECT_EQ(expected, helper->LookupXML(Bstr(u"learn").Get(), Bstr(u"Source").Get(), Bstr(u"Exact").Get(),
                                              Bstr(u"All").Get(), xml.ReleaseAndGetAddressOf()));
        return xml.Str();
    }

    ComPtr<ScriptedBrowsing> browsing;
    ComPtr<FakePreferences> preferences;
};

TEST_F(LookupTest, ResultsBecomeTheGoldenDocument) {
    ASSERT_EQ(S_OK, SetPair(u"English to Japanese"));
    // The results arrive on a thread other than the one that waits in LookupXML, so this also
    // covers the hand-over between the two.
    browsing->delivery = Delivery::FromAnotherThread;
    // Five results become two entries. The repeated sys:main result is dropped, "learn" keeps
    // three targets from three dictionaries, and "R&D", delivered last, is written first.
    browsing->results = {Result(u"learn", u"Verb", u"学ぶ", u"sys:main"),
                         Result(u"learn", u"Verb", u"学ぶ", u"sys:main"),
                         Result(u"learn", u"Verb", u"学ぶ", u"file:///C:\\Dic\\Listed.DIC"),
                         Result(u"learn", u"Verb", u"習う", u"file:///C:\\Dic\\Mine.DIC"),
                         Result(u"R&D", u"Noun", u"<研究>", u"builtin://Merovance E to J Dictionary.sdej", u"Mass")};
    const std::u16string xml = Lookup();
    // The four arguments reach the engine's browsing unchanged and in the same order.
    EXPECT_EQ((std::vector<std::u16string>{u"learn", u"Source", u"Exact", u"All"}), browsing->lastArguments);
    // The verb's inflections come in a fixed order: infinitive, past, past participle, third
    // person, present participle. The two past forms share one element as "learned, learnt", so
    // the position still tells the form. The noun has two, singular and plural.
    const std::u16string expected =
        u"<TransDictResults>\n"
        u"\t<Entry>\n"
        u"\t\t<SourceInfo>\n"
        u"\t\t\t<Source>R&amp;D</Source>\n"
        u"\t\t\t<POS SubPOS='Mass'>Noun</POS>\n"
        u"\t\t\t<SrcInflections>\n"
        u"\t\t\t\t<Inflection>R&amp;D</Inflection>\n"
        u"\t\t\t\t<Inflection>R&amp;Ds</Inflection>\n"
        u"\t\t\t</SrcInflections>\n"
        u"\t\t</SourceInfo>\n"
        u"\t\t<TargetInfo>\n"
        u"\t\t\t<Target>&lt;研究&gt;</Target>\n"
        u"\t\t\t<TrgInflections>\n"
        u"\t\t\t\t<Inflection>&lt;研究&gt;</Inflection>\n"
        u"\t\t\t\t<Inflection>&lt;研究&gt;た</Inflection>\n"
        u"\t\t\t</TrgInflections>\n"
        u"\t\t\t<DictType>system</DictType>\n"
        u"\t\t\t<DictPath>builtin://Merovance E to J Dictionary.sdej</DictPath>\n"
        u"\t\t\t<DictName>EtoJシステム辞書</DictName>\n"
        u"\t\t</TargetInfo>\n"
        u"\t</Entry>\n"
        u"\t<Entry>\n"
        u"\t\t<SourceInfo>\n"
        u"\t\t\t<Source>learn</Source>\n"
        u"\t\t\t<POS>Verb</POS>\n"
        u"\t\t\t<SrcInflections>\n"
        u"\t\t\t\t<Inflection>learn</Inflection>\n"
        u"\t\t\t\t<Inflection>learned, learnt</Inflection>\n"
        u"\t\t\t\t<Inflection>learned</Inflection>\n"
        u"\t\t\t\t<Inflection>learns</Inflection>\n"
        u"\t\t\t\t<Inflection>learning</Inflection>\n"
        u"\t\t\t</SrcInflections>\n"
        u"\t\t</SourceInfo>\n"
        u"\t\t<TargetInfo>\n"
        u"\t\t\t<Target>学ぶ</Target>\n"
        u"\t\t\t<TrgInflections>\n"
        u"\t\t\t\t<Inflection>学ぶ</Inflection>\n"
        u"\t\t\t\t<Inflection>学ぶた</Inflection>\n"
        u"\t\t\t</TrgInflections>\n"
        u"\t\t\t<DictType>system</DictType>\n"
        u"\t\t\t<DictPath>sys:main</DictPath>\n"
        u"\t\t\t<DictName>EtoJシステム辞書</DictName>\n"
        u"\t\t</TargetInfo>\n"
        u"\t\t<TargetInfo>\n"
        u"\t\t\t<Target>学ぶ</Target>\n"
        u"\t\t\t<TrgInflections>\n"
        u"\t\t\t\t<Inflection>学ぶ</Inflection>\n"
        u"\t\t\t\t<Inflection>学ぶた</Inflection>\n"
        u"\t\t\t</TrgInflections>\n"
        u"\t\t\t<DictType>user</DictType>\n"
        u"\t\t\t<DictPath>file:///C:\\Dic\\Listed.DIC</DictPath>\n"
        u"\t\t\t<DictName>Listed words</DictName>\n"
        u"\t\t</TargetInfo>\n"
        u"\t\t<TargetInfo>\n"
        u"\t\t\t<Target>習う</Target>\n"
        u"\t\t\t<TrgInflections>\n"
        u"\t\t\t\t<Inflection>習う</Inflection>\n"
        u"\t\t\t\t<Inflection>習うた</Inflection>\n"
        u"\t\t\t</TrgInflections>\n"
        u"\t\t\t<DictType>user</DictType>\n"
        u"\t\t\t<DictPath>file:///C:\\Dic\\Mine.DIC</DictPath>\n"
        u"\t\t\t<DictName>Mine</DictName>\n"
        u"\t\t</TargetInfo>\n"
        u"\t</Entry>\n"
        u"</TransDictResults>";
    EXPECT_EQ(Utf8(expected), Utf8(xml));
}

// The double offers English forms in this direction as well. Their absence therefore comes from
// the helper, which goes by the pair's source language.
TEST_F(LookupTest, SourceInflectionsOnlyForEnglishSourcePairs) {
    ASSERT_EQ(S_OK, SetPair(u"Japanese to English"));
    browsing->results = {Result(u"learn", u"Verb", u"学ぶ", u"sys:main")};
    EXPECT_EQ(std::u16string::npos, Lookup().find(u"SrcInflections"));
    // This is a second, complete look-up: the scripted results are delivered anew each time.
    EXPECT_NE(std::u16string::npos, Lookup().find(u"JtoEシステム辞書"));
}

TEST_F(LookupTest, NothingFoundFailuresAndTheMembersThatDoNothing) {
    Lookup(S_FALSE);  // no engine
    ASSERT_EQ(S_OK, SetPair(u"English to Japanese"));
    // Success with an empty string means that nothing was found; S_FALSE is kept for look-ups that
    // could not be made.
    EXPECT_EQ(u"", Lookup(S_OK));

    // The browsing refuses the look-up. The helper answers S_FALSE instead of passing on the
    // failure code.
    browsing->lookupResult = E_FAIL;
    EXPECT_EQ(u"", Lookup(S_FALSE));
    browsing->lookupResult = S_OK;

    // A result that cannot be read ends the delivery with E_ABORT; the
    // entries before it are written.
    ComPtr<IDispatch> broken = Result(u"b", u"Noun", u"x", u"sys:main");
    // The cast goes from the interface by way of its implementing base to the class, as in
    // HeldEngine, to reach the switch that makes reading the dictionary name fail.
    static_cast<ScriptedResult*>(static_cast<DispatchImpl<IDictionaryLookupResultEntry>*>(
        broken.As<IDictionaryLookupResultEntry>().Get()))
        ->failDictionaryName = true;
    browsing->results = {Result(u"a", u"Noun", u"y", u"sys:main"), broken, Result(u"c", u"Noun", u"z", u"sys:main")};
    // Emptied so that only the answers of the next delivery are compared.
    browsing->callbackAnswers.clear();
    const std::u16string xml = Lookup(S_OK);
    // Two answers for three results: the E_ABORT for the second one ends the delivery, so the
    // third is not offered at all. The call as a whole still succeeds with the first entry.
    EXPECT_EQ((std::vector<HRESULT>{S_OK, E_ABORT}), browsing->callbackAnswers);
    EXPECT_NE(std::u16string::npos, xml.find(u"<Source>a</Source>"));
    EXPECT_EQ(std::u16string::npos, xml.find(u"<Source>c</Source>"));

    LONG support = 5;
    EXPECT_EQ(E_NOTIMPL, helper->LookupString(Bstr(u"a").Get(), 0, &support));
    EXPECT_EQ(E_NOTIMPL, helper->LookupStringEx(Bstr(u"a").Get(), 0, Bstr(u"t").Get(), &support));
    // The value set before is still there, as the two members return without writing to it.
    EXPECT_EQ(5, support);

    // Without the pair's preference object the look-up cannot be made.
    registration.reset();
    RegDeleteTreeA(HKEY_CLASSES_ROOT, "PiloEJTransPref.EJPreferences");
    EXPECT_EQ(u"", Lookup(S_FALSE));
}

TEST_F(LookupTest, ASecondLookupWhileOneWaitsReturnsAtOnce) {
    ASSERT_EQ(S_OK, SetPair(u"English to Japanese"));
    browsing->delivery = Delivery::FromAnotherThread;
    browsing->results = {Result(u"learn", u"Verb", u"学ぶ", u"sys:main")};
    // Start values that the nested call cannot be expected to produce, so the checks also prove
    // that it ran.
    HRESULT nested = E_FAIL;
    std::u16string nestedText = u"unset";
    // Runs inside the first look-up while it waits for its results. The nested call must not wait
    // as well or mix its results into those of the outer one, so it returns S_FALSE with an empty
    // string.
    browsing->duringWait = [&] {
        Bstr xml;
        nested = helper->LookupXML(Bstr(u"other").Get(), Bstr(u"").Get(), Bstr(u"").Get(), Bstr(u"").Get(),
                                   xml.ReleaseAndGetAddressOf());
        nestedText = xml.Str();
    };
    const std::u16string xml = Lookup(S_OK);
    EXPECT_EQ(S_FALSE, nested);
    EXPECT_EQ(u"", nestedText);
    // The outer look-up is not disturbed and still delivers its own word.
    EXPECT_NE(std::u16string::npos, xml.find(u"<Source>learn</Source>"));
}

TEST_F(LookupTest, LookupModesAndAvailability) {
    LONG available = 7;
    // Without an engine the answers are 0 and an empty array, both with S_OK, so callers need no
    // error handling for this state.
    EXPECT_EQ(S_OK, helper->IsLookupAvailable(&available));
    EXPECT_EQ(0, available);
    Variant modes;
    EXPECT_EQ(S_OK, helper->GetLookupMode(&modes));
    EXPECT_TRUE(SafeArrayToStringVector(modes).empty());

    ASSERT_EQ(S_OK, SetPair(u"English to Japanese"));
    EXPECT_EQ(S_OK, helper->IsLookupAvailable(&available));
    EXPECT_EQ(1, available);
    modes.Clear();  // an [out] value is written over, not freed
    EXPECT_EQ(S_OK, helper->GetLookupMode(&modes));
    // With an engine the list of modes is the one that its dictionary browsing reports.
    EXPECT_EQ((std::vector<std::u16string>{u"Exact", u"Prefix"}), SafeArrayToStringVector(modes));
}

// ---------------------------------------------------------------- fonts and code pages

class ScriptedFontSystem final : public FontSystem {
public:
    std::vector<EnumeratedFont> Enumerate(std::uint8_t charset) override {
        EnumeratedFont font;
        font.font.charSet = charset;
        font.font.weight = 400;
        // 128 is what the Japanese side has to ask for. The test expects MS UI Gothic for a
        // Japanese source and Arial for an English target, which a mix-up of the two sides would
        // swap.
        font.font.faceName = charset == 128 ? "MS UI Gothic" : "Arial";
        return {font};
    }
    bool StockGuiFont(LogFont& font) override {
        font.faceName = "Stock Sans";
        font.height = -12;
        return true;
    }
    int PixelsPerInchY() override { return 96; }
};

TEST_F(XlateHelperTest, CodePagesAndFontsOfThePairsLanguages) {
    // Ownership passes to the module; TearDown removes it by installing null.
    InstallFontSystem(std::make_unique<ScriptedFontSystem>());
    LONG source = -1, target = -1;
    EXPECT_EQ(S_OK, helper->GetNeedCodePage(Bstr(u"English to Japanese").Get(), &source, &target));
    EXPECT_EQ(1252, source);
    EXPECT_EQ(932, target);
    // An unknown pair is no error. Both numbers are set to 0 and so replace 1252 and 932 from the
    // call before; nothing stale is left for the caller.
    EXPECT_EQ(S_OK, helper->GetNeedCodePage(Bstr(u"French to German").Get(), &source, &target));
    EXPECT_EQ(0, source);
    EXPECT_EQ(0, target);

    Bstr sourceFace, targetFace;
    // Source and target follow the direction of the pair, so the Japanese face comes first here.
    EXPECT_EQ(S_OK, helper->GetDefaultFontName(Bstr(u"Japanese to English").Get(),
                                               sourceFace.ReleaseAndGetAddressOf(), targetFace.ReleaseAndGetAddressOf()));
    EXPECT_EQ(u"MS UI Gothic", sourceFace.View());
    EXPECT_EQ(u"Arial", targetFace.View());
    EXPECT_EQ(S_OK, helper->GetDefaultFontName(Bstr(u"French to German").Get(), sourceFace.ReleaseAndGetAddressOf(),
                                               targetFace.ReleaseAndGetAddressOf()));
    // For an unknown pair the name is cleared, not left at the earlier MS UI Gothic.
    EXPECT_EQ(u"", sourceFace.View());

    INT sourceSize = 0, targetSize = 0;
    // No pair is given, and both sides then get the stock face and the same size.
    EXPECT_EQ(S_OK, helper->GetAppFontInfo(nullptr, sourceFace.ReleaseAndGetAddressOf(),
                                           targetFace.ReleaseAndGetAddressOf(), &sourceSize, &targetSize));
    EXPECT_EQ(u"Stock Sans", sourceFace.View());
    EXPECT_EQ(u"Stock Sans", targetFace.View());
    EXPECT_EQ(10, sourceSize);
    EXPECT_EQ(10, targetSize);
}

// ---------------------------------------------------------------- alternate words

std::vector<std::uint32_t> Indexes(const VARIANT& value) {
    EXPECT_EQ(VT_ARRAY | VT_UI4, V_VT(&value));
    std::vector<std::uint32_t> out;
    // These start values describe an empty range: should the bounds not be read, the loop below
    // does not run.
    LONG lower = 0, upper = -1;
    SafeArrayGetLBound(V_ARRAY(&value), 1, &lower);
    SafeArrayGetUBound(V_ARRAY(&value), 1, &upper);
    // The upper bound of a SAFEARRAY is inclusive, hence <=. An empty array has an upper bound one
    // below the lower one.
    for (LONG i = lower; i <= upper; ++i) {
        ULONG element = 0;
        SafeArrayGetElement(V_ARRAY(&value), &i, &element);
        out.push_back(element);
    }
    return out;
}

TEST_F(XlateHelperTest, AlternatesInflectingAlikeAppearOnceWithTheirFirstIndex) {
    Variant indexes, words;
    // Without an engine there is nothing to ask, which is S_FALSE and not an error.
    EXPECT_EQ(S_FALSE, helper->GetAltWords(Bstr(u"s").Get(), Bstr(u"t").Get(), 0, 1, 0, 0, 0, 0, &indexes, &words));
    ASSERT_EQ(S_OK, SetPair(u"English to Japanese"));
    // Each alternate is a base form with its inflected form. Index 1 has no inflected form and is
    // left out, and index 2 inflects like index 0 and is left out too. That leaves the indexes 0
    // and 3.
    ejSpec->alternates = {{u"走る", u"走った"}, {u"駆ける", u""}, {u"走行", u"走った"}, {u"駆る", u"駆った"}};
    ASSERT_EQ(S_OK, helper->GetAltWords(Bstr(u"I ran and ran.").Get(), Bstr(u"走った").Get(), 10, 3, 1, 2, 0, 1,
                                        &indexes, &words));
    EXPECT_EQ((std::vector<std::u16string>{u"走った", u"駆った"}), SafeArrayToStringVector(words));
    // The numbers are places in the engine's list, not in the shortened one. 3 belongs to the
    // second word shown, so a caller must hand back this number and not the word's position on the
    // screen.
    EXPECT_EQ((std::vector<std::uint32_t>{0, 3}), Indexes(indexes));
    // The first occurrence of the word is asked for, not the given start.
    EXPECT_EQ((std::vector<std::string>{"2-5"}), ejSpec->spans);

    ejSpec->alternates.clear();
    indexes.Clear();  // [out] values are written over, not freed
    words.Clear();
    ASSERT_EQ(S_OK, helper->GetAltWords(Bstr(u"I ran.").Get(), Bstr(u"走った").Get(), 2, 3, 1, 2, 0, 1, &indexes,
                                        &words));
    // No alternates is a success with two empty arrays of the usual types.
    EXPECT_TRUE(SafeArrayToStringVector(words).empty());
    EXPECT_TRUE(Indexes(indexes).empty());
}

TEST_F(XlateHelperTest, ReplaceAltWordRewritesTheSentenceAndLearnsOnlyWhenAsked) {
    ASSERT_EQ(S_OK, SetPair(u"English to Japanese"));
    ejSpec->alternates = {{u"走る", u"走った"}, {u"駆ける", u"駆けた"}};
    std::vector<DictSourceInfo> none;
    Variant arrays[10];
    // Packs an empty list into ten arrays. The call needs them in this form and changes them in
    // place, so bare empty variants would not do.
    PackDictSourceInfoToVariants(none, &arrays[0], &arrays[1], &arrays[2], &arrays[3], &arrays[4], &arrays[5],
                                 &arrays[6], &arrays[7], &arrays[8], &arrays[9]);
    // Everything but the index and the learn flag stays the same, so the differences between the
    // calls below come from these two.
    auto replace = [&](LONG index, LONG learn, Bstr& output) {
        return helper->ReplaceAltWord(index, Bstr(u"I ran and ran.").Get(), Bstr(u"私は走った").Get(),
                                      Bstr(u"走った").Get(), 10, 3, 1, 2, 0, 1, learn, &arrays[0], &arrays[1],
                                      &arrays[2], &arrays[3], &arrays[4], &arrays[5], &arrays[6], &arrays[7],
                                      &arrays[8], &arrays[9], output.ReleaseAndGetAddressOf());
    };
    Bstr output;
    ASSERT_EQ(S_OK, replace(1, 0, output));
    // The part in angle brackets is the fake's mark for the alternate it was asked to put in:
    // index 1, whose inflected form is 駆けた.
    EXPECT_EQ(u"私は走った<駆けた>", output.View());
    EXPECT_TRUE(ejSpec->learned->empty());
    // Here the given start counts: 10 with length 3 gives 10 to 13, the second "ran". GetAltWords,
    // called with the same sentence and numbers, asks for the first one.
    EXPECT_EQ("10-13", ejSpec->spans.back());
    // After the call all ten variants must still hold arrays, so that they can be passed to the
    // next one.
    for (const Variant& array : arrays) EXPECT_EQ(VT_ARRAY | VT_UI4, V_VT(&array));

    ASSERT_EQ(S_OK, replace(1, 1, output));
    // One index learned after two calls: the first, with learn set to 0, has added nothing.
    EXPECT_EQ((std::vector<int>{1}), *ejSpec->learned);

    // An alternate the engine refuses leaves the sentence as it was.
    ASSERT_EQ(S_OK, replace(9, 1, output));
    EXPECT_EQ(u"私は走った", output.View());

    // Malformed arrays: a failure, nothing changed.
    arrays[3] = Variant(LONG{3});
    // Emptied first, so that a null pointer afterwards proves that the failed call has written no
    // output.
    output.Reset();
    EXPECT_EQ(E_INVALIDARG, replace(0, 0, output));
    EXPECT_EQ(nullptr, output.Get());
    // The wrong value is still there: on failure the caller's arrays are not touched, not even the
    // bad one.
    EXPECT_EQ(VT_I4, V_VT(&arrays[3]));
}

// ---------------------------------------------------------------- user dictionaries

TEST_F(XlateHelperTest, UserDictionariesEndAtTheFirstEmptyNumber) {
    Variant names;
    EXPECT_EQ(S_OK, helper->GetUserDictionaries(&names));
    EXPECT_TRUE(SafeArrayToStringVector(names).empty());

    ASSERT_EQ(S_OK, SetPair(u"English to Japanese"));
    ComPtr<FakePreferences> preferences = MakeComObject<FakePreferences>();
    // Number 0 is kept, 1 is skipped as no user dictionary, 2 is kept, and the empty 3 ends the
    // walk. Number 4 is never looked at, although userNames holds it and it would be kept.
    preferences->values = {{u"Dictionary_0", u"builtin://Built.mvu"},
                           {u"Dictionary_1", u"sys:main"},
                           {u"Dictionary_2", u"file:///a.mvuej"},
                           {u"Dictionary_3", u""},
                           {u"Dictionary_4", u"file:///late.mvuej"}};
    preferences->userNames = {u"builtin://Built.mvu", u"file:///a.mvuej", u"file:///late.mvuej"};
    // Put straight into the held engine: the list is read from the engine's present preferences,
    // not from those handed out when the pair was set.
    ASSERT_EQ(S_OK, HeldEngine()->put_Preferences(preferences.As<IDispatch>().Get()));
    names.Clear();  // an [out] value is written over, not freed
    EXPECT_EQ(S_OK, helper->GetUserDictionaries(&names));
    EXPECT_EQ((std::vector<std::u16string>{u"builtin://Built.mvu", u"file:///a.mvuej"}),
              SafeArrayToStringVector(names));

    // When the preferences cannot say whether a name is a user dictionary, the name is not taken.
    // Since this fails for each name, the list is empty, but the call still succeeds.
    preferences->failUserQuestion = true;
    names.Clear();
    EXPECT_EQ(S_OK, helper->GetUserDictionaries(&names));
    EXPECT_TRUE(SafeArrayToStringVector(names).empty());
}

}  // namespace
}  // namespace mv::helper

namespace mv::helper {
namespace {

// ---------------------------------------------------------------- editors

struct EditorCommands {
    std::vector<std::pair<LONG, std::u16string>> received;
};

// Stands in for both external editors and notes the command number and the text it is sent.
class RecordingEditor final : public DispatchObject<DispatchImpl<IAppletInterface2>> {
public:
    explicit RecordingEditor(std::shared_ptr<EditorCommands> commands) : commands_(std::move(commands)) {}
    HRESULT GetVersion(BSTR*, BSTR*, BSTR*) override { return E_NOTIMPL; }
    HRESULT Show() override { return S_OK; }
    HRESULT PanelCommand(LONG, BSTR) override { return E_NOTIMPL; }
    HRESULT Command(LONG command, BSTR text) override {
        // The text is copied, since an incoming BSTR belongs to the caller and may be freed after
        // the call.
        commands_->received.emplace_back(command, std::u16string(BstrView(text)));
        return S_OK;
    }
    HRESULT GetHwnd(LONG* window) override {
        *window = 42;
        return S_OK;
    }

private:
    std::shared_ptr<EditorCommands> commands_;
};

// Makes a new editor for each request, all writing to the one list of commands.
class EditorFactory final : public ComObject<IClassFactory> {
public:
    explicit EditorFactory(std::shared_ptr<EditorCommands> commands) : commands_(std::move(commands)) {}
    HRESULT CreateInstance(IUnknown*, REFIID riid, void** object) override {
        // The temporary pointer releases its reference at the end of the statement. The editor
        // lives on through the reference that QueryInterface has added for the caller, or dies at
        // once if the interface is not supported.
        return MakeComObject<RecordingEditor>(commands_)->QueryInterface(riid, object);
    }
    HRESULT LockServer(BOOL) override { return S_OK; }

private:
    std::shared_ptr<EditorCommands> commands_;
};

TEST_F(XlateHelperTest, EditorsGetTheCommandOfTheEnginesSourceLanguage) {
    LONG support = 9;
    // Without an engine there is no source language to choose a command by, so both editors answer
    // S_FALSE.
    EXPECT_EQ(S_FALSE, helper->UDEdit(Bstr(u"word").Get(), nullptr, 0, nullptr, &support));
    EXPECT_EQ(S_FALSE, helper->EditCommonPreferences());

    // No editor installed: the user-dictionary editor says so quietly, the
    // preferences editor reports it.
    ASSERT_EQ(S_OK, SetPair(u"English to Japanese"));
    EXPECT_EQ(S_OK, helper->UDEdit(Bstr(u"word").Get(), nullptr, 0, nullptr, &support));
    // The 9 from the start has become 0: this value, and not the S_OK, tells the caller that no
    // editor was opened.
    EXPECT_EQ(0, support);
    EXPECT_TRUE(FAILED(helper->EditCommonPreferences2(0)));
    EXPECT_EQ(u"共通翻訳設定の起動に失敗しました。", TakeErrorInfo().second);

    auto commands = std::make_shared<EditorCommands>();
    std::vector<DWORD> cookies;
    // The ProgIDs are the ones the helper asks for. The class identifiers are made up for this
    // test and need only differ from each other.
    const std::pair<const char*, const char*> editors[] = {
        {"PiloTQUserDictEditor2.Application", "{5F0C1A01-2B3C-4D5E-8F90-A1B2C3D4E5F6}"},
        {"PiloTXPrefsEditor.Application", "{5F0C1A02-2B3C-4D5E-8F90-A1B2C3D4E5F6}"}};
    for (const auto& [progId, clsidText] : editors) {
        HKEY key = nullptr;
        RegCreateKeyExA(HKEY_CLASSES_ROOT, (std::string(progId) + "\\CLSID").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr);
        // A null value name writes the key's default value, where COM looks for the class
        // identifier of a ProgID.
        RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(clsidText),
                       static_cast<DWORD>(std::strlen(clsidText) + 1));
        RegCloseKey(key);
        CLSID clsid{};
        // Reading the identifier back through the ProgID checks the entry just written and gives
        // the binary form needed for the registration.
        ASSERT_EQ(S_OK, CLSIDFromProgID(ToWide(progId, CP_ACP).c_str(), &clsid));
        DWORD cookie = 0;
        // REGCLS_MULTIPLEUSE lets one registration serve several activations, which the repeated
        // calls below need.
        CoRegisterClassObject(clsid, MakeComObject<EditorFactory>(commands).Get(), CLSCTX_INPROC_SERVER,
                              REGCLS_MULTIPLEUSE, &cookie);
        cookies.push_back(cookie);
    }

    // Dictionary, number and title are given as well, but only the word arrives at the editor, as
    // the expected list shows.
    EXPECT_EQ(S_OK, helper->UDEdit(Bstr(u"word").Get(), Bstr(u"dic").Get(), 7, Bstr(u"title").Get(), &support));
    EXPECT_EQ(1, support);
    EXPECT_EQ(S_OK, helper->EditCommonPreferences());
    EXPECT_EQ(S_OK, helper->EditCommonPreferences2(99));
    ASSERT_EQ(S_OK, SetPair(u"Japanese to English"));
    EXPECT_EQ(S_OK, helper->UDEdit(Bstr(u"語").Get(), nullptr, 0, nullptr, &support));
    EXPECT_EQ(S_OK, helper->EditCommonPreferences());
    // The two editors count languages differently. For an English source the dictionary editor
    // gets 0 and the preferences editor 1; for a Japanese source they get 1 and 2. The two entries
    // {1, ""} come from EditCommonPreferences and EditCommonPreferences2, whose argument 99 makes
    // no difference.
    const std::vector<std::pair<LONG, std::u16string>> expected = {
        {0, u"word"}, {1, u""}, {1, u""}, {1, u"語"}, {2, u""}};
    EXPECT_EQ(expected, commands->received);
    // The class objects are registered for the process and have to be withdrawn while COM is still
    // initialised, that is before TearDown.
    for (DWORD cookie : cookies) CoRevokeClassObject(cookie);
}

}  // namespace
}  // namespace mv::helper

namespace mv::helper {
namespace {

// ---------------------------------------------------------------- the engine locator

ComPtr<FakeSpecification> Version(std::u16string name, std::u16string version) {
    ComPtr<FakeSpecification> specification = MakeComObject<FakeSpecification>();
    specification->fullName = std::move(name);
    specification->version = std::move(version);
    return specification;
}

TEST_F(XlateHelperTest, PairsResolveThroughStoredConfigurationsAndTheLocator) {
    // Removes the fixture's resolver so that the helper uses its own way, through the registry and
    // the locator.
    InstallSpecificationResolver({});
    // Starts at 1, the opposite of the expected answer.
    LONG available = 1;
    // No locator registered: no engine, quietly.
    EXPECT_EQ(S_OK, helper->IsEngineAvailable(Bstr(u"English to Japanese").Get(), &available));
    EXPECT_EQ(0, available);
    EXPECT_EQ(S_FALSE, SetPair(u"English to Japanese"));

    ComPtr<LocatorDouble> locator = MakeComObject<LocatorDouble>();
    // The order counts: with no stored choice the first name in this list is taken.
    locator->enginesOfPair[u"English to Japanese"] = {u"Tenzo", u"Other"};
    locator->versions[u"Tenzo"] = {Version(u"Tenzo 5.0", u"5.0")};
    // The newer version stands second, so a case that expects 3.0 cannot pass by just taking the
    // first one.
    locator->versions[u"Other"] = {Version(u"Other 2.2", u"2.2"), Version(u"Other 3.0", u"3.0")};
    // Registered after the check for a missing locator above and until the end of the test.
    LocatorRegistration registered(locator);
    HKEY key = nullptr;
    struct Case {
        std::vector<std::string> configurations;
        std::u16string pair;
        std::u16string engine;  // empty: none
    };
    // An entry reads pair, arrow, engine, two colons, version. No entry gives the first engine;
    // 2.2 gives that version; **LATEST** gives 3.0, after the entry for the other pair has been
    // passed over. Version 4.0 does not exist and gives no engine rather than another one. Text
    // without an arrow counts as no entry. A pair unknown to the locator has no engine.
    const Case cases[] = {
        {{}, u"English to Japanese", u"Tenzo 5.0"},
        {{"English to Japanese->Other::2.2"}, u"English to Japanese", u"Other 2.2"},
        {{"Japanese to English->Tenzo::5.0", "English to Japanese->Other::**LATEST**"}, u"English to Japanese",
         u"Other 3.0"},
        {{"English to Japanese->Other::4.0"}, u"English to Japanese", u""},
        {{"English to Japanese"}, u"English to Japanese", u"Tenzo 5.0"},
        {{}, u"English to Korean", u""},
    };
    for (const Case& c : cases) {
        // Wiped for each case, since a shorter list would otherwise leave the higher numbers of an
        // earlier one in place.
        RegDeleteTreeA(HKEY_CURRENT_USER, kEnginePreferencesKey);
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, kEnginePreferencesKey, 0, nullptr, 0,
                                                 KEY_ALL_ACCESS, nullptr, &key, nullptr));
        for (std::size_t i = 0; i < c.configurations.size(); ++i) {
            const std::string name = "EngineConfig_" + std::to_string(i);
            RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(c.configurations[i].c_str()),
                           static_cast<DWORD>(c.configurations[i].size() + 1));
        }
        RegCloseKey(key);
        // The fixture's helper read its configurations before these were written, so each case
        // needs a new one.
        ComPtr<IXlateHelper4> fresh = MakeHelper();
        Bstr name;
        ASSERT_EQ(S_OK, fresh->GetEngineName(Bstr(std::u16string_view(c.pair)).Get(), name.ReleaseAndGetAddressOf()));
        EXPECT_EQ(Utf8(c.engine), Utf8(name.View())) << (c.configurations.empty() ? "" : c.configurations[0]);
        // Name and pair must agree: where no name was found, setting the pair gives S_FALSE as
        // well.
        EXPECT_EQ(c.engine.empty() ? S_FALSE : S_OK, fresh->SetEnginePair(Bstr(std::u16string_view(c.pair)).Get()));
    }
}

}  // namespace
}  // namespace mv::helper
