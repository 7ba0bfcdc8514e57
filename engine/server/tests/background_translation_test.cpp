/*
 * Runs background translations from start to end and checks what reaches the client's objects. A
 * run gets a source, a sink, a progress object and an error object; a worker thread reads the
 * source, writes sentences to the sink and calls Done at the end. The test doubles signal events
 * from that worker, and the tests wait on them before they look at results. Releasing the run
 * object waits for the worker, so counts and errors that must be final are read after the release.
 */
#include "engine/server/background_translation.h"

#include <gtest/gtest.h>

#include <atomic>

#include "engine/pipeline/client/tests/client_doubles.h"
#include "engine/server/dictionary_loading.h"
#include "engine/server/memory_translation_sink.h"
#include "engine/server/memory_translation_source.h"
#include "engine/server/tests/prefs_test_doubles.h"
#include "engine/server/translation_engine.h"
#include "engine/translator/tests/toy_translation_services.h"
#include "platform/win32/sync.h"
#include "platform/win32/threads.h"

namespace mv::testing {
namespace {

// Counts Done calls and signals the first.
class DoneCounter final : public atl::DispatchObject<atl::DispatchImpl<ISimpleTranslationProgress>> {
public:
    // Manual reset and not signalled at first: once Done has come, every later wait succeeds at
    // once.
    DoneCounter() : done_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
    ~DoneCounter() override { CloseHandle(done_); }
    HRESULT get_NotificationFrequency(FLOAT* frequency) override {
        *frequency = -1.0f;
        return S_OK;
    }
    HRESULT NoteBytesProcessed(INT) override { return S_OK; }
    HRESULT Done(LONG terminatedNormally) override {
        // The count and the flag are stored before the event is set, so whoever WaitForDone wakes
        // sees both.
        ++calls;
        lastFlag = terminatedNormally;
        SetEvent(done_);
        return S_OK;
    }
    // Gives up after 30 seconds and returns false, so a run that hangs fails its test instead of
    // blocking it.
    bool WaitForDone() { return WaitForSingleObject(done_, 30000) == WAIT_OBJECT_0; }

    std::atomic<int> calls{0};
    std::atomic<LONG> lastFlag{0};

private:
    HANDLE done_;
};

// Text without end: one sentence per read; signals once a few were read.
class EndlessSource final : public atl::DispatchObject<atl::DispatchImpl<ITranslationSource>> {
public:
    EndlessSource() : going_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
    ~EndlessSource() override { CloseHandle(going_); }
    HRESULT ReadCharacters(BSTR* data) override {
        // The fifth read shows that the run is well under way. The event stays set while further
        // reads go on.
        if (++reads == 5) SetEvent(going_);
        *data = SysAllocString(u"The run goes on. ");
        return S_OK;
    }
    bool WaitUntilGoing() { return WaitForSingleObject(going_, 30000) == WAIT_OBJECT_0; }

    std::atomic<int> reads{0};

private:
    HANDLE going_;
};

// The text, whole on the first read, and the thread that read it.
class ThreadNotingSource final : public atl::DispatchObject<atl::DispatchImpl<ITranslationSource>> {
public:
    HRESULT ReadCharacters(BSTR* data) override {
        // Zero stands for no reader yet, which works because Windows gives no thread the id 0.
        // Later reads leave the first id in place.
        if (reader == 0) reader = GetCurrentThreadId();
        *data = SysAllocString(reads++ == 0 ? u"Hi." : u"");
        return S_OK;
    }

    std::atomic<DWORD> reader{0};
    std::atomic<int> reads{0};
};

template <class T>
IDispatch* Disp(const ComPtr<T>& object) {
    // Goes through the named base because an object may reach IDispatch by more than one path. The
    // pointer is borrowed: no reference is added, so the ComPtr has to outlive the call.
    return static_cast<typename T::DefaultDispatch*>(object.Get());
}

class BackgroundTranslationTest : public PreferencesFixture {
protected:
    BackgroundTranslationTest() { Dictionaries({WriteDictionary("s.sdej", 1)}); }

