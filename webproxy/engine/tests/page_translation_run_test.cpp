#include "webproxy/engine/page_translation_run.h"

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/com/bstr.h"
#include "platform/com/com_object.h"
#include "webproxy/engine/proxy_translation_sink.h"
#include "webproxy/engine/proxy_translation_source.h"
#include "webproxy/engine/tests/page_test_support.h"
#include "webproxy/engine/tests/thread_engine.h"

namespace mv::webproxy {
namespace {

using testing::ReadAll;
using testing::StringBody;
using testing::ThreadEngine;

// The second generation's members that a run does not use.
class SecondGenerationBase : public atl::DispatchObject<atl::DispatchImpl<ITranslationEngine2>> {
public:
    HRESULT get_ShortVersionString(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_LongVersionString(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_SourceLanguageName(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_TargetLanguageName(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_Preferences(IDispatch**) override { return E_NOTIMPL; }
    HRESULT put_Preferences(IDispatch*) override { return E_NOTIMPL; }
    HRESULT GetDefaultPreferences(IUnknown**) override { return E_NOTIMPL; }
    HRESULT Translate(BSTR, BSTR*) override { return E_NOTIMPL; }
    HRESULT Translate1(BSTR, IUnknown*, BSTR*) override { return E_NOTIMPL; }
};

// Answers only the second generation and calls Done at once.
class SecondGenerationEngine final : public SecondGenerationBase {
public:
    HRESULT StartTranslation(IUnknown*, IUnknown*, IUnknown* progress, IUnknown* errors, IDispatch**) override {
        errorInterface = errors;
        ComPtr<ITranslationError> log = errorInterface.As<ITranslationError>();
        if (log) log->LogError(3, 11, Variant(), Variant(), Variant(), Variant(), nullptr);
        ComPtr<IUnknown>(progress).As<ISimpleTranslationProgress>()->Done(1);
        return startResult;
    }
    ComPtr<IUnknown> errorInterface;
    HRESULT startResult = S_OK;
};

TEST(PageTranslationRunTest, ThePageReachesTheBrowserWithTheErrorsAfterIt) {
    int fds[2];
    ASSERT_EQ(0, ::socketpair(AF_UNIX, SOCK_STREAM, 0, fds));
    StringBody body("<P>Hello.<P>Bye.");
    ComPtr<ProxyTranslationSource> source = MakeComObject<ProxyTranslationSource>(&body, "text/html; charset=utf-8");
    ComPtr<ProxyTranslationSink> sink = MakeComObject<ProxyTranslationSink>(nullptr, nullptr);
    ComPtr<ThreadEngine> engine = MakeComObject<ThreadEngine>();
    engine->passages = {u"<P>[J:Hello.]", u"<P>[J:Bye.]"};
    engine->errors = {{3, 2, 5}, {2, 7, 0}, {3, 9999, 0}};
    sink->SetSocket(fds[0]);
    std::u16string errorText;
    ComPtr<IDispatch> background;
    ComPtr<IDispatch> sourceDispatch = ComPtr<ITranslationSource>(source.Get()).As<IDispatch>();
    TranslateInBackgroundAndWait(static_cast<ITranslationEngine3*>(engine.Get()), sourceDispatch.Get(), sink.Get(),
                                 errorText, background);
    EXPECT_TRUE(background);
    EXPECT_TRUE(engine->errorInterface);
    EXPECT_EQ(u"Cannot open the dictionary '0x5'Unknown translation engine error.", errorText);
    sink->SetTrailerText(Bstr(errorText).Get());
    sink->NoMoreText();
    sink->WaitForWorker();
    const std::string page = ReadAll(fds[1]);
    EXPECT_NE(std::string::npos, page.find("charset=unicode")) << page;
    EXPECT_NE(std::string::npos,
              page.find(std::string("<P>[J:Hello.]<P>[J:Bye.]") + kElementClosingText +
                        "Cannot open the dictionary '0x5'Unknown translation engine error."))
        << page;
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST(PageTranslationRunTest, OlderEnginesGetTheLoggerWithTheStart) {
    ComPtr<SecondGenerationEngine> engine = MakeComObject<SecondGenerationEngine>();
    ComPtr<ProxyTranslationSink> sink = MakeComObject<ProxyTranslationSink>(nullptr, nullptr);
    std::u16string errorText = u"before:";
    ComPtr<IDispatch> background;
    TranslateInBackgroundAndWait(static_cast<ITranslationEngine2*>(engine.Get()), nullptr, sink.Get(), errorText,
                                 background);
    EXPECT_TRUE(engine->errorInterface.As<ITranslationError>());
    EXPECT_EQ(u"before:No System Dictionary specified.", errorText);

    engine->startResult = E_ACCESSDENIED;
    try {
        TranslateInBackgroundAndWait(static_cast<ITranslationEngine2*>(engine.Get()), nullptr, sink.Get(), errorText,
                                     background);
        ADD_FAILURE() << "no exception";
    } catch (const ExceptionFromEngine& failure) {
        EXPECT_EQ(u"No System Dictionary specified.", failure.text);  // what was logged up to then
    }
}

TEST(PageTranslationRunTest, AnObjectThatIsNoEngineFailsTheRun) {
    ComPtr<ProxyErrorLogger> notAnEngine = MakeComObject<ProxyErrorLogger>();
    ComPtr<ProxyTranslationSink> sink = MakeComObject<ProxyTranslationSink>(nullptr, nullptr);
    std::u16string errorText;
    ComPtr<IDispatch> background;
    try {
        TranslateInBackgroundAndWait(static_cast<ITranslationError*>(notAnEngine.Get()), nullptr, sink.Get(),
                                     errorText, background);
        ADD_FAILURE() << "no exception";
    } catch (const ExceptionFromEngine& failure) {
        EXPECT_EQ(u"", failure.text);
    }
}

// Writes `count` passages `pause` apart, then reports Done; or never ends.
class SlowEngine final : public SecondGenerationBase {
public:
    ~SlowEngine() override {
        if (worker.joinable()) worker.join();
    }
    HRESULT StartTranslation(IUnknown*, IUnknown* sink, IUnknown* progress, IUnknown*, IDispatch**) override {
        ComPtr<ITranslationSink> out = ComPtr<IUnknown>(sink).As<ITranslationSink>();
        ComPtr<ISimpleTranslationProgress> done = ComPtr<IUnknown>(progress).As<ISimpleTranslationProgress>();
        worker = std::thread([this, out, done] {
            for (int i = 0; i < count; ++i) {
                std::this_thread::sleep_for(pause);
                out->WriteCharacters(Bstr(u"<P>x").Get());
            }
            if (finishes) done->Done(1);
        });
        return S_OK;
    }
    int count = 0;
    std::chrono::milliseconds pause{0};
    bool finishes = true;
    std::thread worker;
};

TEST(PageTranslationRunTest, ASilentEngineFailsTheRunAndABusyOneDoesNot) {
    ComPtr<ProxyTranslationSink> sink = MakeComObject<ProxyTranslationSink>(nullptr, nullptr);
    const RunWatch watch{150, [&] { return sink->EngineCalls(); }, {}};
    std::u16string errorText;
    ComPtr<IDispatch> background;

    ComPtr<SlowEngine> busy = MakeComObject<SlowEngine>();
    busy->count = 8;
    busy->pause = std::chrono::milliseconds(60);  // 480 ms in all, never 150 ms quiet
    TranslateInBackgroundAndWait(static_cast<ITranslationEngine2*>(busy.Get()), nullptr, sink.Get(), errorText,
                                 background, watch);

    ComPtr<SlowEngine> silent = MakeComObject<SlowEngine>();
    silent->finishes = false;  // as a crashed engine: no call ever again
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(TranslateInBackgroundAndWait(static_cast<ITranslationEngine2*>(silent.Get()), nullptr, sink.Get(),
                                              errorText, background, watch),
                 ExceptionFromEngine);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(PageTranslationRunTest, ProgressAsksForNoCounts) {
    ComPtr<Progress> progress = MakeComObject<Progress>();
    float frequency = 0;
    EXPECT_EQ(S_OK, progress->get_NotificationFrequency(&frequency));
    EXPECT_EQ(-1.0f, frequency);
    EXPECT_EQ(S_OK, progress->NoteBytesProcessed(10));
}

}  // namespace
}  // namespace mv::webproxy
