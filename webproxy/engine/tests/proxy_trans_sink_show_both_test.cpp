/*
 * Checks the sink that writes each original passage with its translation below it. The source
 * serves two sides: the engine reads the page from it, and the attached sink gets the original
 * text from it to pair with what the engine writes. The test ends both inputs, the sink's with
 * NoMoreText and the source's with NoMore, before it waits for the worker.
 */
#include "webproxy/engine/proxy_trans_sink_show_both.h"

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/com/bstr.h"
#include "platform/com/com_object.h"
#include "webproxy/engine/proxy_translation_source.h"
#include "webproxy/engine/tests/page_test_support.h"

namespace mv::webproxy {
namespace {

using testing::ReadAll;
using testing::StringBody;

// A macro and not a constant, because it is joined to neighbouring string literals at compile
// time.
#define FONT "<FONT COLOR=\"#803030\">"

// The page through the real source, an engine on its own thread that reads
// it and writes each passage's translation, and the interlinear sink.
TEST(ProxyTransSinkShowBothTest, EachPassageIsFollowedByItsTranslation) {
    int fds[2];
    ASSERT_EQ(0, ::socketpair(AF_UNIX, SOCK_STREAM, 0, fds));
    StringBody body("<BODY><P>Hello.<P>Bye.");
    ComPtr<ProxyTranslationSource> source = MakeComObject<ProxyTranslationSource>(&body, "text/html; charset=utf-8");
    ComPtr<ProxyTransSinkShowBoth> sink = MakeComObject<ProxyTransSinkShowBoth>(nullptr, nullptr);
    ComPtr<IDispatch> sourceDispatch;
    ASSERT_EQ(S_OK, source->QueryInterface(IID_IDispatch, sourceDispatch.ReleaseAndGetVoidAddressOf()));
    sink->SetSocket(fds[0]);
    ASSERT_EQ(S_OK, sink->AttachSource(sourceDispatch.Get()));
    std::thread engine([&] {
        Bstr piece;
        // A failed ASSERT leaves only this lambda. The test goes on to end both inputs, so the
        // worker is not left waiting.
        ASSERT_EQ(S_OK, source->ReadCharacters(piece.ReleaseAndGetAddressOf()));
        EXPECT_EQ(u"<BODY><P>Hello.<P>Bye.", piece.Str());
        for (const char16_t* sentence : {u"<BODY><P>[J:Hello.]", u"<P>[J:Bye.]"}) {
            EXPECT_EQ(S_OK, sink->WriteCharacters(Bstr(std::u16string_view(sentence)).Get()));
        }
    });
    engine.join();
    sink->NoMoreText();
    source->NoMore();
    sink->WaitForWorker();
    const std::string page = ReadAll(fds[1]);
    // The tags before a passage appear once, ahead of the original: "<P>[J:Hello.]" from the
    // engine adds only "[J:Hello.]" inside the FONT element.
    EXPECT_NE(std::string::npos,
              page.find("<P>Hello.<BR>" FONT "[J:Hello.]</FONT><P>Bye.<BR>" FONT "[J:Bye.]</FONT>"))
        << page;
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST(ProxyTransSinkShowBothTest, NoWorkerWithoutTheSource) {
    ComPtr<ProxyTransSinkShowBoth> sink = MakeComObject<ProxyTransSinkShowBoth>(nullptr, nullptr);
    // The test never opens descriptor 5. That does no harm because a socket without an attached
    // source starts no worker.
    sink->SetSocket(5);
    EXPECT_EQ(S_OK, sink->WaitForWorker());  // returns at once: nothing started
    EXPECT_EQ(E_POINTER, sink->AttachSource(nullptr));
}

}  // namespace
}  // namespace mv::webproxy
