#pragma once
// The engine's source for a proxied page: hands the engine the page body as
// UTF-16 text, piece by piece, its program code marked to stay as it is, and
// keeps each piece until the interlinear display reads it back
// (IProxyTranslationSource).

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "interfaces/engine_dispatch.h"
#include "interfaces/webserver_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/com/error_info.h"
#include "platform/win32/sync_event.h"
#include "webproxy/page/kept_code.h"
#include "webproxy/page/page_text_decoder.h"

namespace mv::webproxy {

class ProxyTranslationSource final
    : public atl::DispatchObject<atl::DispatchImpl<ITranslationSource>, atl::DispatchImpl<IProxyTranslationSource>,
                                 ISupportErrorInfo> {
public:
    // The response's Content-Type value decides the code page when it names
    // a known charset; otherwise the decoder finds it in the page. The body
    // is not owned and must outlive the source.
    ProxyTranslationSource(page::PageBodySource* body, std::string_view contentType);

    // The next piece of the body; an empty text at its end.
    HRESULT ReadCharacters(BSTR* data) override;
    // The text the engine has read and this has not handed out yet; waits,
    // dispatching messages, until there is some or NoMore was called, and
    // then gives null when there is none. A wait that finds no new text
    // within the wait limit also gives null, and so do later ones: a page
    // handler that never calls NoMore cannot hold the reader for ever.
    HRESULT GetMoreSrcText(BSTR* s) override;
    HRESULT NoMore() override;
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

    // Only the interlinear display reads the text back; without it none is
    // kept, so a page's text is not held twice over.
    void KeepCopy(bool keep) { keepCopy_ = keep; }

    // INFINITE (the default): no limit.
    void SetWaitLimit(DWORD milliseconds) { waitLimit_ = milliseconds; }

    const page::PageTextDecoder& Decoder() const { return *decoder_; }
    // How often the engine has read, for the run's silence watch.
    std::uint64_t EngineCalls() const { return reads_; }

private:
    std::mutex lock_;
    std::unique_ptr<page::PageTextDecoder> decoder_;
    SyncEvent event_;
    page::PageCodeMarker codeMarker_;
    std::u16string copy_;
    bool keepCopy_ = true;
    bool noMore_ = false;
    bool gaveUp_ = false;  // only touched by the reader
    DWORD waitLimit_ = INFINITE;
    std::atomic<std::uint64_t> reads_{0};
};

}  // namespace mv::webproxy
