#pragma once
// The interlinear display's sink: the translation-only sink with the merge
// of the page's own text inserted after the tokenizer. The page's text is
// read back from the engine's source, handed to the worker thread through a
// marshalling stream.

#include "platform/com/com_ptr.h"
#include "platform/com/stream.h"
#include "webproxy/engine/proxy_translation_sink.h"
#include "webproxy/page/proxy_show_both_formatter.h"

namespace mv::webproxy {

class ProxyTransSinkShowBoth final : public atl::DispatchObject<atl::DispatchImpl<ITranslationSink>>,
                                     public ProxySinkWithFilterChain {
public:
    using ProxySinkWithFilterChain::ProxySinkWithFilterChain;
    // The worker uses the formatter: it ends before the formatter goes.
    ~ProxyTransSinkShowBoth() override {
        NoMoreText();
        WaitForWorker();
    }

    HRESULT WriteCharacters(BSTR data) override { return AppendText(data); }
    // The engine's source (answering IProxyTranslationSource); the worker
    // starts once both this and the socket are there. Throws the HRESULT of
    // a failed hand-over.
    HRESULT AttachSource(IDispatch* source);
    // The target language that picks the merge's markup scheme ("Japanese" until set).
    void SetLanguage(std::u16string language) { language_ = std::move(language); }

protected:
    Producer* WrapSource(Producer* producer) override;
    void StartWorker() override;
    // Takes the source out of the hand-over stream; throws when it cannot.
    void OnWorkerStart() override;

private:
    ComPtr<IStream> handOver_;
    bool attached_ = false;
    ComPtr<IProxyTranslationSource> source_;
    std::u16string language_ = u"Japanese";
    page::ProxyShowBothFormatter formatter_;
};

}  // namespace mv::webproxy
