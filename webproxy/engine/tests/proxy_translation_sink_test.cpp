/*
 * Drives the sink without an engine run and compares the bytes that arrive at the other end of a
 * socket pair. Once a socket is set, a worker sends what WriteCharacters hands in, while the
 * engine may still be writing. NoMoreText ends the input and WaitForWorker returns when the worker
 * is through, so tests read after that, apart from the one that looks for early output and the one
 * that leaves both steps to the sink's release.
 */
#include "webproxy/engine/proxy_translation_sink.h"

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/bstr.h"
#include "platform/com/com_object.h"
#include "webproxy/engine/tests/page_test_support.h"

namespace mv::webproxy {
namespace {

class CountingStop : public StopTranslationNotifier {
public:
    void StopTranslation() override { ++calls; }
    // Atomic because the notification may come from another thread than the one that reads the
    // count.
    std::atomic<int> calls{0};
};

// A socket pair: the sink writes to `ours`, the test reads `theirs`.
struct SocketPair {
    // Uses EXPECT because googletest's ASSERT macros return from the function, which a constructor
    // does not allow.
    SocketPair() {
        int fds[2];
        EXPECT_EQ(0, ::socketpair(AF_UNIX, SOCK_STREAM, 0, fds));
        ours = fds[0];
        theirs = fds[1];
    }
    // Closes both ends, so a test that closes one itself sets it to -1. Tests declare the pair
    // before the sink, which makes the sockets outlive a sink that still writes during its
    // release.
    ~SocketPair() {
        if (ours >= 0) ::close(ours);
        if (theirs >= 0) ::close(theirs);
    }
    // Everything written so far (the writer has finished).
    std::string Received() { return testing::ReadAll(theirs); }
    int ours = -1;
    int theirs = -1;
};

// The Bstr lives only until the call returns, so the sink cannot rely on the caller's string
// afterwards.
HRESULT Write(ITranslationSink* sink, std::u16string_view text) { return sink->WriteCharacters(Bstr(text).Get()); }

TEST(ProxyTranslationSinkTest, ThePageArrivesAsUTF8WithTheErrorsAfterIt) {
    SocketPair sockets;
    CountingStop stop;
    ComPtr<ProxyTranslationSink> sink = MakeComObject<ProxyTranslationSink>(nullptr, &stop);
    ASSERT_EQ(S_OK, sink->SetSocket(sockets.ours));
    ASSERT_EQ(S_OK, sink->SetSocket(sockets.ours));  // one worker all the same
    // Set after the socket, as the page handler does: still in the page.
    sink->SetLinkText(1, Bstr(u"<DIV>top</DIV>").Get());
    // Gives the worker time to start, so that the second link text is set while it may already be
    // running.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    sink->SetLinkText(2, Bstr(u"http://h.test/d/").Get());
    // The engine's thread, one call per sentence.
    std::thread engine([&] {
        EXPECT_EQ(S_OK, Write(sink.Get(), u"<HTML><HEAD><TITLE>[J:Home]</TITLE></HEAD>"));
        EXPECT_EQ(S_OK, Write(sink.Get(), u"<BODY><P>[J:日本語]"));
    });
    engine.join();
    sink->SetTrailerText(Bstr(u"辞書 'a' が見つかりません。").Get());
    sink->NoMoreText();
    sink->WaitForWorker();
    const std::string page = sockets.Received();
    EXPECT_NE(std::string::npos, page.find("charset=unicode")) << page;
    EXPECT_NE(std::string::npos, page.find("<TITLE>[J:Home]</TITLE>")) << page;
    EXPECT_NE(std::string::npos, page.find("<DIV>top</DIV>")) << page;
    EXPECT_NE(std::string::npos, page.find("http://h.test/d/")) << page;
    const std::string tail = std::string("<BODY><P>[J:日本語]") + kElementClosingText + "辞書 'a' が見つかりません。";
    // The inner min keeps the start from wrapping below zero on a short page: with 10 bytes
    // received and a longer tail it starts at 0, and the comparison fails with the page printed.
    EXPECT_EQ(tail, page.substr(page.size() - std::min(page.size(), tail.size()))) << page;
    EXPECT_EQ(0, stop.calls);
}

// Without any text even the charset declaration and the closing text are left out.
TEST(ProxyTranslationSinkTest, APageWithoutTextWritesNothing) {
    SocketPair sockets;
    ComPtr<ProxyTranslationSink> sink = MakeComObject<ProxyTranslationSink>(nullptr, nullptr);
    sink->SetSocket(sockets.ours);
    sink->NoMoreText();
    sink->WaitForWorker();
    EXPECT_EQ("", sockets.Received());
}

TEST(ProxyTranslationSinkTest, ABrowserThatLeavesStopsTheRun) {
    SocketPair sockets;
    CountingStop stop;
    ComPtr<ProxyTranslationSink> sink = MakeComObject<ProxyTranslationSink>(nullptr, &stop);
    ::close(sockets.theirs);
    sockets.theirs = -1;
    sink->SetSocket(sockets.ours);
    std::u16string sentence;
    // Eight characters a turn, 4000 in all.
    for (int i = 0; i < 500; ++i) sentence += u"<P>word ";
    // Writing succeeds although the browser has gone. The loss is reported through the notifier,
    // exactly once, and not through the return value.
    EXPECT_EQ(S_OK, Write(sink.Get(), sentence));
    sink->NoMoreText();
    sink->WaitForWorker();
    EXPECT_EQ(1, stop.calls);
    EXPECT_EQ(S_OK, Write(sink.Get(), u"later"));  // accepted, never sent
}

TEST(ProxyTranslationSinkTest, ThePageIsWrittenWhileTheEngineStillRuns) {
    SocketPair sockets;
    ComPtr<ProxyTranslationSink> sink = MakeComObject<ProxyTranslationSink>(nullptr, nullptr);
    sink->SetSocket(sockets.ours);
    std::u16string sentence;
    for (int i = 0; i < 100; ++i) sentence += u"<P>word ";
    Write(sink.Get(), sentence);
    std::string early;
    // Polls for at most 400 times 5 ms, about two seconds, and stops at 200 bytes. The input has
    // not ended yet, so these bytes cannot come from a final flush.
    for (int i = 0; i < 400 && early.size() < 200; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        early += sockets.Received();
    }
    EXPECT_LE(200u, early.size()) << "nothing sent before the input ended";
    sink->NoMoreText();
    sink->WaitForWorker();
}

TEST(ProxyTranslationSinkTest, ASinkLeftWithoutEndingItsInputStillStopsItsWorker) {
    SocketPair sockets;
    {
        // The only reference, so leaving the block destroys the sink.
        ComPtr<ProxyTranslationSink> sink = MakeComObject<ProxyTranslationSink>(nullptr, nullptr);
        sink->SetSocket(sockets.ours);
        Write(sink.Get(), u"<P>a");
    }
    // The sink ended the input and waited: the page is complete.
    EXPECT_NE(std::string::npos, sockets.Received().find("<P>a"));
}

// The engine's text reaches the chain in whatever pieces the engine wrote it:
// cut inside a tag, a reference, a comment or a surrogate pair, the page is
// written as if it had come in one piece.
TEST(ProxyTranslationSinkTest, HowTheEngineCutsItsTextDoesNotChangeThePage) {
    const std::u16string page =
        u"<HTML><HEAD><TITLE>T</TITLE></HEAD><BODY><P CLASS=\"a\">Caf&eacute; \U0001F600 <A HREF=\"x.html\">"
        u"link</A><!-- c --><SCRIPT>var a = '<b>';</SCRIPT> x&lt;y</P></BODY></HTML>";
    const auto through = [](const std::vector<std::u16string>& pieces) {
        SocketPair sockets;
        ComPtr<ProxyTranslationSink> sink = MakeComObject<ProxyTranslationSink>(nullptr, nullptr);
        sink->SetSocket(sockets.ours);
        for (const std::u16string& piece : pieces) Write(sink.Get(), piece);
        sink->NoMoreText();
        sink->WaitForWorker();
        return sockets.Received();
    };
    // The last piece may be shorter, as substr stops at the end of the page. The size must not be
    // 0, or the loop would never advance.
    const auto cutEvery = [&page](std::size_t size) {
        std::vector<std::u16string> pieces;
        for (std::size_t at = 0; at < page.size(); at += size) pieces.push_back(page.substr(at, size));
        return pieces;
    };
    const std::string whole = through({page});
    // Checks the uncut page first, since the comparisons below would also pass if every variant
    // were wrong in the same way. The entity stays as written and U+1F600 becomes four bytes.
    ASSERT_NE(std::string::npos, whole.find("Caf&eacute; \xF0\x9F\x98\x80")) << whole;
    // U+1F600 is D83D DE00 in UTF-16. Cutting one unit after this position ends the first piece
    // with D83D and starts the second with DE00.
    const std::size_t surrogates = page.find(u'\xD83D');
    const struct {
        const char* what;
        std::vector<std::u16string> pieces;
    } cases[] = {
        {"one unit a piece", cutEvery(1)},
        {"seven units a piece", cutEvery(7)},
        {"between the surrogates", {page.substr(0, surrogates + 1), page.substr(surrogates + 1)}},
    };
    for (const auto& c : cases) EXPECT_EQ(whole, through(c.pieces)) << c.what;
}

}  // namespace
}  // namespace mv::webproxy
