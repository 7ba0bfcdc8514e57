// The engine's facets for alternate words, alternate sentence translations
// and part-of-speech settings, over a small compiled system dictionary and a
// learning store that counts its calls; each also through IDispatch, as a
// script client calls them.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>

#include "engine/dictionary/compiled_learning_interface.h"
#include "engine/generation/alternates/tests/alternates_fixture.h"
#include "engine/server/dictionary_loading.h"
#include "engine/server/dictionary_openers.h"
#include "engine/server/memory_translation_sink.h"
#include "engine/server/memory_translation_source.h"
#include "engine/server/tests/server_test_support.h"
#include "engine/server/translation_engine.h"
#include "engine/server/translation_preferences.h"
#include "engine/translator/dictionary_gate.h"
#include "platform/com/safearray.h"
#include "platform/win32/codepage.h"

namespace mv::testing {
namespace {

// The built-in system dictionary is the file the test wrote.
class WrittenDictionaryOpeners final : public DictionaryOpeners {
public:
    explicit WrittenDictionaryOpeners(std::string path) : path_(std::move(path)) {}
    std::string BuiltInSystemDictionaryPath() override { return path_; }

private:
    std::string path_;
};

// A VARIANT argument that the callee may write: what a script passes for an
// [out] or [in, out] parameter.
Variant RefTo(Variant& target) {
    Variant ref;
    ref.vt = VT_BYREF | VT_VARIANT;
    ref.pvarVal = &target;
    return ref;
}

template <class Object>
IDispatch* DispatchOfObject(Object* object) {
    return static_cast<typename Object::DefaultDispatch*>(object);
}

Variant Unsigned(UINT value) {
    Variant v;
    v.vt = VT_UI4;
    v.ulVal = value;
    return v;
}

Variant NumberArray(const std::vector<std::uint32_t>& numbers, VARTYPE type = VT_UI4) {
    Variant value;
    value.vt = static_cast<VARTYPE>(VT_ARRAY | type);
    value.parray = SafeArrayCreateVector(type, 0, static_cast<ULONG>(numbers.size()));
    for (LONG i = 0; i < static_cast<LONG>(numbers.size()); ++i) {
        std::uint32_t number = numbers[static_cast<std::size_t>(i)];
        EXPECT_EQ(S_OK, SafeArrayPutElement(value.parray, &i, &number));
    }
    return value;
}

Variant TextArray(const std::vector<std::u16string>& texts) {
    Variant value;
    value.vt = VT_ARRAY | VT_BSTR;
    value.parray = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(texts.size()));
    for (LONG i = 0; i < static_cast<LONG>(texts.size()); ++i) {
        Bstr text{std::u16string_view(texts[static_cast<std::size_t>(i)])};
        EXPECT_EQ(S_OK, SafeArrayPutElement(value.parray, &i, text.Get()));
    }
    return value;
}

std::vector<std::uint32_t> Numbers(const VARIANT& value) {
    std::vector<std::uint32_t> numbers;
    if (!(value.vt & VT_ARRAY) || !value.parray) return numbers;
    LONG lower = 0, upper = -1;
    SafeArrayGetLBound(value.parray, 1, &lower);
    SafeArrayGetUBound(value.parray, 1, &upper);
    for (LONG i = lower; i <= upper; ++i) {
        std::uint32_t number = 0;
        SafeArrayGetElement(value.parray, &i, &number);
        numbers.push_back(number);
    }
    return numbers;
}

std::vector<std::u16string> Texts(const VARIANT& value) {
    std::vector<std::u16string> texts;
    if (value.vt != (VT_ARRAY | VT_BSTR) || !value.parray) return texts;
    LONG lower = 0, upper = -1;
    SafeArrayGetLBound(value.parray, 1, &lower);
    SafeArrayGetUBound(value.parray, 1, &upper);
    for (LONG i = lower; i <= upper; ++i) {
        Bstr text;
        SafeArrayGetElement(value.parray, &i, text.ReleaseAndGetAddressOf());
        texts.emplace_back(text.Str());
    }
    return texts;
}

// A sentence's ten word-entry arrays, in the order of the method's parameters.
struct WordEntryArrays {
    Variant dictID, dictWordLen, srcStart, srcLength, srcPOS, srcWhich, trgStart, trgLength, trgPOS, trgWhich;

