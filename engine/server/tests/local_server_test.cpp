// The registered engine program serving a client from its own process: the
// client's source, sink, progress and error objects are called back across
// the process boundary.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/server/tests/program_test_support.h"
#include "engine/server/tests/server_test_support.h"
#include "interfaces/engine.h"
#include "platform/com/activation.h"
#include "platform/com/remote/connection.h"
#include "platform/com/remote/remote.h"
#include "platform/win32/messages.h"
#include "platform/win32/sync.h"
#include "platform/win32/threads.h"

namespace mv {
namespace {

// Text handed out in one piece; a never-ending text when endless.
class Source final : public atl::DispatchObject<atl::DispatchImpl<ITranslationSource>> {
public:
    explicit Source(std::u16string text, bool endless = false) : text_(std::move(text)), endless_(endless) {}
    HRESULT ReadCharacters(BSTR* data) override {
        threads.Note();
        // The text goes out on the first call; after that a null string with S_OK says that there
        // is no more.
        if (!endless_ && read_) {
            *data = nullptr;
            return S_OK;
        }
        read_ = true;
        // Counts only the calls that handed out text. It is atomic because the test polls it while
        // the engine's calls arrive on other threads.
        ++reads;
        *data = SysAllocString(text_.c_str());
        return S_OK;
    }

    // The thread of each call in order, behind a lock because calls may come in on more than one
    // thread.
    struct Threads {
        std::mutex mutex;
        std::vector<DWORD> seen;
        void Note() {
            std::lock_guard lock(mutex);
            seen.push_back(GetCurrentThreadId());
        }
    } threads;
    std::atomic<int> reads{0};

private:
    std::u16string text_;
    bool endless_;
    bool read_ = false;
};

class Sink final : public atl::DispatchObject<atl::DispatchImpl<IFancyTranslationSink>> {
public:
    HRESULT WriteSentence(VARIANT a1, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT,
                          VARIANT, INT inputTextConsumed, BSTR outputText) override {
        std::lock_guard lock(mutex);
        threads.push_back(GetCurrentThreadId());
        arrays.push_back(a1.vt);
        consumed.push_back(inputTextConsumed);
        // The string belongs to the caller and is gone after the call, so its text is copied.
        sentences.emplace_back(BstrView(outputText));
        return S_OK;
    }

    // Guards the four lists below. They grow together, so index i means the same sentence in each.
    std::mutex mutex;
    std::vector<DWORD> threads;
    std::vector<VARTYPE> arrays;
    std::vector<int> consumed;
    std::vector<std::u16string> sentences;
};

// Asks for a note after every sentence; Done sets the event (and ends the
// message loop of a single-threaded client).
class Progress final : public atl::DispatchObject<atl::DispatchImpl<ISimpleTranslationProgress>> {
public:
    // The event is manual-reset and starts unset: once Done has come, a later wait returns at
    // once, so it does not matter which happens first.
    explicit Progress(bool quitLoop = false)
        : done_(CreateEventA(nullptr, TRUE, FALSE, nullptr)), quitLoop_(quitLoop) {}
    ~Progress() override { CloseHandle(done_); }

    HRESULT get_NotificationFrequency(FLOAT* frequency) override {
        *frequency = 0.0f;
        return S_OK;
    }
    HRESULT NoteBytesProcessed(INT characters) override {
        std::lock_guard lock(mutex);
        threads.push_back(GetCurrentThreadId());
        notes.push_back(characters);
        return S_OK;
    }
    HRESULT Done(LONG terminatedNormally) override {
        {
            // The flag is recorded and the lock released before the event is set, so a woken test
            // finds the list complete.
            std::lock_guard lock(mutex);
            threads.push_back(GetCurrentThreadId());
            doneFlags.push_back(terminatedNormally);
        }
        // PostQuitMessage reaches the queue of the calling thread only, so it ends the client's
        // loop just because Done is called on the client's own thread.
        if (quitLoop_) PostQuitMessage(0);
        SetEvent(done_);
        return S_OK;
    }
    // Gives up after 60 seconds and returns false, so a run that never ends fails the test instead
    // of hanging it.
    bool WaitForDone() { return WaitForSingleObject(done_, 60000) == WAIT_OBJECT_0; }

    std::mutex mutex;
    std::vector<DWORD> threads;
    std::vector<int> notes;
    std::vector<LONG> doneFlags;

private:
    HANDLE done_;
    bool quitLoop_;
};

// Going through the default interface names one path to IUnknown. No reference is added; the
// ComPtr must outlive the use.
template <class T>
IUnknown* Unknown(const ComPtr<T>& object) {
    return static_cast<typename T::DefaultDispatch*>(object.Get());
}

class LocalServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Registration lets CoCreateInstance find the program by its class id. If it fails, the
        // test body is skipped, but TearDown still runs.
        ASSERT_EQ(0, testing::RunProgram(testing::BuiltProgramPath("TenzoEngine"), "/RegServer"));
        // This setting outlives the fixture object, so TearDown has to switch it back for later
        // tests.
        com::SetLocalServersRunApart(true);
    }
    void TearDown() override { com::SetLocalServersRunApart(false); }

    // The engine, served by the registered program in a process of its own.
    static ComPtr<ITranslationEngine2> RemoteEngine() {
        ComPtr<ITranslationEngine2> engine;
        EXPECT_EQ(S_OK, CoCreateInstance(CLSID_TranslationEngine, nullptr, CLSCTX_LOCAL_SERVER,
                                         IidOf<ITranslationEngine2>(), engine.ReleaseAndGetVoidAddressOf()));
        if (engine) {
            ComPtr<IUnknown> manager;
            // Only a proxy answers to the proxy manager's id, so S_OK here proves that the engine
            // lives in another process. On a failed activation the returned pointer is null and
            // callers have to check it.
            EXPECT_EQ(S_OK, engine->QueryInterface(com::kProxyManagerId, manager.ReleaseAndGetVoidAddressOf()))
                << "the engine runs in this process";
        }
        return engine;
    }
};

