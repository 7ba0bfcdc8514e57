/*
 * Runs complete translations through TranslateInBackgroundAndWait with engines that live in the
 * test process, and checks the page at the browser's end of a socket pair, the collected error
 * text and the exceptions. In the full-page tests text goes from a StringBody through the source
 * to the engine's thread, and from there through the sink's worker to the socket. Those tests set
 * the socket before the run, and afterwards call NoMoreText and WaitForWorker before they read the
 * other end. The second-generation engines ignore the source and call the sink, the progress
 * object or the logger directly.
 */
#include "webproxy/engine/page_translation_run.h"

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/com/bstr.h"
#include "platform/com/com_object.h"
#include "platform/win32/codepage.h"
#include "testsupport/cp932_text.h"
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
    // Logs one error and reports Done before it returns, so the caller must cope with both calls
    // arriving while it is still inside StartTranslation. The background pointer is left
    // untouched.
    HRESULT StartTranslation(IUnknown*, IUnknown*, IUnknown* progress, IUnknown* errors, IDispatch**) override {
        errorInterface = errors;
        ComPtr<ITranslationError> log = errorInterface.As<ITranslationError>();
        if (log) log->LogError(3, 11, Variant(), Variant(), Variant(), Variant(), nullptr);
        ComPtr<IUnknown>(progress).As<ISimpleTranslationProgress>()->Done(1);
        return startResult;
    }
    ComPtr<IUnknown> errorInterface;
    // Returned only after the log entry and Done, so a failing value gives a run that has logged,
    // finished and still failed to start.
    HRESULT startResult = S_OK;
};

TEST(PageTranslationRunTest, ThePageReachesTheBrowserWithTheErrorsAfterIt) {
    int fds[2];
    ASSERT_EQ(0, ::socketpair(AF_UNIX, SOCK_STREAM, 0, fds));
    StringBody body("<P>Hello.<P>Bye.");
    ComPtr<ProxyTranslationSource> source = MakeComObject<ProxyTranslationSource>(&body, "text/html; charset=utf-8");
    ComPtr<ProxyTranslationSink> sink = MakeComObject<ProxyTranslationSink>(nullptr, nullptr);
    ComPtr<ThreadEngine> engine = MakeComObject<ThreadEngine>();
    // With passages set, ThreadEngine writes both of them for a piece it reads, whatever the piece
    // says. The body's own words are therefore not what this test checks.
    engine->passages = {u"<P>[J:Hello.]", u"<P>[J:Bye.]"};
    // Each entry is severity, code and argument. Three entries give two messages in the expected
    // text, and the argument 5 shows up there as '0x5'.
    engine->errors = {{3, 2, 5}, {2, 7, 0}, {3, 9999, 0}};
    sink->SetSocket(fds[0]);
    std::u16string errorText;
    ComPtr<IDispatch> background;
    ComPtr<IDispatch> sourceDispatch = ComPtr<ITranslationSource>(source.Get()).As<IDispatch>();
    TranslateInBackgroundAndWait(static_cast<ITranslationEngine3*>(engine.Get()), sourceDispatch.Get(), sink.Get(),
                                 errorText, background);
    // ThreadEngine hands itself out as the background object. It ignores the logger passed to
    // StartTranslation and uses the one set through put_ErrorInterface, which must come first
    // because StartTranslation queries it before the worker starts.
    EXPECT_TRUE(background);
    EXPECT_TRUE(engine->errorInterface);
    EXPECT_EQ(u"Cannot open the dictionary '0x5'Unknown translation engine error.", errorText);
    // The trailer has to be in place before the input ends, because it is expected right after
    // kElementClosingText at the end of the page.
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
    // Starts non-empty to show that a run appends its messages and does not replace what the
    // caller already had.
    std::u16string errorText = u"before:";
    ComPtr<IDispatch> background;
    TranslateInBackgroundAndWait(static_cast<ITranslationEngine2*>(engine.Get()), nullptr, sink.Get(), errorText,
                                 background);
    EXPECT_TRUE(engine->errorInterface.As<ITranslationError>());
    EXPECT_EQ(u"before:No System Dictionary specified.", errorText);

    // The same engine now logs, calls Done(1) and then returns a failure. The failed start has to
    // win over the Done that has already arrived.
    engine->startResult = E_ACCESSDENIED;
    try {
        TranslateInBackgroundAndWait(static_cast<ITranslationEngine2*>(engine.Get()), nullptr, sink.Get(), errorText,
                                     background);
        // Reached only if the run returned normally. A try block is used instead of EXPECT_THROW
        // because the text inside the exception is checked too.
        ADD_FAILURE() << "no exception";
    } catch (const ExceptionFromEngine& failure) {
        // Neither "before:" nor the first run's message is in it, although the same errorText was
        // passed: the exception carries this run's messages alone.
        EXPECT_EQ(u"No System Dictionary specified.", failure.text);  // what was logged up to then
    }
}

