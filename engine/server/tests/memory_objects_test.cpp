/*
 * Checks the in-memory objects that feed a translation run and collect its result. The source is
 * read through its interface until its text is used up, the sink gathers what is written to it,
 * and the progress object turns the end of a run into a signalled event. The last test reaches the
 * source by name through IDispatch. Each test makes its own objects, so nothing is shared between
 * them.
 */
#include <gtest/gtest.h>

#include "engine/server/memory_translation_sink.h"
#include "engine/server/memory_translation_source.h"
#include "engine/server/translation_engine_progress.h"
#include "engine/server/tests/server_test_support.h"
#include "platform/win32/sync.h"

namespace mv {
namespace {

// Demands a non-null string even when the text is empty, so a used-up source must still hand out a
// real BSTR. The checks are EXPECT because gtest's ASSERT macros can't be used in a function that
// returns a value.
std::u16string Read(ITranslationSource* source) {
    Bstr data;
    EXPECT_EQ(S_OK, source->ReadCharacters(data.ReleaseAndGetAddressOf()));
    EXPECT_NE(nullptr, data.Get());
    return data.Str();
}

TEST(MemoryObjectsTest, SourceHandsOutItsTextOnce) {
    for (const char16_t* text : {u"abc", u""}) {
        ComPtr<MemoryTranslationSource> source = MakeComObject<MemoryTranslationSource>(text);
        EXPECT_EQ(text, Read(source.Get()));
        EXPECT_EQ(u"", Read(source.Get()));
    }
    ComPtr<MemoryTranslationSource> source = MakeComObject<MemoryTranslationSource>(u"abc");
    // A null target must not use up the text: the read after it still gets "abc".
    EXPECT_EQ(STG_E_INVALIDPOINTER, source->ReadCharacters(nullptr));
    EXPECT_EQ(u"abc", Read(source.Get()));
}

TEST(MemoryObjectsTest, SinkAppendsUpToTheFirstNul) {
    ComPtr<MemoryTranslationSink> sink = MakeComObject<MemoryTranslationSink>();
    Bstr ab(std::u16string_view(u"ab"));
    // The explicit length 5 keeps the characters behind the nul in the BSTR; without it the view
    // would end at "cd" and the test would prove nothing.
    Bstr withNul(std::u16string_view(u"cd\0ef", 5));
    Bstr empty(std::u16string_view(u""));
    EXPECT_EQ(S_OK, sink->WriteCharacters(ab.Get()));
    EXPECT_EQ(S_OK, sink->WriteCharacters(nullptr));
    EXPECT_EQ(S_OK, sink->WriteCharacters(empty.Get()));
    EXPECT_EQ(S_OK, sink->WriteCharacters(withNul.Get()));
    EXPECT_EQ(u"abcd", sink->Text());
}

TEST(MemoryObjectsTest, ProgressSignalsDoneWhateverTheFlag) {
    for (LONG normally : {1, 0}) {
        // Auto-reset and initially unsignalled, so the zero-length waits below tell "not yet" from
        // "done" without blocking.
        UniqueHandle event(CreateEventA(nullptr, FALSE, FALSE, nullptr));
        ComPtr<TranslationEngineProgress> progress = MakeComObject<TranslationEngineProgress>(event.get());
        FLOAT frequency = 0;
        EXPECT_EQ(S_OK, progress->get_NotificationFrequency(&frequency));
        EXPECT_EQ(-1.0f, frequency);
        EXPECT_EQ(S_OK, progress->NoteBytesProcessed(10));
        EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(event.get(), 0));
        EXPECT_EQ(S_OK, progress->Done(normally));
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(event.get(), 0));
    }
    ComPtr<TranslationEngineProgress> without = MakeComObject<TranslationEngineProgress>(nullptr);
    EXPECT_EQ(E_INVALIDARG, without->Done(1));
}

TEST(MemoryObjectsTest, ObjectsAnswerTheirInterfaceThroughDispatch) {
    ComPtr<MemoryTranslationSource> source = MakeComObject<MemoryTranslationSource>(u"text");
    ComPtr<IDispatch> dispatch = ComPtr<ITranslationSource>(source.Get()).As<IDispatch>();
    ASSERT_TRUE(dispatch);
    Variant result;
    ASSERT_EQ(S_OK, testing::InvokeByName(dispatch.Get(), u"ReadCharacters", {}, &result));
    ASSERT_EQ(VT_BSTR, V_VT(&result));
    EXPECT_EQ(u"text", BstrView(V_BSTR(&result)));
    ComPtr<ITranslationSink> notASink;
    EXPECT_EQ(E_NOINTERFACE, dispatch->QueryInterface(IID_ITranslationSink, notASink.ReleaseAndGetVoidAddressOf()));
}

}  // namespace
}  // namespace mv