    ComPtr<IBackgroundTranslation2> NewRun() {
        ComPtr<IDispatch> made;
        EXPECT_EQ(S_OK, MakeBackgroundTranslationObject(made.ReleaseAndGetAddressOf()));
        return made.As<IBackgroundTranslation2>();
    }
    IDispatch* Prefs() { return prefs->AsDispatch(); }

    // Runs the text to its end through a background translation into the sink.
    void Run(std::u16string_view text, IDispatch* sink) {
        ComPtr<DoneCounter> progress = MakeComObject<DoneCounter>();
        ComPtr<MemoryTranslationSource> source = MakeComObject<MemoryTranslationSource>(text);
        ComPtr<IBackgroundTranslation2> run = NewRun();
        // A failed assertion here leaves only this helper, and the calling test goes on.
        ASSERT_EQ(S_OK, run->Start(Prefs(), Disp(source), sink, Disp(progress), Disp(errors), nullptr));
        // After the wait the locals go in reverse order, so run is released first and waits for
        // its worker. When the helper returns, the sink has all its text.
        ASSERT_TRUE(progress->WaitForDone());
    }

    // Translate through the engine, as a client does.
    HRESULT Translate(std::u16string_view text, std::u16string& out, IUnknown* errorObject = nullptr) {
        ComPtr<TranslationEngine> engine = MakeComObject<TranslationEngine>();
        engine->put_Preferences(Prefs());
        Bstr source(text);
        Bstr translated;
        const HRESULT result = static_cast<ITranslationEngine2*>(engine.Get())
                                   ->Translate1(source.Get(), errorObject, translated.ReleaseAndGetAddressOf());
        out = translated.Str();
        return result;
    }
};

TEST_F(BackgroundTranslationTest, TranslateGivesTheSentencesBackAsTheRunLeavesThem) {
    // Translate1 gives exactly what a background run of the same text
    // writes into its sink, leading blanks and line breaks included.
    const std::u16string texts[] = {u"", u"Hello. How are you?", u"  First one.\n  Second one."};
    for (const std::u16string& text : texts) {
        std::u16string out;
        EXPECT_EQ(S_OK, Translate(text, out, Disp(errors)));
        ComPtr<MemoryTranslationSink> sink = MakeComObject<MemoryTranslationSink>();
        Run(text, Disp(sink));
        // Compares two separate runs of the same text, one through the engine and one through the
        // sink.
        EXPECT_EQ(sink->Text(), out);
        if (text.empty()) {
            EXPECT_TRUE(out.empty());
        }
        // Equality alone would also hold if both ways dropped the leading blanks, so they are
        // checked on their own.
        if (text.starts_with(u"  ")) {
            EXPECT_TRUE(out.starts_with(u"  "));
        }
    }
    EXPECT_TRUE(errors->entries.empty());
}

TEST_F(BackgroundTranslationTest, CommonWordsDecideSentenceEndsOfARealRun) {
    struct Case {
        std::u16string text;
        std::vector<std::u16string> sentences;
    };
    const Case cases[] = {
        // A common word after "U.S." starts a new sentence; another capitalised word does not.
        {u"I live in the U.S. The weather is nice.", {u"I live in the U.S.", u" The weather is nice."}},
        {u"He moved to the U.S. Congress agreed.", {u"He moved to the U.S. Congress agreed."}},
        // An initial before a capitalised common word ends the sentence; before a name it does not.
        {u"I saw A. The man left.", {u"I saw A.", u" The man left."}},
        {u"A book by J. R. Tolkien sold well.", {u"A book by J. R. Tolkien sold well."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToNarrow(c.text));
        ComPtr<PlainSink> sink = MakeComObject<PlainSink>();
        Run(c.text, Disp(sink));
        // PlainSink keeps a list of what was written, so this compares the cuts as well as the
        // text. The blank between two sentences belongs to the second one, as in " The weather is
        // nice."
        EXPECT_EQ(c.sentences, sink->written);
    }
    EXPECT_TRUE(errors->entries.empty());
}

TEST_F(BackgroundTranslationTest, RunTooLongToScanIsASentenceOfItsOwnAndNothingAroundItIsLost) {
    const std::u16string run(70000, u'Q');
    ComPtr<PlainSink> sink = MakeComObject<PlainSink>();
    // The long run of letters has no blank or full stop to cut at. What stands before and after it
    // must come out as pieces of their own, blanks included.
    Run(u"First one. Then " + run + u" and the last one.", Disp(sink));
    ASSERT_EQ(4u, sink->written.size());
    EXPECT_EQ(u"First one.", sink->written[0]);
    EXPECT_EQ(u" Then ", sink->written[1]);
    // EXPECT_TRUE keeps a failure from printing two strings of 70000 characters.
    EXPECT_TRUE(sink->written[2] == run) << "the run, untranslated and whole";
    EXPECT_EQ(u" and the last one.", sink->written[3]);
    EXPECT_TRUE(errors->entries.empty());
}

TEST_F(BackgroundTranslationTest, FancySinkOfARealRunGetsTheClientsDictionaryNumbers) {
    const std::string technical = WriteDictionary("t.tdej", 200);
    // The order matters: the system dictionary is at position 0 and the technical one at position
    // 1, and these are the numbers the sink must get.
    Dictionaries({BuiltInSystemDictionaryLocation(), MakeFileURL(technical)});
    ToyServices toy;
    toy.recorder.customRecords = true;
    toy.recorder.customText = "X Y";
    // The two records cover "X Y" over "Hello world.": X at 0 belongs to the 5 letters from 0, Y
    // at 2 to the 5 letters from 6. The second record is a copy, so it keeps both lengths.
    AlignmentRecord fromTechnical;
    fromTechnical.targetStart = 0;
    fromTechnical.targetLength = 1;
    fromTechnical.sourceLength = 5;
    fromTechnical.info.dictID = 200;
    AlignmentRecord fromSystem = fromTechnical;
    fromSystem.targetStart = 2;
    fromSystem.sourceStart = 6;
    fromSystem.info.dictID = 1;
    toy.recorder.records = {fromTechnical, fromSystem};
    const TranslationServices previous = InstalledTranslationServices();
    InstallTranslationServices(toy.Services());
    ComPtr<FancySink> sink = MakeComObject<FancySink>();
    Run(u"Hello world.", Disp(sink));
    // Restored before the assertions, as a failing ASSERT returns at once and would leave the toy
    // services installed for later tests.
    InstallTranslationServices(previous);

    ASSERT_EQ(1u, sink->calls.size());
    const FancyCall& call = sink->calls[0];
    EXPECT_EQ(u"X Y", call.outputText);
    ASSERT_EQ(2u, call.infos.size());
    // Positions in the preferences' dictionary list, not the engine's numbers.
    EXPECT_EQ(1u, call.infos[0].DictID());
    EXPECT_EQ(0u, call.infos[1].DictID());
    EXPECT_TRUE(errors->entries.empty());
}

TEST_F(BackgroundTranslationTest, StateBeforeStartAndBadArguments) {
    ComPtr<IBackgroundTranslation2> run = NewRun();
    INT progress = 0;
    EXPECT_EQ(S_OK, run->get_Progress(&progress));
    // Before a start the call succeeds with -1. After a finished run it fails instead, as the last
    // test shows.
    EXPECT_EQ(-1, progress);
    EXPECT_EQ(S_OK, run->Terminate());
    EXPECT_EQ(S_OK, run->Terminate());
    ComPtr<MemoryTranslationSource> source = MakeComObject<MemoryTranslationSource>(u"Hi.");
    // The sink is required. A refused start must leave the object idle, which the next check
    // confirms.
    EXPECT_EQ(E_INVALIDARG, run->Start(Prefs(), Disp(source), nullptr, nullptr, nullptr, nullptr));
    // Starts at 1 so that the 0 below can only come from the call.
    LONG running = 1;
    EXPECT_EQ(S_OK, run->get_Running(&running));
    EXPECT_EQ(0, running);
    ComPtr<ISupportErrorInfo> info = run.As<ISupportErrorInfo>();
    EXPECT_EQ(S_OK, info->InterfaceSupportsErrorInfo(IidOf<IBackgroundTranslation>()));
    // Error information is offered for the first interface only, not for the one that Start is
    // called through here.
    EXPECT_EQ(S_FALSE, info->InterfaceSupportsErrorInfo(IidOf<IBackgroundTranslation2>()));
}

TEST_F(BackgroundTranslationTest, NoSystemDictionaryIsReportedOnceAndDoneStillComes) {
    Dictionaries({""});
    ComPtr<DoneCounter> progress = MakeComObject<DoneCounter>();
    ComPtr<MemoryTranslationSource> source = MakeComObject<MemoryTranslationSource>(u"Hi there.");
    ComPtr<MemoryTranslationSink> sink = MakeComObject<MemoryTranslationSink>();
    {
        ComPtr<IBackgroundTranslation2> run = NewRun();
        ASSERT_EQ(S_OK, run->Start(Prefs(), Disp(source), Disp(sink), Disp(progress),
                                   Disp(errors), nullptr));
        ASSERT_TRUE(progress->WaitForDone());
    }  // the release waits for the worker
    ASSERT_EQ(1u, errors->entries.size());
    EXPECT_EQ(3, errors->entries[0].severity);
    EXPECT_EQ(11, errors->entries[0].code);
    // Read after the release, when the worker can make no further call, so a second Done would
    // have been counted. The flag is 1 although the run had no dictionary.
    EXPECT_EQ(1, progress->calls.load());
    EXPECT_EQ(1, progress->lastFlag.load());
}

// The source never ends, so only the client can stop the run. The first pass does it by releasing
// the run object, the second by calling Terminate, and both must end with one Done and one error
// entry.
TEST_F(BackgroundTranslationTest, ReleasingOrTerminatingStopsALongRun) {
    for (const bool terminate : {false, true}) {
        SCOPED_TRACE(terminate);
        // Both passes share the fixture's recorder, so entries of the first would spoil the count
        // of the second.
        errors->entries.clear();
        ComPtr<DoneCounter> progress = MakeComObject<DoneCounter>();
        ComPtr<EndlessSource> source = MakeComObject<EndlessSource>();
        ComPtr<MemoryTranslationSink> sink = MakeComObject<MemoryTranslationSink>();
        {
            ComPtr<IBackgroundTranslation2> run = NewRun();
            ASSERT_EQ(S_OK, run->Start(Prefs(), Disp(source), Disp(sink), Disp(progress),
                                       Disp(errors), nullptr));
            // Without this wait the run might be stopped before it had read anything.
            ASSERT_TRUE(source->WaitUntilGoing());
            // One object runs one translation at a time.
            EXPECT_EQ(E_UNEXPECTED, run->Start(Prefs(), Disp(source), Disp(sink), nullptr,
                                               nullptr, nullptr));
            if (terminate) {
                EXPECT_EQ(S_OK, run->Terminate());
                ASSERT_TRUE(progress->WaitForDone());
            }
        }
        // The worker has ended and let go of every client object.
        EXPECT_EQ(1, progress->calls.load());
        // AddRef returns the new count. With only the test's own reference left it gives 2, less 1
        // is 1; a reference still held by the worker would make it more.
        EXPECT_EQ(1u, source->AddRef() - 1);
        source->Release();
        ASSERT_EQ(1u, errors->entries.size());
        EXPECT_EQ(2, errors->entries[0].severity);
        EXPECT_EQ(7, errors->entries[0].code);
    }
}

// Runs go to long-lived workers: one after another on the same thread (its
// caches stay warm), one started while another goes on on a thread of its own.
TEST_F(BackgroundTranslationTest, ConsecutiveRunsShareAWorkerAndOverlappingRunsDoNot) {
    // Runs one short translation to its end and returns the id of the thread that read the source.
    // The run object is released on return, so the worker is done with it before the next call
    // starts.
    auto readerOf = [&](ComPtr<ThreadNotingSource> source) {
        ComPtr<MemoryTranslationSink> sink = MakeComObject<MemoryTranslationSink>();
        ComPtr<DoneCounter> progress = MakeComObject<DoneCounter>();
        ComPtr<IBackgroundTranslation2> run = NewRun();
        EXPECT_EQ(S_OK, run->Start(Prefs(), Disp(source), Disp(sink), Disp(progress), nullptr, nullptr));
        EXPECT_TRUE(progress->WaitForDone());
        return source->reader.load();
    };
    const DWORD first = readerOf(MakeComObject<ThreadNotingSource>());
    EXPECT_NE(0u, first);
    // The source is read on a worker and not on the thread that called Start.
    EXPECT_NE(GetCurrentThreadId(), first);
    EXPECT_EQ(first, readerOf(MakeComObject<ThreadNotingSource>()));

    ComPtr<DoneCounter> endlessDone = MakeComObject<DoneCounter>();
    ComPtr<EndlessSource> endless = MakeComObject<EndlessSource>();
    ComPtr<MemoryTranslationSink> endlessSink = MakeComObject<MemoryTranslationSink>();
    ComPtr<IBackgroundTranslation2> longRun = NewRun();
    ASSERT_EQ(S_OK, longRun->Start(Prefs(), Disp(endless), Disp(endlessSink), Disp(endlessDone), nullptr, nullptr));
    // The long run must hold its worker before the next one starts, or the two would not overlap.
    ASSERT_TRUE(endless->WaitUntilGoing());
    const DWORD beside = readerOf(MakeComObject<ThreadNotingSource>());
    EXPECT_NE(0u, beside);
    EXPECT_NE(first, beside);
    EXPECT_EQ(S_OK, longRun->Terminate());
    EXPECT_TRUE(endlessDone->WaitForDone());
    // The release waits until the long run has ended, so its worker is free and is the last to
    // have finished.
    longRun.Reset();
    // Both workers are kept; the next run goes to the one that finished last.
    EXPECT_EQ(first, readerOf(MakeComObject<ThreadNotingSource>()));
}

TEST_F(BackgroundTranslationTest, ProgressOfAFinishedRunIsInvalid) {
    ComPtr<DoneCounter> progress = MakeComObject<DoneCounter>();
    ComPtr<MemoryTranslationSource> source = MakeComObject<MemoryTranslationSource>(u"One. Two.");
    ComPtr<MemoryTranslationSink> sink = MakeComObject<MemoryTranslationSink>();
    ComPtr<IBackgroundTranslation2> run = NewRun();
    ASSERT_EQ(S_OK, run->Start(Prefs(), Disp(source), Disp(sink), Disp(progress), nullptr,
                               nullptr));
    ASSERT_TRUE(progress->WaitForDone());
    LONG running = 1;
    // Done is called from within the run, so the object may still count as running for a moment
    // afterwards. Polls up to 3000 times, sleeping a millisecond each time, and the check below
    // fails if it never stops.
    for (int i = 0; i < 3000 && running; ++i) {
        run->get_Running(&running);
        if (running) Sleep(1);
    }
    EXPECT_EQ(0, running);
    INT count = 0;
    EXPECT_EQ(E_INVALIDARG, run->get_Progress(&count));
    EXPECT_EQ(u"One. Two.", sink->Text());
}

}  // namespace
}  // namespace mv::testing
