#pragma once
// The engine's sink for a proxied page. The engine's calls append translated
// HTML to a pending text; a worker thread of the sink's own turns it into
// tokens, runs them through the output chain (tokenizer, a display's own
// filters, start of body, tag step) and writes the page to the browser's
// socket as UTF-8. Error texts set as the trailer follow the page.

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "engine/pipeline/token_id_generator.h"
#include "engine/pipeline/token_text_store.h"
#include "interfaces/engine_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/com/com_ptr.h"
#include "platform/win32/types.h"
#include "webproxy/engine/page_chain.h"
#include "webproxy/page/mutex_string_producer.h"

namespace mv::webproxy {

// Told by the worker when the page can no longer be written, so that the
// engine's run is ended.
class StopTranslationNotifier {
public:
    virtual void StopTranslation() = 0;

protected:
    ~StopTranslationNotifier() = default;
};

// Written before the trailer: ends whatever element the page left open.
inline constexpr char kElementClosingText[] =
    "\n</title></head></a></address></blockquote></center></h1></h2></h3></h4></h5></h6></dl></ol></ul></form>"
    "</dir></menu></pre></table>";

class ProxySinkWithFilterChain : public PageChain {
public:
    // The translated text the engine may be ahead of the browser, in UTF-16
    // units: a page of any size is held this much at a time.
    static constexpr std::size_t kTextWindow = 512 * 1024;

    // Holds a reference on the engine; the notifier is not owned.
    ProxySinkWithFilterChain(IDispatch* engine, StopTranslationNotifier* stop);
    // Ends the input and waits for a worker still running.
    virtual ~ProxySinkWithFilterChain();
    ProxySinkWithFilterChain(const ProxySinkWithFilterChain&) = delete;
    ProxySinkWithFilterChain& operator=(const ProxySinkWithFilterChain&) = delete;

    HRESULT AppendText(BSTR text);
    // Starts the worker (once). Throws the error number when no thread can
    // be made.
    HRESULT SetSocket(int socket) override;
    HRESULT SetLinkText(int which, BSTR text) override;
    HRESULT NoMoreText() override;
    HRESULT WaitForWorker() override;
    // Set before NoMoreText; written in the page's output code page.
    HRESULT SetTrailerText(BSTR text) override;

    // How often the engine has written, for the run's silence watch.
    std::uint64_t EngineCalls() const { return appends_; }

    // The charset the page is declared and written in ("unicode": UTF-8).
    static std::u16string OutputCharsetName();

protected:
    // Where a display inserts its filters after the tokenizer.
    virtual Producer* WrapSource(Producer* producer) { return producer; }
    virtual void StartWorker();
    // Run first on the worker thread.
    virtual void OnWorkerStart() {}

    TokenIdGenerator generator_;
    TokenTextStore store_;

private:
    class Chain;
    class TrailerStage;

    static unsigned WorkerEntry(void* self);
    void RunChain();

    ComPtr<IDispatch> engine_;
    std::array<std::u16string, 5> linkTexts_;
    std::u16string trailer_;
    int socket_ = -1;
    HANDLE worker_ = nullptr;
    page::MutexStringProducer producer_;
    StopTranslationNotifier* stop_;
    std::atomic<std::uint64_t> appends_{0};
};

// The translation-only display's sink.
class ProxyTranslationSink final : public atl::DispatchObject<atl::DispatchImpl<ITranslationSink>>,
                                   public ProxySinkWithFilterChain {
public:
    using ProxySinkWithFilterChain::ProxySinkWithFilterChain;

    HRESULT WriteCharacters(BSTR data) override { return AppendText(data); }
};

}  // namespace mv::webproxy
