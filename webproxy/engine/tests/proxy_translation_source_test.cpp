/*
 * Checks both sides of the source: the engine reads the decoded page with ReadCharacters, and
 * GetMoreSrcText hands out a copy of what was read. The engine sees the end as an empty string,
 * the other side as a null string once NoMore has been called. GetMoreSrcText waits while there is
 * neither text nor an end, so the single-threaded test reads or calls NoMore before it asks.
 */
#include "webproxy/engine/proxy_translation_source.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/com/bstr.h"
#include "platform/com/com_object.h"
#include "webproxy/engine/tests/page_test_support.h"

namespace mv::webproxy {
namespace {

using testing::StringBody;

// Expects S_OK at the end of the body too, because the end is an empty string and not an error
// code.
std::u16string Read(ITranslationSource* source) {
    Bstr piece;
    EXPECT_EQ(S_OK, source->ReadCharacters(piece.ReleaseAndGetAddressOf()));
    return piece.Str();
}

std::optional<std::u16string> Taken(IProxyTranslationSource* source) {
    // Starts as a non-null value, so a null afterwards was written by the call.
    BSTR text = reinterpret_cast<BSTR>(1);
    EXPECT_EQ(S_OK, source->GetMoreSrcText(&text));
    if (!text) return std::nullopt;
    // Takes over the returned string and frees it.
    Bstr owned;
    *owned.ReleaseAndGetAddressOf() = text;
    return owned.Str();
}

TEST(ProxyTranslationSourceTest, TheEngineReadsThePageAndTheCopyIsHandedOutOnce) {
    StringBody body("<p>caf\xC3\xA9");
    ComPtr<ProxyTranslationSource> source =
        MakeComObject<ProxyTranslationSource>(&body, "text/html; charset=utf-8");
    // The refused call consumes nothing: the next read still returns the whole body.
    EXPECT_EQ(STG_E_INVALIDPOINTER, source->ReadCharacters(nullptr));
    EXPECT_EQ(u"<p>café", Read(source.Get()));
    EXPECT_EQ(u"", Read(source.Get()));  // the end of the body
    EXPECT_EQ(u"<p>café", Taken(source.Get()));
    EXPECT_EQ(S_OK, source->NoMore());
    EXPECT_EQ(std::nullopt, Taken(source.Get()));
    // The end is lasting, so asking again returns at once.
    EXPECT_EQ(std::nullopt, Taken(source.Get()));
    EXPECT_EQ(S_OK, source->InterfaceSupportsErrorInfo(IID_IProxyTranslationSource));
    EXPECT_EQ(S_FALSE, source->InterfaceSupportsErrorInfo(IID_ITranslationSource));
    ComPtr<IProxyTranslationSource> proxyFace;
    EXPECT_EQ(S_OK, source->QueryInterface(IID_IProxyTranslationSource, proxyFace.ReleaseAndGetVoidAddressOf()));
}

TEST(ProxyTranslationSourceTest, TheHeadersCharsetDecidesTheCodePage) {
    StringBody body("\x93\xFA\x96\x7B");  // two characters in Shift_JIS
    ComPtr<ProxyTranslationSource> source = MakeComObject<ProxyTranslationSource>(&body, "text/html; charset=Shift_JIS");
    EXPECT_TRUE(source->Decoder().CodePageKnown());
    EXPECT_EQ(u"日本", Read(source.Get()));

    StringBody plain("x");
    ComPtr<ProxyTranslationSource> undecided = MakeComObject<ProxyTranslationSource>(&plain, "");
    // No charset in the header and nothing read yet, so the code page is still open.
    EXPECT_FALSE(undecided->Decoder().CodePageKnown());
}

TEST(ProxyTranslationSourceTest, TheReaderWaitsForTheEngineOrTheEnd) {
    StringBody body("Hello.");
    ComPtr<ProxyTranslationSource> source = MakeComObject<ProxyTranslationSource>(&body, "text/html; charset=utf-8");
    std::optional<std::u16string> first, second;
    std::thread reader([&] {
        first = Taken(source.Get());
        second = Taken(source.Get());
    });
    EXPECT_EQ(u"Hello.", Read(source.Get()));
    // Gives the reader time to take the first text and wait in its second call, which NoMore then
    // has to wake. The results are the same if it is slower.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(S_OK, source->NoMore());
    reader.join();
    EXPECT_EQ(u"Hello.", first);
    EXPECT_EQ(std::nullopt, second);
}

}  // namespace
}  // namespace mv::webproxy
