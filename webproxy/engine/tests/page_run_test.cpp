// Whole pages through the run as the page handlers use it: source, engine on
// its own thread, the display's sink and its worker writing to a socket;
// several at once (the test the ThreadSanitizer build runs), and the
// interlinear reader's limit on waiting for the page's text.

#include "webproxy/engine/page_run.h"

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/apartment.h"
#include "platform/com/bstr.h"
#include "platform/com/com_object.h"
#include "webproxy/engine/proxy_translation_source.h"
#include "webproxy/engine/tests/page_test_support.h"
#include "webproxy/engine/tests/thread_engine.h"

namespace mv::webproxy {
namespace {

using testing::StringBody;
using testing::ThreadEngine;

#define FONT "<FONT COLOR=\"#803030\">"

std::string Page(int paragraphs, int seed) {
    std::string page = "<HTML><HEAD><TITLE>Page " + std::to_string(seed) + "</TITLE></HEAD><BODY>";
    for (int k = 0; k < paragraphs; ++k) page += "<P>Passage " + std::to_string(seed) + "." + std::to_string(k) + ".";
    return page + "</BODY></HTML>";
}

// The page run on this thread into one end of a socket pair; everything the
// other end received. Without an engine given, one of its own.
std::string RunPage(const std::string& page, bool interlinear, ThreadEngine* given = nullptr) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return "(no socket pair)";
    std::string received;
    std::thread browser([&] {
        char buffer[4096];
        for (ssize_t n; (n = ::recv(fds[1], buffer, sizeof buffer, 0)) > 0;) {
            received.append(buffer, static_cast<std::size_t>(n));
        }
    });
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    {
        StringBody body(page);
        ComPtr<ThreadEngine> engine = given ? ComPtr<ThreadEngine>(given) : MakeComObject<ThreadEngine>();
        PageRunOptions options;
        options.interlinear = interlinear;
        TranslatePageToSocket(static_cast<ITranslationEngine3*>(engine.Get()), body, "text/html; charset=utf-8",
                              fds[0], nullptr, options);
    }
    CoUninitialize();
    ::shutdown(fds[0], SHUT_WR);
    browser.join();
    ::close(fds[0]);
    ::close(fds[1]);
    return received;
}

TEST(PageRunTest, SeveralPagesInParallelInBothDisplays) {
    constexpr int kPages = 6;
    constexpr int kParagraphs = 300;
    std::vector<std::string> results(kPages);
    std::vector<std::thread> connections;
    for (int i = 0; i < kPages; ++i) {
        connections.emplace_back([&results, i] { results[static_cast<std::size_t>(i)] = RunPage(Page(kParagraphs, i), i % 2 == 1); });
    }
    for (std::thread& connection : connections) connection.join();
    for (int i = 0; i < kPages; ++i) {
        const std::string& page = results[static_cast<std::size_t>(i)];
        EXPECT_NE(std::string::npos, page.find("charset=unicode")) << i;
        for (int k = 0; k < kParagraphs; k += 37) {
            const std::string passage = "Passage " + std::to_string(i) + "." + std::to_string(k) + ".";
            const std::string expected =
                i % 2 == 1 ? "<P>" + passage + "<BR>" FONT "[J:" + passage + "]</FONT>" : "<P>[J:" + passage + "]";
            EXPECT_NE(std::string::npos, page.find(expected)) << i << ": " << expected;
        }
        EXPECT_NE(std::string::npos, page.find("</BODY></HTML>")) << i;
    }
}

// The engine lets go of the sink after Done, and the sink holds the engine:
// once the page handler has let go too, the engine goes on its own thread.
TEST(PageRunTest, TheEngineMayGoOnItsOwnThreadAfterThePage) {
    for (const bool interlinear : {false, true}) {
        std::promise<void> handlerLetGo;
        auto engineAlive = std::make_shared<int>(0);
        const std::weak_ptr<int> watch = engineAlive;
        {
            ComPtr<ThreadEngine> engine = MakeComObject<ThreadEngine>();
            engine->afterDone = [letGo = handlerLetGo.get_future().share(), alive = std::move(engineAlive)] {
                letGo.wait();
            };
            EXPECT_NE(std::string::npos, RunPage(Page(3, 7), interlinear, engine.Get()).find("[J:Passage 7.2.]"))
                << interlinear;
        }
        handlerLetGo.set_value();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!watch.expired() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(watch.expired()) << interlinear;
    }
}

TEST(PageRunTest, TheInterlinearReaderStopsWaitingForTextThatNeverComes) {
    StringBody body("<P>Hello.");
    ComPtr<ProxyTranslationSource> source = MakeComObject<ProxyTranslationSource>(&body, "text/html; charset=utf-8");
    source->SetWaitLimit(100);
    Bstr piece;
    ASSERT_EQ(S_OK, source->ReadCharacters(piece.ReleaseAndGetAddressOf()));
    Bstr text;
    ASSERT_EQ(S_OK, source->GetMoreSrcText(text.ReleaseAndGetAddressOf()));
    EXPECT_EQ(u"<P>Hello.", text.Str());
    // Nothing more is read and NoMore never comes: the wait ends by itself,
    // and later ones do not wait again.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(S_OK, source->GetMoreSrcText(text.ReleaseAndGetAddressOf()));
        EXPECT_EQ(nullptr, text.Get());
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

}  // namespace
}  // namespace mv::webproxy
