// The alternate words of a word the real engine translated: the engine found
// through the real locator translates a sentence into a sink that keeps the
// word correspondences, and the client offers and applies the word's
// alternates through the engine's newest interfaces.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clientbase/engine/alternate_words_client.h"
#include "clientbase/engine/engine_locator_wrapper.h"
#include "clientbase/engine/translation_engine_object_suite.h"
#include "engine/pipeline/client/word_entry_arrays.h"
#include "interfaces/engine_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/com/apartment.h"
#include "platform/com/bstr.h"
#include "platform/com/com_object.h"
#include "platform/win32/sync.h"
#include "testsupport/built_programs.h"

namespace mv::client {
namespace {

// Delivers the whole text on the first read and an empty string on later ones, so the engine gets
// the sentence once.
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

// Keeps the last sentence's translation and word correspondences.
class CorrespondenceSink final : public atl::DispatchObject<atl::DispatchImpl<IFancyTranslationSink>> {
public:
    HRESULT WriteSentence(VARIANT dictID, VARIANT dictWordLen, VARIANT srcStart, VARIANT srcLength, VARIANT srcPOS,
                          VARIANT srcWhich, VARIANT trgStart, VARIANT trgLength, VARIANT trgPOS, VARIANT trgWhich,
                          INT, BSTR outputText) override {
        // Unpacking reports failure by throwing an HRESULT. It is turned into a return value here
        // because an exception must not cross a COM call.
        try {
            UnpackDictSourceInfoFromVariants(correspondences, &dictID, &dictWordLen, &srcStart, &srcLength, &srcPOS,
                                             &srcWhich, &trgStart, &trgLength, &trgPOS, &trgWhich);
        } catch (HRESULT result) {
            return result;
        }
        // The text is appended to what is already there. The test sends one sentence through a new
        // sink, so the target ranges can be used as offsets into this string.
        translation += BstrView(outputText);
        return S_OK;
    }

    std::vector<DictSourceInfo> correspondences;
    std::u16string translation;
};

// Turns the engine's Done call into an event that the test's thread can wait for.
class DoneProgress final : public atl::DispatchObject<atl::DispatchImpl<ISimpleTranslationProgress>> {
public:
    // A manual-reset event that starts unsignalled. It stays set once Done has run, so a Done that
    // comes before Wait is not lost.
    DoneProgress() : done_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
    ~DoneProgress() override { CloseHandle(done_); }
    HRESULT get_NotificationFrequency(FLOAT* frequency) override {
        *frequency = -1.0f;
        return S_OK;
    }
    HRESULT NoteBytesProcessed(INT) override { return S_OK; }
    HRESULT Done(LONG) override {
        SetEvent(done_);
        return S_OK;
    }
    // Gives up after 120000 ms (two minutes) and returns false, so a stuck engine fails the test
    // instead of hanging it.
    bool Wait() { return WaitForSingleObject(done_, 120000) == WAIT_OBJECT_0; }

private:
    HANDLE done_;
};

// Registers the locator and the engine, holds the engine for the length of a test, and collects a
// translation in the sink. Translate fills the sink, and At then searches it.
class AlternateWordsRealEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The engine's worker calls the sink directly.
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        // The locator library and the engine program are registered first, because the lookup
        // below has to find them.
        ASSERT_EQ(0, testing::RunBuiltProgram("mvregsvr", {testing::BuiltFile("libTZTranslationEngineLocator.so")}));
        ASSERT_EQ(0, testing::RunBuiltProgram("TenzoEngine", {"/RegServer"}));
        suite = TranslationEngineObjectSuite(DefaultEngineForLanguagePair("English to Japanese"));
        engine = suite.GetEngine();
    }
    void TearDown() override {
        // Members outlive TearDown, so the engine and the suite are emptied by hand; their COM
        // references must be gone before CoUninitialize.
        engine.Reset();
        suite = TranslationEngineObjectSuite();
        CoUninitialize();
    }

    // Starts a translation and waits for its end, which keeps the local source and progress
    // objects alive while the engine uses them. A failed ASSERT leaves only this helper, so the
    // test itself must check that the sink holds a translation.
    void Translate(const std::u16string& sentence) {
        ComPtr<OneTextSource> source = MakeComObject<OneTextSource>(sentence);
        ComPtr<DoneProgress> progress = MakeComObject<DoneProgress>();
        ComPtr<IDispatch> background;
        ASSERT_EQ(S_OK, engine.As<ITranslationEngine3>()->StartTranslation(
                            static_cast<ITranslationSource*>(source.Get()),
                            static_cast<IFancyTranslationSink*>(sink.Get()),
                            static_cast<ISimpleTranslationProgress*>(progress.Get()), nullptr,
                            background.ReleaseAndGetAddressOf()));
        ASSERT_TRUE(progress->Wait());
    }