TEST_F(LocalServerTest, SinkProgressAndErrorObjectsHearFromTheEngineProcess) {
    testing::ApartmentScope apartment;
    ComPtr<ITranslationEngine2> engine = RemoteEngine();
    ASSERT_TRUE(engine);

    const std::u16string text = u"The dog runs. I have a book.";
    auto source = MakeComObject<Source>(text);
    auto sink = MakeComObject<Sink>();
    auto progress = MakeComObject<Progress>();
    auto errors = MakeComObject<testing::RecordingTranslationError>();
    {
        // The run object is held until Done has arrived and released before the results are read.
        ComPtr<IDispatch> run;
        ASSERT_EQ(S_OK, engine->StartTranslation(Unknown(source), Unknown(sink), Unknown(progress), Unknown(errors),
                                                 run.ReleaseAndGetAddressOf()));
        ASSERT_TRUE(progress->WaitForDone());
    }
    ASSERT_EQ(2u, sink->sentences.size());
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_FALSE(sink->sentences[i].empty());
        EXPECT_EQ(VT_ARRAY | VT_UI4, sink->arrays[i]);  // the word arrays crossed as arrays
    }
    // Each sentence says how much of the text it took; progress counts what was read.
    EXPECT_EQ(static_cast<int>(text.size()), sink->consumed[0] + sink->consumed[1]);
    // Notes are running totals: the second is the whole text, 28 characters, not the length of the
    // second sentence.
    ASSERT_EQ(2u, progress->notes.size());
    EXPECT_EQ(static_cast<int>(text.size()), progress->notes[1]);
    EXPECT_EQ(std::vector<LONG>{1}, progress->doneFlags);
    EXPECT_TRUE(errors->entries.empty());

    // A run stopped by the client reports it to the error object, then ends.
    auto endless = MakeComObject<Source>(u"The run goes on. ", true);
    auto stopped = MakeComObject<Progress>();
    {
        ComPtr<IDispatch> run;
        ASSERT_EQ(S_OK, engine->StartTranslation(Unknown(endless), Unknown(sink), Unknown(stopped), Unknown(errors),
                                                 run.ReleaseAndGetAddressOf()));
        // Waits up to 30 seconds, 3000 times 10 ms, for a third read, so that the run is well
        // under way when it is stopped.
        for (int i = 0; i < 3000 && endless->reads.load() < 3; ++i) Sleep(10);
        ComPtr<IBackgroundTranslation2> background = run.As<IBackgroundTranslation2>();
        ASSERT_TRUE(background);
        EXPECT_EQ(S_OK, background->Terminate());
        ASSERT_TRUE(stopped->WaitForDone());
    }
    // The same error object served the first run and was still empty after it, so this entry comes
    // from the stopped run. Severity 2 with code 7 is what a user's cancel is reported as.
    ASSERT_EQ(1u, errors->entries.size());
    EXPECT_EQ(2, errors->entries[0].severity);
    EXPECT_EQ(7, errors->entries[0].code);
    EXPECT_FALSE(errors->entries[0].summary.empty());
    // Done must come exactly once for a stopped run too; the value of its flag is left open here.
    EXPECT_EQ(1u, stopped->doneFlags.size());
}

TEST_F(LocalServerTest, ASingleThreadedClientIsCalledBackOnItsOwnThread) {
    // The client's apartment takes its messages until the run is done; every
    // call of the engine process reaches it there.
    auto source = MakeComObject<Source>(u"The cat sleeps. We like tea.");
    auto sink = MakeComObject<Sink>();
    auto progress = MakeComObject<Progress>(true);
    // Written by the client thread and read only after join, so it needs no lock.
    DWORD apartment = 0;
    std::thread client([&] {
        ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        apartment = GetCurrentThreadId();
        {
            // The inner block releases the engine and the run before CoUninitialize, while their
            // proxies still have an apartment.
            ComPtr<ITranslationEngine2> engine = RemoteEngine();
            ComPtr<IDispatch> run;
            // The loop is entered only when the run has started. Otherwise Done would never post
            // the quit message and GetMessageW would wait for ever; the check of doneFlags then
            // reports the failure.
            if (engine &&
                SUCCEEDED(engine->StartTranslation(Unknown(source), Unknown(sink), Unknown(progress), nullptr,
                                                   run.ReleaseAndGetAddressOf()))) {
                MSG message;
                while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
            }
        }
        CoUninitialize();
    });
    client.join();
    ASSERT_EQ(std::vector<LONG>{1}, progress->doneFlags);
    EXPECT_EQ(2u, sink->sentences.size());
    // Compares with a list of equal length that holds only the client's thread id, so a single
    // call on another thread fails it. Empty lists would match as well, which the counts above
    // rule out for sink and progress and the last check for the source.
    EXPECT_EQ(std::vector<DWORD>(sink->threads.size(), apartment), sink->threads);
    EXPECT_EQ(std::vector<DWORD>(progress->threads.size(), apartment), progress->threads);
    EXPECT_EQ(std::vector<DWORD>(source->threads.seen.size(), apartment), source->threads.seen);
    EXPECT_FALSE(source->threads.seen.empty());
}

}  // namespace
}  // namespace mv
