#pragma once
// What every translated page shares: its response head, the display mode
// the proxy last served, the start-of-body filter's texts taken from the
// request, and the fetched body as the page decoder's source.

#include <string>
#include <string_view>

#include "engine/pipeline/markup/html_start_of_body_filter.h"
#include "webproxy/engine/page_chain.h"
#include "webproxy/fetch/body_reader.h"
#include "webproxy/http/http_message.h"
#include "webproxy/page/page_text_decoder.h"

namespace mv::webproxy {

// The fetched response's head for a page sent in the output code page: no
// Content-Length or Transfer-Encoding, a Content-Type with parameters cut
// before its first ";" (and, for 65001, given ";charset=UTF-8"); the status
// line, the header lines and the empty line.
std::string MakeTranslatedResponseHead(const HTTPMessage& response, int outputCodePage);

// 'E' untranslated, 'J' translated, 'B' both, 'H' headers and anchors.
char CurrentPageTranslationMode();
void SetCurrentPageTranslationMode(char mode);

// Inserted where the body starts; nothing fills it in this build.
std::u16string StartOfBodyInsertionText();

// The address with its first "f|" taken out.
std::u16string StripFrameMarker(std::u16string_view address);

struct StartOfBodyTexts {
    std::u16string startOfBody;
    std::u16string baseAddress;  // the page's real address on its server
    std::u16string pageAddress;  // the page's address as the browser asked for it
    std::u16string framePrefix;  // empty when frames are left alone
    std::u16string frameMarker;
    bool marksFrames = false;    // EnableDHTML is off
};

// The texts for the request. Frames come back through the proxy unless
// EnableDHTML is on (the multilingual line: when ProxyEnabled is on, and the
// start of the body gets the command window script); `proxyAddress` ("127.0.0.1:<port>/", or empty for the
// host form) goes before their command text, since browsers refuse "|" in a
// host name. `browserAddress` is the page's address as the browser wrote it
// (empty: made from the request); same-page links ("#name") are made
// absolute on it, so that they stay on the translated page and do not
// follow the BASE to the original.
StartOfBodyTexts StartOfBodyTextsFor(const HTTPMessage& request, std::u16string_view proxyAddress,
                                     std::string_view browserAddress = {});
void ConfigureStartOfBodyFilter(HTMLStartOfBodyFilter& filter, const StartOfBodyTexts& texts);
// Hands a translated page's chain the texts for the request: the first three
// always, the frame prefix and marker only when frames are marked.
void SetUpPageChain(PageChain& chain, const HTTPMessage& request, std::u16string_view proxyAddress,
                    std::string_view browserAddress = {});

// The fetched body as the page decoder reads it.
class BodyReaderSource final : public page::PageBodySource {
public:
    explicit BodyReaderSource(BodyReader& reader) : reader_(reader) {}
    std::int64_t Remaining() override { return reader_.Remaining(); }
    std::size_t Read(char* buffer, std::size_t maximum) override { return reader_.Read(buffer, maximum); }

private:
    BodyReader& reader_;
};

}  // namespace mv::webproxy