TEST(PageTranslationRunTest, AnObjectThatIsNoEngineFailsTheRun) {
    // A COM object that the run can query but that offers no engine interface. Nothing gets
    // logged, so the exception's text is empty.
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
        // The worker reads this object's fields, and destroying a joinable std::thread ends the
        // process, so it is joined first.
        if (worker.joinable()) worker.join();
    }
    HRESULT StartTranslation(IUnknown*, IUnknown* sink, IUnknown* progress, IUnknown*, IDispatch**) override {
        ComPtr<ITranslationSink> out = ComPtr<IUnknown>(sink).As<ITranslationSink>();
        ComPtr<ISimpleTranslationProgress> done = ComPtr<IUnknown>(progress).As<ISimpleTranslationProgress>();
        // The sink and the progress object are captured as ComPtr copies, which keep them alive
        // after StartTranslation has returned and its raw arguments are gone.
        worker = std::thread([this, out, done] {
            for (int i = 0; i < count; ++i) {
                std::this_thread::sleep_for(pause);
                out->WriteCharacters(Bstr(u"<P>x").Get());
            }
            if (finishes) done->Done(1);
        });
        return S_OK;
    }
    // The worker reads these settings without a lock, so a test sets them before it starts the
    // run. With count 0 and finishes false the thread ends at once without a single call.
    int count = 0;
    std::chrono::milliseconds pause{0};
    bool finishes = true;
    std::thread worker;
};

TEST(PageTranslationRunTest, ASilentEngineFailsTheRunAndABusyOneDoesNot) {
    ComPtr<ProxyTranslationSink> sink = MakeComObject<ProxyTranslationSink>(nullptr, nullptr);
    // The run may stay quiet for 150 ms, judged by the sink's count of engine calls. It is the
    // time between calls that is limited, not the length of the run.
    const RunWatch watch{150, [&] { return sink->EngineCalls(); }, {}};
    std::u16string errorText;
    ComPtr<IDispatch> background;

    ComPtr<SlowEngine> busy = MakeComObject<SlowEngine>();
    busy->count = 8;
    busy->pause = std::chrono::milliseconds(60);  // 480 ms in all, never 150 ms quiet
    TranslateInBackgroundAndWait(static_cast<ITranslationEngine2*>(busy.Get()), nullptr, sink.Get(), errorText,
                                 background, watch);

    // Uses the sink of the busy run, whose call count is already above zero. Only a count that
    // changes keeps a run alive, so this one must still fail.
    ComPtr<SlowEngine> silent = MakeComObject<SlowEngine>();
    silent->finishes = false;  // as a crashed engine: no call ever again
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(TranslateInBackgroundAndWait(static_cast<ITranslationEngine2*>(silent.Get()), nullptr, sink.Get(),
                                              errorText, background, watch),
                 ExceptionFromEngine);
    // Far above the 150 ms limit, so a loaded machine passes, while a run that waits much too long
    // is still noticed.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(PageTranslationRunTest, ProgressAsksForNoCounts) {
    ComPtr<Progress> progress = MakeComObject<Progress>();
    // Starts at 0 so that the -1 below can only have been written by the call.
    float frequency = 0;
    EXPECT_EQ(S_OK, progress->get_NotificationFrequency(&frequency));
    EXPECT_EQ(-1.0f, frequency);
    EXPECT_EQ(S_OK, progress->NoteBytesProcessed(10));
}