    bool AllEmpty() const {
        for (const Variant* v : {&dictID, &dictWordLen, &srcStart, &srcLength, &srcPOS, &srcWhich, &trgStart,
                                 &trgLength, &trgPOS, &trgWhich})
            if (v->vt != VT_EMPTY) return false;
        return true;
    }
};

class AlternateFacetsTest : public AlternatesTest {
protected:
    void SetUp() override {
        AlternatesTest::SetUp();
        DictionarySource source;
        source.number = 1;
        source.entries = {
            EntrySource{"look", {Reading("VI01", {Translation("{見}-", "VV"), Translation("{じっと見}-", "VV")})}},
        };
        const std::string path = (dir_ / "system.sdej").string();
        dictcompiler::WriteCompiledDictionaryFile(source, path, CompiledFormat::k50);
        previous_ = InstallDictionaryOpeners(std::make_shared<WrittenDictionaryOpeners>(path));
        NewPreferences();
    }
    // Preferences that list only the written dictionary, given to the engine.
    void NewPreferences() {
        preferences_ = MakeComObject<TranslationPreferences>();
        Put(u"Dictionary_0", u"builtin://" + ToWide(std::string(kBuiltInSystemDictionaryName)));
        Put(u"Dictionary_1", u"");
        engine_->put_Preferences(preferences_->AsDispatch());
    }
    void TearDown() override {
        InstallDictionaryOpeners(previous_);
        AlternatesTest::TearDown();
    }

    void Put(std::u16string_view name, std::u16string_view value) {
        Bstr n(name);
        Bstr v(value);
        ASSERT_EQ(S_OK, preferences_->put_Preference(n.Get(), v.Get()));
    }

    // The word description of "look" translated as 見ます.
    static UINT SrcPOS() { return SrcPOSOf("VI01"); }
    static UINT TrgPOS() { return static_cast<UINT>(ConjugationCode("VV")); }

    ComPtr<IAlternateWordsInfo2> Info(std::u16string_view sentence, UINT start, UINT end, HRESULT* result = nullptr) {
        Bstr text(sentence);
        Bstr target(u"見ます");
        ComPtr<IDispatch> info;
        const HRESULT hr = static_cast<IAlternateWord3*>(engine_.Get())
                               ->GenerateAlternateWords(text.Get(), start, end, SrcPOS(), target.Get(), TrgPOS(), 1,
                                                        info.ReleaseAndGetAddressOf());
        if (result) *result = hr;
        return info ? info.As<IAlternateWordsInfo2>() : nullptr;
    }

    static std::u16string TrgText(IAlternateWordsInfo2* info, int index) {
        Bstr text;
        EXPECT_EQ(S_OK, info->GetTrgText(index, text.ReleaseAndGetAddressOf()));
        return std::u16string(text.Str());
    }

