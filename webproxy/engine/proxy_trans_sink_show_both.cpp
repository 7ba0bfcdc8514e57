/*
 * Adds the page's own text to the translated page. AttachSource marshals the engine's source into
 * a stream on the calling thread and starts the worker; OnWorkerStart takes it out on the worker,
 * before the chain is built, and WrapSource puts the merging formatter into that chain.
 */
#include "webproxy/engine/proxy_trans_sink_show_both.h"

#include "interfaces/webserver.h"
#include "platform/com/marshal.h"

namespace mv::webproxy {

HRESULT ProxyTransSinkShowBoth::AttachSource(IDispatch* source) {
    if (!source) return E_POINTER;
    ComPtr<IDispatch> dispatch;
    HRESULT result = source->QueryInterface(IID_IDispatch, dispatch.ReleaseAndGetVoidAddressOf());
    if (FAILED(result)) throw result;
    result = CoMarshalInterThreadInterfaceInStream(IID_IDispatch, dispatch.Get(), handOver_.ReleaseAndGetAddressOf());
    if (FAILED(result)) throw result;
    attached_ = true;
    StartWorker();
    return S_OK;
}

// SetSocket also comes here, before there is a source; that call does nothing, and AttachSource
// calls again once the stream is filled.
void ProxyTransSinkShowBoth::StartWorker() {
    if (attached_) ProxySinkWithFilterChain::StartWorker();
}

void ProxyTransSinkShowBoth::OnWorkerStart() {
    ComPtr<IDispatch> dispatch;
    // The call releases the stream itself, so Detach gives up this object's reference; keeping it
    // would release the stream twice.
    HRESULT result = CoGetInterfaceAndReleaseStream(handOver_.Detach(), IID_IDispatch,
                                                    dispatch.ReleaseAndGetVoidAddressOf());
    if (FAILED(result)) throw result;
    result = dispatch->QueryInterface(IID_IProxyTranslationSource, source_.ReleaseAndGetVoidAddressOf());
    if (FAILED(result)) throw result;
    formatter_.SourceProducer().SetSource(source_.Get());
}

Producer* ProxyTransSinkShowBoth::WrapSource(Producer* producer) {
    formatter_.SetSource(producer);
    formatter_.SetTokenIdGenerator(&generator_);
    formatter_.SetTokenTextStore(&store_);
    formatter_.SourceProducer().SetSource(source_.Get());
    formatter_.SetLanguage(language_);
    return &formatter_;
}

}  // namespace mv::webproxy
