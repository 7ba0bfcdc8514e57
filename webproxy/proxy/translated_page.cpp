/*
 * Prepares what surrounds a translated page: the response head and the texts used at the start of
 * the body. The head is edited on a copy of the fetched response and rendered to a string by a
 * writer that sends into memory. The texts are worked out from the request in one place, then go
 * either to a start-of-body filter directly or to a page chain by number. The display mode is the
 * one piece of state here that outlives a call.
 */
#include "webproxy/proxy/translated_page.h"

#include <atomic>

#include "platform/com/bstr.h"
#include "platform/win32/codepage.h"
#include "webproxy/http/buffered_write_socket.h"
#include "webproxy/http/narrow_text.h"
#include "webproxy/page/start_of_body_addresses.h"
#if MV_WEBPROXY_MULTILINGUAL
#include "webproxy/tenzo/multi_request_dispatch.h"
#include "webproxy/tenzo/tenzo_proxy_pref_files.h"
#endif

namespace mv::webproxy {
namespace {

// One value for the whole process; it is atomic because connections run on threads of their own,
// and the last store wins.
std::atomic<char> g_mode{'E'};

// Collects what a writer would send.
class StringWriter final : public AbstractBufferedWriteSocketWrapper {
public:
    explicit StringWriter(std::string& out) : out_(out) {}
    // The flush has to happen in this destructor: once the base destructor runs, a virtual call no
    // longer reaches this class's SendBytes.
    ~StringWriter() override { FlushQuietly(); }

private:
    void SendBytes(const char* bytes, std::size_t count) override { out_.append(bytes, count); }
    std::string& out_;
};

}  // namespace

std::string MakeTranslatedResponseHead(const HTTPMessage& response, int outputCodePage) {
    HTTPMessage head = response;
    head.RemoveHeader("content-length");
    head.RemoveHeader("transfer-encoding");
    const std::string type = head.GetHeader("content-type");
    const std::size_t semicolon = type.find(';');
    // With 65001, "text/html; charset=x" becomes "text/html;charset=UTF-8"; with another code page
    // it becomes "text/html". A type without ";" stays as it came, for 65001 too.
    if (semicolon != std::string::npos) {
        head.SetHeader("content-type", type.substr(0, semicolon) + (outputCodePage == 65001 ? ";charset=UTF-8" : ""));
    }
    std::string bytes;
    {
        // The writer may still hold buffered text, so its scope must end before the string is
        // returned.
        StringWriter writer(bytes);
        writer.Write(head.FirstLine());
        writer.Write("\r\n");
        head.WriteHeaders(writer);
        writer.Write("\r\n");
    }
    return bytes;
}

char CurrentPageTranslationMode() { return g_mode.load(); }
void SetCurrentPageTranslationMode(char mode) { g_mode.store(mode); }

std::u16string StartOfBodyInsertionText() { return {}; }

std::u16string StripFrameMarker(std::u16string_view address) {
    std::u16string out(address);
    // The marker is searched for anywhere in the text and removed once: "f|f|a" gives "f|a".
    const std::size_t at = out.find(u"f|");
    if (at != std::u16string::npos) out.erase(at, 2);
    return out;
}

StartOfBodyTexts StartOfBodyTextsFor(const HTTPMessage& request, std::u16string_view proxyAddress,
                                     std::string_view browserAddress) {
    StartOfBodyTexts texts;
    texts.baseAddress = u"http://" + ToWide(request.TargetHostPortPath(), 1252);
    texts.pageAddress = ToWide(browserAddress.empty() ? request.FullURL() : std::string(browserAddress), 1252);
#if MV_WEBPROXY_MULTILINGUAL
    // The command window for browsers other than Internet Explorer; frames
    // come back through the proxy when "ProxyEnabled" is set.
    texts.startOfBody = CommandWindowScriptForRequest(request, proxyAddress);
    texts.marksFrames = !ProxyEnabledIsOff();
#else
    texts.startOfBody = StartOfBodyInsertionText();
    texts.marksFrames = !page::IsDHTMLEnabled();
#endif
    if (texts.marksFrames) {
        texts.framePrefix = std::u16string(proxyAddress) + u"f|";
        texts.frameMarker = StripFrameMarker(ToWide(request.CommandPrefix(), 1252));
    }
    return texts;
}

void ConfigureStartOfBodyFilter(HTMLStartOfBodyFilter& filter, const StartOfBodyTexts& texts) {
    filter.SetBodyStartText(texts.startOfBody);
    filter.SetBaseURL(texts.baseAddress);
    filter.SetPageURL(texts.pageAddress);
    filter.SetFramePrefix(texts.framePrefix, texts.frameMarker);
}

void SetUpPageChain(PageChain& chain, const HTTPMessage& request, std::u16string_view proxyAddress,
                    std::string_view browserAddress) {
    const StartOfBodyTexts texts = StartOfBodyTextsFor(request, proxyAddress, browserAddress);
    // Each Bstr lives until the end of its own statement, so the pointer is good only during the
    // call.
    chain.SetLinkText(1, Bstr(texts.startOfBody).Get());
    chain.SetLinkText(2, Bstr(texts.baseAddress).Get());
    chain.SetLinkText(3, Bstr(texts.pageAddress).Get());
    if (!texts.marksFrames) return;
    chain.SetLinkText(4, Bstr(texts.framePrefix).Get());
    chain.SetLinkText(5, Bstr(texts.frameMarker).Get());
}

}  // namespace mv::webproxy
