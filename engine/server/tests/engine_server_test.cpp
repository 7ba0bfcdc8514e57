/*
 * Runs the engine server on a second thread and checks when it ends, with the test acting as its
 * COM client. RunningServer starts the server, waits until it is serving and hands over its exit
 * code. The tests then create engines, keep or release references, and wait for the message loop
 * to end. The server should last exactly as long as some client still holds an object or a lock.
 * In each test the server is declared before the client pointers, so those are released before its
 * destructor runs.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "engine/server/engine_server.h"
#include "engine/server/engine_server_module.h"
#include "engine/server/memory_translation_sink.h"
#include "engine/server/memory_translation_source.h"
#include "engine/server/translation_engine_progress.h"
#include "engine/server/tests/server_test_support.h"
#include "interfaces/engine.h"
#include "platform/com/activation.h"
#include "platform/win32/messages.h"
#include "platform/win32/registry.h"
#include "platform/win32/sync.h"
#include "platform/win32/threads.h"

namespace mv {
namespace {

// Runs the engine server on a thread of its own, as the program's main
// thread would, and lets the test act as a client of it.
class RunningServer {
public:
    // The constructor returns only when the server is ready, so a client can activate the engine
    // straight away. The wait also protects the serving promise, a local that the new thread uses
    // by reference. loopThread_ is written before the promise is set, which makes it visible to
    // this thread after the wait.
    explicit RunningServer(std::string commandLine = "/opt/bin/TenzoEngine") : line_(std::move(commandLine)) {
        std::promise<void> serving;
        std::future<void> ready = serving.get_future();
        thread_ = std::thread([this, &serving] {
            exitCode_.set_value(RunEngineServer(line_.c_str(), [this, &serving] {
                loopThread_ = GetCurrentThreadId();
                serving.set_value();
            }));
        });
        result_ = exitCode_.get_future();
        ready.wait();
    }
    ~RunningServer() {
        // A server that failed to end is ended here, so that the test fails instead of hanging.
        if (result_.valid() && result_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            PostThreadMessageA(loopThread_, WM_QUIT, 0, 0);
        }
        // The thread uses line_ and exitCode_, so it has to finish before the members are
        // destroyed.
        if (thread_.joinable()) thread_.join();
    }

    // True once the message loop has ended; waits for that at most a while,
    // so that a server that never ends fails the test instead of hanging it.
    bool Ended() { return result_.wait_for(std::chrono::seconds(10)) == std::future_status::ready; }
    // Works once only, because get() empties the future. It also blocks without a limit, so call
    // it after Ended() has returned true.
    int ExitCode() { return result_.get(); }

private:
    std::string line_;
    std::promise<int> exitCode_;
    std::future<int> result_;
    DWORD loopThread_ = 0;
    std::thread thread_;
};

// A failed activation is recorded but does not stop the test, so callers check the returned
// pointer before using it.
ComPtr<ITranslationEngine3> CreateEngine() {
    ComPtr<ITranslationEngine3> engine;
    EXPECT_EQ(S_OK, mv::CreateInstance(CLSID_TranslationEngine, CLSCTX_LOCAL_SERVER, &engine));
    return engine;
}

class EngineServerTest : public ::testing::Test {
protected:
    // As a member it is set up before the test body and torn down after it, so interface pointers
    // local to the body are released first.
    testing::ApartmentScope apartment;
};

TEST_F(EngineServerTest, ReleasingTheOnlyEngineEndsTheServer) {
    RunningServer server;
    ComPtr<ITranslationEngine3> engine = CreateEngine();
    ASSERT_TRUE(engine);
    // Drops the only reference, which is what lets the message loop end. Nothing else tells the
    // server to stop.
    engine = nullptr;
    ASSERT_TRUE(server.Ended());
    EXPECT_EQ(0, server.ExitCode());
    EXPECT_EQ(0, EngineServerModule::Instance().LockCount());
}

TEST_F(EngineServerTest, ServerServesUntilTheLastHolderGoes) {
    // Each case: a second holder made from the first engine (or beside it)
    // outlives that engine and keeps the server up.
    struct Case {
        const char* what;
        // Returns the second holder as a plain IUnknown, so that the loop can treat engines,
        // preferences and locks alike.
        std::function<ComPtr<IUnknown>(ITranslationEngine3*)> holder;
    };
    const Case cases[] = {
        {"second engine", [](ITranslationEngine3*) -> ComPtr<IUnknown> { return CreateEngine().As<IUnknown>(); }},
        {"engine description",
         [](ITranslationEngine3* engine) -> ComPtr<IUnknown> {
             ComPtr<IDispatch> description;
             EXPECT_EQ(S_OK, engine->get_TranslationEngineSpecification(description.ReleaseAndGetAddressOf()));
             return description.As<IUnknown>();
         }},
        {"preferences object",
         [](ITranslationEngine3* engine) -> ComPtr<IUnknown> {
             ComPtr<IDispatch> prefs;
             EXPECT_EQ(S_OK, engine->GetDefaultPreferences(prefs.ReleaseAndGetAddressOf()));
             return prefs.As<IUnknown>();
         }},
        {"background translation whose run has ended",
         [](ITranslationEngine3* engine) -> ComPtr<IUnknown> {
             // Manual reset and not signalled at first, so the wait below succeeds even if the run
             // ends before the wait begins.
             UniqueHandle done(CreateEventA(nullptr, TRUE, FALSE, nullptr));
             ComPtr<MemoryTranslationSource> source = MakeComObject<MemoryTranslationSource>(u"Hello.");
             ComPtr<MemoryTranslationSink> sink = MakeComObject<MemoryTranslationSink>();
             ComPtr<TranslationEngineProgress> progress = MakeComObject<TranslationEngineProgress>(done.get());
             ComPtr<IDispatch> background;
             EXPECT_EQ(S_OK, engine->StartTranslation(static_cast<ITranslationSource*>(source.Get()),
                                                      static_cast<ITranslationSink*>(sink.Get()),
                                                      static_cast<ISimpleTranslationProgress*>(progress.Get()),
                                                      nullptr, background.ReleaseAndGetAddressOf()));
             // Waits for the run to finish, so that the returned background object, and not work
             // still in progress, is what holds the server. It also keeps the event handle open
             // while the run may still signal it.
             EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(done.get(), 30000));
             return background.As<IUnknown>();
         }},
        {"class factory lock",
         [](ITranslationEngine3*) -> ComPtr<IUnknown> {
             ComPtr<IClassFactory> factory;
             EXPECT_EQ(S_OK, CoGetClassObject(CLSID_TranslationEngine, CLSCTX_LOCAL_SERVER, nullptr, IID_IClassFactory,
                                              factory.ReleaseAndGetVoidAddressOf()));
             factory->LockServer(TRUE);
             // Turns a lock into an object: releasing the last reference unlocks the server, so
             // the lock fits the same holder shape as the other cases.
             struct Unlocker final : ComObject<IUnknown> {
                 ComPtr<IClassFactory> factory;
                 // The destructor body runs before the members are destroyed, so the factory
                 // pointer is still valid here.
                 ~Unlocker() override { factory->LockServer(FALSE); }
             };
             ComPtr<Unlocker> unlocker = MakeComObject<Unlocker>();
             unlocker->factory = factory;
             return ComPtr<IUnknown>(unlocker.Get());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs its own server, since the one before has ended. Its destructor joins the
        // thread at the end of the pass, before the next server starts.
        RunningServer server;
        ComPtr<ITranslationEngine3> engine = CreateEngine();
        ASSERT_TRUE(engine);
        ComPtr<IUnknown> holder = c.holder(engine.Get());
        ASSERT_TRUE(holder);
        engine = nullptr;
        // Still serving: the class object answers new activations.
        ComPtr<ITranslationEngine3> another = CreateEngine();
        EXPECT_TRUE(another);
        // The extra engine has to go before the holder. Otherwise it would keep the server up
        // itself, and the holder's release would prove nothing.
        another = nullptr;
        holder = nullptr;
        ASSERT_TRUE(server.Ended());
        EXPECT_EQ(0, server.ExitCode());
    }
}

TEST_F(EngineServerTest, SwitchFollowedByMoreTextStartsTheServer) {
    // The switch counts only when nothing follows it. With " x" after it, the command line starts
    // a normal server and writes no registration, so opening the class key must fail.
    RunningServer server("/opt/bin/TenzoEngine /RegServer x");
    HKEY key = nullptr;
    EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CLASSES_ROOT, "TenzoEngine.TranslationEngine.1", 0, KEY_READ, &key))
        << "nothing registered";
    ComPtr<ITranslationEngine3> engine = CreateEngine();
    ASSERT_TRUE(engine);
    engine = nullptr;
    ASSERT_TRUE(server.Ended());
    EXPECT_EQ(0, server.ExitCode());
}

}  // namespace
}  // namespace mv