    // The correspondence whose source covers the position.
    const DictSourceInfo* At(std::uint32_t position) const {
        // The result points into the sink's vector and holds only until that vector changes.
        for (const DictSourceInfo& info : sink->correspondences) {
            for (const TextRange& range : info.SourceRanges()) {
                // The end is exclusive: a range with start 14 and length 4 covers 14 to 17.
                if (range.start <= position && position < range.start + range.length) return &info;
            }
        }
        return nullptr;
    }

    TranslationEngineObjectSuite suite;
    ComPtr<IDispatch> engine;
    // Kept in the fixture rather than in Translate, so that its contents can be read after the
    // translation is over.
    ComPtr<CorrespondenceSink> sink = MakeComObject<CorrespondenceSink>();
};

// Follows one word all the way: translate, find the correspondence of "book", list its alternates,
// ask for the inflected form of one, then rewrite the sentence and compare the new target range
// with that form.
TEST_F(AlternateWordsRealEngineTest, AWordsAlternatesAreOfferedAndApplied) {
    const std::u16string sentence = u"I read a good book.";
    Translate(sentence);
    ASSERT_FALSE(sink->translation.empty());
    // "book" starts at 14 in this sentence, counted from 0.
    const auto start = static_cast<std::uint32_t>(sentence.find(u"book"));
    const DictSourceInfo* book = At(start);
    ASSERT_NE(nullptr, book) << Bstr(std::u16string_view(sink->translation)).Utf8();
    ASSERT_FALSE(book->TargetRanges().empty());
    const TextRange target = book->TargetRanges().front();

    AlternateWord word;
    word.sourceText = u"book";
    // The word is described with the engine's own results, so its text and numbers agree with the
    // translation. Only the first target range is used.
    word.targetText = sink->translation.substr(target.start, target.length);
    word.sourcePOS = book->SourcePOS();
    word.targetPOS = book->TargetPOS();
    word.dictWordLen = book->DictWordLen();
    EngineAlternateWords alternates(engine.Get());
    AlternateWordsHandle handle = alternates.GenerateForWord(sentence, word);
    const std::vector<AlternateWord> items = handle.AllItems();
    // At least two are needed, since one of them has to differ from the word already in the
    // translation.
    ASSERT_GE(items.size(), 2u);
    EXPECT_EQ(items.size(), handle.Count());

    // Another alternate than the one in the translation.
    int chosen = -1;
    // Stops at the first enabled alternate with a different text. With an equal text the rewritten
    // sentence could stay the same, and the check for a change below would fail.
    for (std::size_t i = 0; i < items.size() && chosen < 0; ++i) {
        if (items[i].enabled && items[i].targetText != word.targetText) chosen = static_cast<int>(i);
    }
    ASSERT_GE(chosen, 0);
    // The form for this sentence may differ from the text in the list, so this result is what the
    // rewritten range is compared with.
    const AlternateWord inflected = handle.ChooseAlternate(word, chosen, false);
    EXPECT_TRUE(inflected.enabled);
    EXPECT_EQ(u"book", inflected.sourceText);
    EXPECT_FALSE(inflected.targetText.empty());

    // The sentence is rewritten: the word's target range holds the new word.
    std::u16string translation = sink->translation;
    // The rewriting changes both the list and the text in place. Copies leave the sink's
    // translation as it was for the comparison, and book keeps pointing into an unchanged list.
    std::vector<DictSourceInfo> correspondences = sink->correspondences;
    // start + 4 is the exclusive end of "book", 18.
    handle.ReplaceInTranslation(sentence, start, start + 4, correspondences, translation, chosen, false);
    EXPECT_NE(sink->translation, translation);
    const DictSourceInfo* rewritten = nullptr;
    // At looks only in the sink's list, so the rewritten copy is searched here with the same range
    // test.
    for (const DictSourceInfo& info : correspondences) {
        for (const TextRange& range : info.SourceRanges()) {
            if (range.start <= start && start < range.start + range.length) rewritten = &info;
        }
    }
    ASSERT_NE(nullptr, rewritten);
    ASSERT_FALSE(rewritten->TargetRanges().empty());
    const TextRange now = rewritten->TargetRanges().front();
    // Checked before substr, which throws when the start lies past the end of the text and
    // silently shortens a length that is too large.
    ASSERT_LE(now.start + now.length, translation.size());
    EXPECT_EQ(inflected.targetText, translation.substr(now.start, now.length))
        << Bstr(std::u16string_view(translation)).Utf8();
}

}  // namespace
}  // namespace mv::client