// The page's text reaches the engine as it stands in the page, whatever its
// charset, and the engine's text reaches the browser as UTF-8.
TEST(PageTranslationRunTest, EveryCharacterOfThePageReachesTheEngineAndTheBrowser) {
    // U+1F600 and U+20BB7 lie outside the basic plane: each is a surrogate pair in the engine's
    // UTF-16 and four bytes in UTF-8, so both conversions have to keep pairs together.
    const std::string text =
        "caf\u00E9 \u00A9 M\u00FCnchen\u00A0\u00B7 \u201CSee\u201D \u2014 \u20AC 5 \U0001F600 \U00020BB7 "
        "\uD55C\uAD6D\uC5B4 \u0420\u0443\u0441\u0441\u043A\u0438\u0439";
    const std::string latin = "caf\u00E9 \u00A9 M\u00FCnchen\u00A0Stra\u00DFe";
    const std::string japanese = "\u65E5\u672C\u8A9E\u306E\u6587\u7AE0\u3067\u3059\u3002";
    const std::string heading = "1.\u00A0Introduction";
    // The result is dereferenced at once, so the text must be representable in the charset. In
    // ISO-8859-1, for example, the two UTF-8 bytes C3 A9 become the single byte E9.
    const auto as = [](const std::string& utf8, const char* charset) {
        return *mv::testing::Iconv(utf8, charset, "UTF-8");
    };
    const std::string metaLatin =
        "<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\"></head>";
    // The expected text must be one run without a tag, because the engine puts brackets around
    // each text between tags. In the last row the entities are expected as written, not decoded.
    const struct {
        const char* name;
        std::string body;
        const char* contentType;
        std::string expected;  // UTF-8
    } pages[] = {
        {"UTF-8 by header", "<p>" + text, "text/html; charset=utf-8", text},
        {"UTF-8 named by nothing", "<p>" + text, "text/html", text},
        {"UTF-8 by a short META", "<meta charset=\"utf-8\"><p>" + text, "text/html", text},
        {"Latin-1 by header", "<p>" + as(latin, "ISO-8859-1"), "text/html; charset=iso-8859-1", latin},
        {"Latin-1 by META", metaLatin + "<h2>" + as(heading, "ISO-8859-1"), "text/html", heading},
        {"Latin-1 named by nothing", "<p>" + as(latin, "ISO-8859-1"), "text/html", latin},
        {"Shift_JIS by header", "<p>" + as(japanese, "SHIFT_JIS"), "text/html; charset=Shift_JIS", japanese},
        {"EUC-JP named by nothing", "<p>" + as(japanese, "EUC-JP"), "text/html", japanese},
        {"no-break space by entity", "<h2>1.&nbsp;Introduction &copy;", "text/html; charset=utf-8",
         "1.&nbsp;Introduction &copy;"},
    };
    // Every row gets its own sockets, source, sink and engine, since a sink whose input has ended
    // cannot carry another page.
    for (const auto& page : pages) {
        int fds[2];
        ASSERT_EQ(0, ::socketpair(AF_UNIX, SOCK_STREAM, 0, fds));
        StringBody body(page.body);
        ComPtr<ProxyTranslationSource> source = MakeComObject<ProxyTranslationSource>(&body, page.contentType);
        ComPtr<ProxyTranslationSink> sink = MakeComObject<ProxyTranslationSink>(nullptr, nullptr);
        // No passages are set, so the engine cuts up the page it really read: "<p>abc" comes back
        // as "<p>[J:abc]".
        ComPtr<ThreadEngine> engine = MakeComObject<ThreadEngine>();
        sink->SetSocket(fds[0]);
        std::u16string errorText;
        ComPtr<IDispatch> background;
        ComPtr<IDispatch> sourceDispatch = ComPtr<ITranslationSource>(source.Get()).As<IDispatch>();
        TranslateInBackgroundAndWait(static_cast<ITranslationEngine3*>(engine.Get()), sourceDispatch.Get(),
                                     sink.Get(), errorText, background);
        sink->NoMoreText();
        sink->WaitForWorker();
        const std::string out = ReadAll(fds[1]);
        std::u16string wide;
        // Decodes the whole output, so a broken sequence outside the expected text is found as
        // well.
        EXPECT_TRUE(TryToWide(out, CP_UTF8, wide)) << page.name << ": not UTF-8";
        // The brackets on both sides show that no character was lost or added at either end of the
        // text.
        EXPECT_NE(std::string::npos, out.find("[J:" + page.expected + "]")) << page.name << ": " << out;
        ::close(fds[0]);
        ::close(fds[1]);
    }
}

}  // namespace
}  // namespace mv::webproxy
