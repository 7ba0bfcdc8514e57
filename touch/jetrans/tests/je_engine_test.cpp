// The Japanese-to-English stand-in engine: its word-by-word translation and
// sentence ends, and the registered engine as a client reaches it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "interfaces/engine.h"
#include "interfaces/engine_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/bstr.h"
#include "platform/com/safearray.h"
#include "platform/com/variant.h"
#include "platform/win32/registry.h"
#include "platform/win32/sync.h"
#include "testsupport/built_programs.h"
#include "touch/jetrans/je_word_list.h"

namespace mv::jetrans {
namespace {

// が has an empty English side, and 日本 is the beginning of 日本語; both are there for the cases below.
constexpr char kWords[] =
    "犬\tdog\n"
    "が\t\n"
    "走る\trun\n"
    "日本\tJapan\n"
    "日本語\tJapanese\n"
    "猫\tcat\n";

// Runs the parser and the translation without COM or the registry.
TEST(JEWordListTest, LongestMatchFirstUnknownWordsPassThrough) {
    const JEWordList words = JEWordList::FromText(kWords);
    EXPECT_EQ(words.size(), 6u);
    struct Case {
        std::u16string japanese, english;
    };
    // The cases cover a word with no English, the longest match, and unknown runs. In 日本の猫 the
    // unknown の stops before 猫, which is a key by itself; full-width ＡＢＣ is not ASCII and passes
    // as an unknown run; the full-width mark in the fifth case sticks to "dog".
    const Case cases[] = {
        {u"犬が走る。", u"dog run."},
        {u"日本語", u"Japanese"},
        {u"日本の猫", u"Japan の cat"},
        {u"ＡＢＣ犬", u"ＡＢＣ dog"},
        {u"PC と 犬！", u"PC と dog!"},
        {u"", u""},
    };
    for (const Case& c : cases) EXPECT_EQ(words.Translate(c.japanese), c.english);
}

TEST(JEWordListTest, SentenceEnds) {
    struct Case {
        std::u16string text;
        std::vector<unsigned> ends;
    };
    // The blank line after 第一行 ends that sentence at 3, and the rest ends with the text at 10.
    // With one CR LF the two lines are one sentence of 8 characters. White space after the last
    // mark, or alone, adds no end.
    const Case cases[] = {
        {u"犬だ。猫だ！", {3, 6}},
        {u"「行く？」と言った。", {5, 10}},
        {u"One. Two?", {4, 9}},
        {u"第一行\r\n\r\n第二行", {3, 10}},
        {u"第一行\r\n第二行", {8}},
        {u"終わり。\r\n", {4}},
        {u"  \r\n", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(FindJapaneseSentenceEnds(c.text), c.ends) << Bstr(c.text).Utf8();
}

// A source that hands over its whole text at the first read and an empty string at each later one.
// An object therefore serves for one pass over the text.
class OneTextSource final : public atl::DispatchObject<atl::DispatchImpl<ITranslationSource>> {
public:
    explicit OneTextSource(std::u16string text) : text_(std::move(text)) {}
    HRESULT ReadCharacters(BSTR* data) override {
        *data = Bstr(std::u16string_view(read_ ? u"" : text_)).Detach();
        read_ = true;
        return S_OK;
    }

private:
    std::u16string text_;
    bool read_ = false;
};

// Records how many source characters each sentence consumed and its English, and ignores the ten
// VARIANTs. The vector has no lock, so the test reads it only after DoneProgress has been
// signalled.
class SentenceSink final : public atl::DispatchObject<atl::DispatchImpl<IFancyTranslationSink>> {
public:
    HRESULT WriteSentence(VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT,
                          int consumed, BSTR outputText) override {
        sentences.emplace_back(consumed, std::u16string(BstrView(outputText)));
        return S_OK;
    }
    std::vector<std::pair<int, std::u16string>> sentences;
};

class DoneProgress final : public atl::DispatchObject<atl::DispatchImpl<ISimpleTranslationProgress>> {
public:
    // A manual-reset event that starts unsignalled: it stays set after Done, so a run that ends
    // before Wait is called is still noticed.
    DoneProgress() : done_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
    ~DoneProgress() override { CloseHandle(done_); }
    HRESULT get_NotificationFrequency(FLOAT* frequency) override {
        *frequency = -1.0f;
        return S_OK;
    }
    HRESULT NoteBytesProcessed(int) override { return S_OK; }
    HRESULT Done(LONG normal) override {
        // Stored before the event is set, so the thread that Wait releases sees the final value.
        terminatedNormally = normal;
        SetEvent(done_);
        return S_OK;
    }
    // Gives up after 30 seconds, so a run that never ends fails the test and does not hang it.
    bool Wait() { return WaitForSingleObject(done_, 30000) == WAIT_OBJECT_0; }
    LONG terminatedNormally = -1;

private:
    HANDLE done_;
};

// Writes the test's word list and names it for the engine.
void UseWordList(const std::string& text) {
    const std::string path = (std::filesystem::current_path() / "test.words").string();
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // registry names it.
    std::ofstream(path, std::ios::binary) << text;
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Merovance\\PiloJETransEngine", 0, nullptr,
                                             0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
    // The size counts the terminating zero, as REG_SZ data should.
    RegSetValueExA(key, "WordList", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                   static_cast<DWORD>(path.size() + 1));
    RegCloseKey(key);
}

// Registers the built engine and creates it by its ProgID, the way a client would. The word list
// is named before the engine is created, so that the first lookup already finds it.
class JERegisteredEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        // The program must have registered itself before CreateInstance can resolve the ProgID.
        ASSERT_EQ(0, testing::RunBuiltProgram("PiloJETransEngine", {"/RegServer"}));
        UseWordList(kWords);
        ASSERT_EQ(S_OK, CreateInstance(u"PiloJETransEngine.TranslationEngine", CLSCTX_ALL, &engine));
    }
    void TearDown() override {
        // The engine must be released while COM is still initialised on this thread.
        engine.Reset();
        CoUninitialize();
    }
    ComPtr<ITranslationEngine3> engine;
};

// Follows a whole run: preferences, start, sentences into the sink, then the end.
TEST_F(JERegisteredEngineTest, RunsInTheBackgroundSentenceBySentence) {
    ComPtr<IDispatch> preferences;
    ASSERT_EQ(S_OK, engine->GetDefaultPreferences(preferences.ReleaseAndGetAddressOf()));
    ASSERT_EQ(S_OK, engine->put_Preferences(preferences.Get()));
    ComPtr<OneTextSource> source = MakeComObject<OneTextSource>(u"犬が走る。猫！");
    ComPtr<SentenceSink> sink = MakeComObject<SentenceSink>();
    ComPtr<DoneProgress> progress = MakeComObject<DoneProgress>();
    ComPtr<IDispatch> run;
    ASSERT_EQ(S_OK, engine->StartTranslation(static_cast<ITranslationSource*>(source.Get()),
                                             static_cast<IFancyTranslationSink*>(sink.Get()),
                                             static_cast<ISimpleTranslationProgress*>(progress.Get()), nullptr,
                                             run.ReleaseAndGetAddressOf()));
    ComPtr<IBackgroundTranslation> background;
    ASSERT_EQ(S_OK, run->QueryInterface(IidOf<IBackgroundTranslation>(), background.ReleaseAndGetVoidAddressOf()));
    // The run goes on in the background, so nothing it writes may be checked before this returns.
    ASSERT_TRUE(progress->Wait());
    EXPECT_EQ(progress->terminatedNormally, 1);
    // 犬が走る。 is 5 characters and 猫！ is 2; the counts are per sentence and do not add up.
    const std::vector<std::pair<int, std::u16string>> expected = {{5, u"dog run."}, {2, u"cat!"}};
    EXPECT_EQ(sink->sentences, expected);

    ComPtr<IDispatch> noSink;
    // A start without a sink is refused at once.
    EXPECT_EQ(E_INVALIDARG, engine->StartTranslation(static_cast<ITranslationSource*>(source.Get()), nullptr, nullptr,
                                                     nullptr, noSink.ReleaseAndGetAddressOf()));
}

TEST_F(JERegisteredEngineTest, SentenceEndsAndNoAlternates) {
    ComPtr<ISentenceEndFinder3> finder;
    ASSERT_EQ(S_OK, engine->QueryInterface(IidOf<ISentenceEndFinder3>(), finder.ReleaseAndGetVoidAddressOf()));
    ComPtr<OneTextSource> source = MakeComObject<OneTextSource>(u"犬だ。猫だ。");
    VARIANT ends;
    VariantInit(&ends);
    ASSERT_EQ(S_OK, finder->FindNextEndsTimed(static_cast<ITranslationSource*>(source.Get()), 0, nullptr, 1000, &ends));
    ASSERT_EQ(V_VT(&ends), VT_ARRAY | VT_UI4);
    LONG upper = -1;
    SafeArrayGetUBound(V_ARRAY(&ends), 1, &upper);
    std::uint32_t* items = nullptr;
    ASSERT_EQ(S_OK, SafeArrayAccessData(V_ARRAY(&ends), reinterpret_cast<void**>(&items)));
    // The bounds are inclusive and start at 0, so the two ends give an upper bound of 1 and upper
    // + 1 items.
    EXPECT_EQ(std::vector<std::uint32_t>(items, items + upper + 1), (std::vector<std::uint32_t>{3, 6}));
    SafeArrayUnaccessData(V_ARRAY(&ends));
    VariantClear(&ends);

    ComPtr<IAlternateWord> alternates;
    ASSERT_EQ(S_OK, engine->QueryInterface(IidOf<IAlternateWord>(), alternates.ReleaseAndGetVoidAddressOf()));
    VARIANT out[6];
    for (VARIANT& v : out) VariantInit(&v);
    Bstr word(u"犬");
    ASSERT_EQ(S_OK, alternates->GenerateAlternateWords(word.Get(), 0, word.Get(), 0, 1, &out[0], &out[1], &out[2],
                                                       &out[3], &out[4], &out[5]));
    for (VARIANT& v : out) {
        ASSERT_TRUE(V_VT(&v) & VT_ARRAY);
        SafeArrayGetUBound(V_ARRAY(&v), 1, &upper);
        // A zero-based array without elements has the upper bound -1, so each output is a real but
        // empty array.
        EXPECT_EQ(upper, -1);
        VariantClear(&v);
    }

    Bstr translated;
    Bstr japanese(u"日本語");
    // 日本語 as one word shows that the registered engine uses the test's list and its longest match.
    ASSERT_EQ(S_OK, engine->Translate(japanese.Get(), translated.ReleaseAndGetAddressOf()));
    EXPECT_EQ(translated.View(), u"Japanese");
}

}  // namespace
}  // namespace mv::jetrans