    ApartmentScope apartment_;
    std::shared_ptr<DictionaryOpeners> previous_;
    ComPtr<TranslationPreferences> preferences_;
    ComPtr<TranslationEngine> engine_ = MakeComObject<TranslationEngine>();
};

TEST_F(AlternateFacetsTest, TheWordOfASentenceAndItsAlternates) {
    HRESULT result = E_FAIL;
    // The end past the sentence takes the word to its end.
    ComPtr<IAlternateWordsInfo2> info = Info(u"I look", 2, 100, &result);
    ASSERT_EQ(S_OK, result);
    ASSERT_TRUE(info);
    UINT count = 0;
    ASSERT_EQ(S_OK, info->get_count(&count));
    ASSERT_EQ(2u, count);
    EXPECT_EQ(u"見る", TrgText(info.Get(), 0));
    EXPECT_EQ(u"じっと見る", TrgText(info.Get(), 1));
    UINT dictID = 0, length = 7;
    EXPECT_EQ(S_OK, info->GetDictID(1, &dictID));
    EXPECT_EQ(0u, dictID) << "the first dictionary of the preferences";
    EXPECT_EQ(S_OK, info->GetDictWordLen(1, &length));
    EXPECT_EQ(0u, length);
    Bstr source;
    EXPECT_EQ(S_OK, info->GetSrcText(0, source.ReleaseAndGetAddressOf()));
    EXPECT_EQ(u"look", source.Str());
    for (int bad : {-1, 2}) {
        EXPECT_EQ(E_INVALIDARG, info->GetTrgText(bad, source.ReleaseAndGetAddressOf())) << bad;
        EXPECT_EQ(E_INVALIDARG, info->LearnChoice(bad)) << bad;
    }

    Bstr chosen;
    UINT srcPOS = 0, trgPOS = 0, wordLen = 0;
    Bstr word(u"look");
    Bstr target(u"見ます");
    ASSERT_EQ(S_OK, info->SimpleGenerateChosenInflection(word.Get(), 77, target.Get(), TrgPOS(), 1, 1,
                                                         chosen.ReleaseAndGetAddressOf(), &srcPOS, &trgPOS,
                                                         &wordLen, &dictID));
    EXPECT_EQ(u"じっと見ます", chosen.Str());
    EXPECT_EQ(77u, srcPOS) << "the caller's own";
    EXPECT_EQ(0u, dictID);

    // A start at the sentence's end (or past the cut end) names no word.
    for (auto [start, end] : {std::pair<UINT, UINT>{6, 6}, {6, 100}, {4, 3}}) {
        EXPECT_FALSE(Info(u"I look", start, end, &result));
        EXPECT_EQ(E_INVALIDARG, result) << start << " " << end;
    }
}

TEST_F(AlternateFacetsTest, LearningFollowsTheStrengthAndTheSwitch) {
    struct Case {
        const char16_t* adjust;
        const char16_t* strength;
        int sets;
    };
    for (const Case& c : {Case{u"1", u"strong", 3}, Case{u"1", u"Medium", 2}, Case{u"1", u"WEAK", 1},
                          Case{u"0", u"Strong", 0}, Case{nullptr, u"Strong", 0}}) {
        NewPreferences();
        if (c.adjust) Put(u"AutomaticallyAdjustLearningValuesBasedOnUserActions", c.adjust);
        Put(u"LearningStrength", c.strength);
        ComPtr<IAlternateWordsInfo2> info = Info(u"look", 0, 4);
        ASSERT_TRUE(info);
        CountingLearningInterface::ResetCounts();
        EXPECT_EQ(S_OK, info->LearnChoice(1));
        EXPECT_EQ(c.sets, CountingLearningInterface::sets.load()) << (c.adjust ? "set" : "unset") << " "
                                                                  << ToNarrow(c.strength, CP_UTF8);
    }
}

TEST_F(AlternateFacetsTest, TheOldestInterfaceWorksInOneCallPerOperation) {
    IAlternateWord* old = engine_.Get();
    Bstr word(u"look");
    Bstr target(u"見ます");
    Variant texts, srcPOSes, trgPOSes, lengths, ids, enabled;
    ASSERT_EQ(S_OK, old->GenerateAlternateWords(word.Get(), SrcPOS(), target.Get(), TrgPOS(), 1, &texts, &srcPOSes,
                                                &trgPOSes, &lengths, &ids, &enabled));
    EXPECT_EQ((std::vector<std::u16string>{u"見る", u"じっと見る"}), Texts(texts));
    EXPECT_EQ((std::vector<std::uint32_t>{0, 0}), Numbers(ids));
    EXPECT_EQ((std::vector<std::uint32_t>{1, 1}), Numbers(enabled));
    EXPECT_EQ((std::vector<std::uint32_t>{0, 0}), Numbers(lengths));

    Bstr chosen;
    UINT srcPOS = 0, trgPOS = 0, wordLen = 0, dictID = 5;
    Put(u"AutomaticallyAdjustLearningValuesBasedOnUserActions", u"1");
    CountingLearningInterface::ResetCounts();
    ASSERT_EQ(S_OK, old->GenerateChosenInflection(word.Get(), SrcPOS(), target.Get(), TrgPOS(), 1, 1, 1,
                                                  chosen.ReleaseAndGetAddressOf(), &srcPOS, &trgPOS, &wordLen,
                                                  &dictID));
    EXPECT_EQ(u"じっと見ます", chosen.Str());
    EXPECT_EQ(SrcPOS(), srcPOS) << "the grammar category of the chosen reading";
    EXPECT_EQ(0u, dictID);
    EXPECT_EQ(2, CountingLearningInterface::sets.load()) << "Normal strength when none is set";
    EXPECT_EQ(E_INVALIDARG, old->GenerateChosenInflection(word.Get(), SrcPOS(), target.Get(), TrgPOS(), 1, 2, 0,
                                                          chosen.ReleaseAndGetAddressOf(), &srcPOS, &trgPOS,
                                                          &wordLen, &dictID));
    EXPECT_EQ(nullptr, chosen.Get());

    ASSERT_EQ(S_OK, old->EnableAlternate(word.Get(), SrcPOS(), target.Get(), TrgPOS(), 1, 1, 0));
    ASSERT_EQ(S_OK, old->GenerateAlternateWords(word.Get(), SrcPOS(), target.Get(), TrgPOS(), 1, &texts, &srcPOSes,
                                                &trgPOSes, &lengths, &ids, &enabled));
    EXPECT_EQ((std::vector<std::uint32_t>{1, 0}), Numbers(enabled));
    EXPECT_EQ(E_INVALIDARG, old->EnableAlternate(word.Get(), SrcPOS(), target.Get(), TrgPOS(), 1, -1, 1));
}

// "I look at it ." as 私はそれを見ます。: the chosen verb is three units
// longer; the particle word's range starts where the verb's does.
class FancyChoiceTest : public AlternateFacetsTest {
protected:
    void Fill(WordEntryArrays& a) {
        a.dictID = NumberArray({0, 0, 0, 0});
        a.dictWordLen = NumberArray({0, 1, 0, 0});
        a.srcStart = NumberArray({0, 2, 10, 7});
        a.srcLength = NumberArray({1, 4, 2, 2});
        a.srcPOS = NumberArray({0, SrcPOS(), 0, 0});
        a.srcWhich = NumberArray({0, 1, 2, 3});
        a.trgStart = NumberArray({0, 5, 2, 5});
        a.trgLength = NumberArray({1, 3, 2, 0});
        a.trgPOS = NumberArray({0, TrgPOS(), 0, 0});
        a.trgWhich = NumberArray({0, 1, 2, 3});
    }
    // The translation is the method's to replace.
    static HRESULT Choose(IAlternateWordsInfo2* info, int start, int end, int idx, WordEntryArrays& a,
                          BSTR& translation) {
        Bstr sentence(u"I look at it .");
        return info->FancyGenerateChosenInflection(sentence.Get(), start, end, &a.dictID, &a.dictWordLen, &a.srcStart,
                                                   &a.srcLength, &a.srcPOS, &a.srcWhich, idx, &translation,
                                                   &a.trgStart, &a.trgLength, &a.trgPOS, &a.trgWhich);
    }
    static constexpr const char16_t* kTranslation = u"私はそれを見ます。";
};

TEST_F(FancyChoiceTest, TheChoiceReplacesTheWordAndMovesTheLaterRanges) {
    ComPtr<IAlternateWordsInfo2> info = Info(u"I look at it .", 2, 6);
    ASSERT_TRUE(info);
    WordEntryArrays a;
    Fill(a);
    BSTR translation = SysAllocString(kTranslation);
    ASSERT_EQ(S_OK, Choose(info.Get(), 2, 6, 1, a, translation));
    EXPECT_EQ(u"私はそれをじっと見ます。", std::u16string(BstrView(translation)));
    SysFreeString(translation);
    // The verb's range grows by three; the particle word at its start and
    // the words before it stay.
    EXPECT_EQ((std::vector<std::uint32_t>{0, 5, 2, 5}), Numbers(a.trgStart));
    EXPECT_EQ((std::vector<std::uint32_t>{1, 6, 2, 0}), Numbers(a.trgLength));
    EXPECT_EQ((std::vector<std::uint32_t>{0, 2, 10, 7}), Numbers(a.srcStart));
}

TEST_F(FancyChoiceTest, ALongerChoiceMovesRangesThatStartAfterIt) {
    ComPtr<IAlternateWordsInfo2> info = Info(u"I look at it .", 2, 6);
    ASSERT_TRUE(info);
    WordEntryArrays a;
    Fill(a);
    // The verb stands first: "it" and the period after it.
    a.trgStart = NumberArray({9, 0, 3, 0});
    a.trgLength = NumberArray({1, 3, 2, 0});
    BSTR translation = SysAllocString(u"見ますよそれ。");
    ASSERT_EQ(S_OK, Choose(info.Get(), 2, 6, 1, a, translation));
    EXPECT_EQ(u"じっと見ますよそれ。", std::u16string(BstrView(translation)));
    SysFreeString(translation);
    EXPECT_EQ((std::vector<std::uint32_t>{12, 0, 6, 0}), Numbers(a.trgStart));
}

TEST_F(FancyChoiceTest, BadPlacesLeaveEverythingEmpty) {
    ComPtr<IAlternateWordsInfo2> info = Info(u"I look at it .", 2, 6);
    ASSERT_TRUE(info);
    struct Case {
        const char* what;
        int start, end, idx;
        std::uint32_t verbTargetStart;
    };
    for (const Case& c : {Case{"a start inside no word", 1, 2, 1, 5}, Case{"an end before the start", 2, 1, 1, 5},
                          Case{"an end past the sentence", 2, 40, 1, 5}, Case{"a negative start", -1, 6, 1, 5},
                          Case{"an index past the alternates", 2, 6, 2, 5},
                          Case{"a target range past the translation", 2, 6, 1, 8}}) {
        WordEntryArrays a;
        Fill(a);
        a.trgStart = NumberArray({0, c.verbTargetStart, 2, 5});
        BSTR translation = SysAllocString(kTranslation);
        EXPECT_EQ(E_INVALIDARG, Choose(info.Get(), c.start, c.end, c.idx, a, translation)) << c.what;
        EXPECT_EQ(nullptr, translation) << c.what;
        EXPECT_TRUE(a.AllEmpty()) << c.what;
        SysFreeString(translation);
    }
}

// ---------------------------------------------------------------- part-of-speech settings

TEST_F(AlternateFacetsTest, SettablePartOfSpeechNames) {
    Variant names;
    ASSERT_EQ(S_OK, static_cast<IPOSSettingRegistry*>(engine_.Get())->GetSettablePOSNames(&names));
    const std::vector<std::u16string> texts = Texts(names);
    ASSERT_EQ(13u, texts.size());
    EXPECT_EQ(u"Noun", texts.front());
    EXPECT_EQ(u"Noun Phrase", texts[7]);
    EXPECT_EQ(u"Untranslated", texts.back());
}

TEST_F(AlternateFacetsTest, SettingsFitTheSentence) {
    IPOSSettingRegistry* registry = engine_.Get();
    struct Case {
        const char* what;
        std::vector<std::uint32_t> starts, lengths;
        std::vector<std::u16string> names;
        std::vector<std::uint32_t> wantStarts, wantLengths;
        std::vector<std::u16string> wantNames;
    };
    const std::vector<Case> cases = {
        {"nothing", {}, {}, {}, {}, {}, {}},
        {"a name without a code is dropped", {2, 2}, {4, 4}, {u"noun", u"Verb"}, {2}, {4}, {u"Verb"}},
        {"an untranslated noun", {2, 2}, {4, 4}, {u"Untranslated", u"Noun"}, {2, 2}, {4, 4},
         {u"Untranslated", u"Noun"}},
        {"a setting inside a word grows to the word", {3}, {1}, {u"Verb"}, {2}, {4}, {u"Verb"}},
        {"a crossing setting is refused", {0, 2}, {6, 7}, {u"Noun Phrase", u"Verb Phrase"}, {0}, {6},
         {u"Noun Phrase"}},
    };
    for (const Case& c : cases) {
        Bstr sentence(u"I look at it");
        Variant starts = NumberArray(c.starts), lengths = NumberArray(c.lengths), names = TextArray(c.names);
        ASSERT_EQ(S_OK, registry->AdjustPOSes(sentence.Get(), &starts, &lengths, &names)) << c.what;
        EXPECT_EQ(c.wantStarts, Numbers(starts)) << c.what;
        EXPECT_EQ(c.wantLengths, Numbers(lengths)) << c.what;
        EXPECT_EQ(c.wantNames, Texts(names)) << c.what;
        EXPECT_EQ(VT_ARRAY | VT_UI4, starts.vt) << c.what;
    }
}

TEST_F(AlternateFacetsTest, BadSettingArraysAreRefusedAndKept) {
    IPOSSettingRegistry* registry = engine_.Get();
    Bstr sentence(u"I look");
    struct Case {
        const char* what;
        Variant starts, lengths, names;
    };
    std::vector<Case> cases;
    cases.push_back({"different sizes", NumberArray({0, 2}), NumberArray({1}), TextArray({u"Noun"})});
    cases.push_back({"float starts", NumberArray({0}, VT_R4), NumberArray({1}), TextArray({u"Noun"})});
    cases.push_back({"short integers", NumberArray({0}, VT_I2), NumberArray({1}, VT_I2), TextArray({u"Noun"})});
    cases.push_back({"numbers as names", NumberArray({0}), NumberArray({1}), NumberArray({1})});
    cases.push_back({"no array", Variant(LONG{0}), NumberArray({1}), TextArray({u"Noun"})});
    for (Case& c : cases) {
        const VARTYPE starts = c.starts.vt, names = c.names.vt;
        const SAFEARRAY* array = c.starts.parray;
        EXPECT_EQ(E_INVALIDARG, registry->AdjustPOSes(sentence.Get(), &c.starts, &c.lengths, &c.names)) << c.what;
        EXPECT_EQ(starts, c.starts.vt) << c.what;
        EXPECT_EQ(names, c.names.vt) << c.what;
        if (starts & VT_ARRAY) {
            EXPECT_EQ(array, c.starts.parray) << c.what;
        }
    }
}

TEST_F(AlternateFacetsTest, AFinePartOfSpeechPastTheTablesIsNameless) {
    IFinePOSInfo* info = engine_.Get();
    Bstr name;
    for (UINT id : {0x7FFFFFF0u, 60001u, 70000u}) {
        ASSERT_EQ(S_OK, info->GetHighLevelPOSName(id, name.ReleaseAndGetAddressOf())) << id;
        EXPECT_EQ(u"MiscOther", name.Str()) << id;
    }
    EXPECT_EQ(E_INVALIDARG, info->GetHighLevelPOSName(0x80000000u, name.ReleaseAndGetAddressOf()));
}

// ---------------------------------------------------------------- alternate sentence translations

// Takes the gate alone on another thread: false when it stays held.
bool GateIsFree() {
    auto taken = std::async(std::launch::async, [] {
        DictionaryGate().AcquireExclusive();
        DictionaryGate().ReleaseExclusive();
    });
    return taken.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
}

TEST_F(AlternateFacetsTest, AlternateTranslationsOfASentence) {
    IAlternateTranslation2* alternates = engine_.Get();
    const auto run = [&](UINT maximum) {
        ComPtr<MemoryTranslationSource> source = MakeComObject<MemoryTranslationSource>(u"I look.");
        ComPtr<MemoryTranslationSink> sink = MakeComObject<MemoryTranslationSink>();
        EXPECT_EQ(S_OK, alternates->GenerateAlternates(DispatchOfObject(source.Get()), DispatchOfObject(sink.Get()), nullptr, maximum,
                                                       0xFFFFFFFFu, 0xFFFFFFFFu, nullptr));
        return sink->Text();
    };
    const std::u16string none = run(0);
    EXPECT_NE(std::u16string::npos, none.find(u"見")) << ToNarrow(none, CP_UTF8);
    EXPECT_EQ(none, run(100));

    ComPtr<MemoryTranslationSource> source = MakeComObject<MemoryTranslationSource>(u"I look.");
    ComPtr<RecordingTranslationError> errors = MakeComObject<RecordingTranslationError>();
    EXPECT_EQ(E_INVALIDARG, alternates->GenerateAlternates(DispatchOfObject(source.Get()), nullptr, nullptr, 5, 0, 0,
                                                           DispatchOfObject(errors.Get())));
    EXPECT_TRUE(errors->entries.empty());
    if (!GateIsFree()) {
        ADD_FAILURE() << "the gate stays held";
        std::_Exit(1);
    }
    // The older interface passes on what it was given.
    ComPtr<MemoryTranslationSink> sink = MakeComObject<MemoryTranslationSink>();
    EXPECT_EQ(S_OK, static_cast<IAlternateTranslation*>(engine_.Get())
                        ->GenerateAlternates(DispatchOfObject(source.Get()), DispatchOfObject(sink.Get()), 1, 0xFFFFFFFFu, 0xFFFFFFFFu,
                                             nullptr));
    EXPECT_EQ(none, sink->Text());
}

// ---------------------------------------------------------------- through IDispatch

template <class Interface>
IDispatch* DispatchOf(TranslationEngine* engine) {
    return static_cast<Interface*>(engine);
}

TEST_F(AlternateFacetsTest, AScriptClientGetsTheSameAnswers) {
    Variant info;
    ASSERT_EQ(S_OK, InvokeByName(DispatchOf<IAlternateWord3>(engine_.Get()), u"GenerateAlternateWords",
                                 {Variant(u"I look"), Variant(LONG{2}), Variant(LONG{6}), Variant(LONG(SrcPOS())),
                                  Variant(u"見ます"), Variant(LONG(TrgPOS())), Variant(LONG{1})},
                                 &info));
    ASSERT_EQ(VT_DISPATCH, info.vt);
    Variant count;
    ASSERT_EQ(S_OK, InvokeByName(info.pdispVal, u"count", {}, &count));
    ASSERT_EQ(S_OK, count.ChangeType(VT_I4));
    EXPECT_EQ(2, count.lVal);
    Variant text;
    ASSERT_EQ(S_OK, InvokeByName(info.pdispVal, u"GetTrgText", {Variant(LONG{1})}, &text));
    EXPECT_EQ(u"じっと見る", BstrView(text.bstrVal));
    Variant chosen, srcPOS, trgPOS, wordLen, dictID;
    ASSERT_EQ(S_OK, InvokeByName(info.pdispVal, u"SimpleGenerateChosenInflection",
                                 {Variant(u"look"), Variant(LONG(SrcPOS())), Variant(u"見ます"), Variant(LONG(TrgPOS())),
                                  Variant(LONG{1}), Variant(LONG{1}), RefTo(chosen), RefTo(srcPOS), RefTo(trgPOS),
                                  RefTo(wordLen), RefTo(dictID)},
                                 nullptr));
    ASSERT_EQ(VT_BSTR, chosen.vt);
    EXPECT_EQ(u"じっと見ます", BstrView(chosen.bstrVal));
    EXPECT_TRUE(FAILED(InvokeByName(info.pdispVal, u"LearnChoice", {Variant(LONG{5})}, nullptr)));
    Variant none;
    EXPECT_NE(S_OK, InvokeByName(DispatchOf<IAlternateWord3>(engine_.Get()), u"GenerateAlternateWords",
                                 {Variant(u"I look"), Variant(LONG{6}), Variant(LONG{6}), Variant(LONG(SrcPOS())),
                                  Variant(u"見ます"), Variant(LONG(TrgPOS())), Variant(LONG{1})},
                                 &none));

    Variant names;
    ASSERT_EQ(S_OK, InvokeByName(DispatchOf<IPOSSettingRegistry>(engine_.Get()), u"GetSettablePOSNames", {}, &names));
    EXPECT_EQ(13u, Texts(names).size());
    Variant starts = NumberArray({2, 2}), lengths = NumberArray({4, 4}), settings = TextArray({u"Untranslated", u"Noun"});
    ASSERT_EQ(S_OK, InvokeByName(DispatchOf<IPOSSettingRegistry>(engine_.Get()), u"AdjustPOSes",
                                 {Variant(u"I look"), RefTo(starts), RefTo(lengths), RefTo(settings)}, nullptr));
    EXPECT_EQ((std::vector<std::u16string>{u"Untranslated", u"Noun"}), Texts(settings));
    EXPECT_EQ((std::vector<std::uint32_t>{2, 2}), Numbers(starts));

    ComPtr<MemoryTranslationSource> source = MakeComObject<MemoryTranslationSource>(u"I look.");
    ComPtr<MemoryTranslationSink> sink = MakeComObject<MemoryTranslationSink>();
    EXPECT_EQ(S_OK, InvokeByName(DispatchOf<IAlternateTranslation2>(engine_.Get()), u"GenerateAlternates",
                                 {Variant(DispatchOfObject(source.Get())), Variant(DispatchOfObject(sink.Get())), Variant(),
                                  Variant(LONG{0}), Unsigned(0xFFFFFFFFu), Unsigned(0xFFFFFFFFu), Variant()},
                                 nullptr));
    EXPECT_NE(std::u16string::npos, sink->Text().find(u"見"));
}

}  // namespace
}  // namespace mv::testing
