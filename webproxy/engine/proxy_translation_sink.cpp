/*
 * Turns the engine's text into page bytes on a thread of the sink's own. AppendText fills a string
 * producer with a limited window, and the worker pulls tokens from it through the chain, the
 * restorer, the tag step and the trailer stage, each asking the one before it, until the socket
 * consumer has no more to write. The stages share one token generator and one text store. Link
 * texts must be set before the first text arrives and the trailer before the input ends, because
 * that is when the worker reads them.
 */
#include "webproxy/engine/proxy_translation_sink.h"

#include <cerrno>

#include "engine/pipeline/markup/markup_scheme_loader.h"
#include "engine/pipeline/markup/markup_scheme_reader.h"
#include "engine/pipeline/markup/sgml_markup_tags.h"
#include "engine/pipeline/token_type_ids.h"
#include "platform/com/apartment.h"
#include "platform/com/bstr.h"
#include "platform/win32/codepage.h"
#include "platform/win32/sync_event.h"
#include "platform/win32/threads.h"
#include "webproxy/page/charset_names.h"
#include "webproxy/page/html_inserter_chain.h"
#include "webproxy/page/html_tag_translator.h"
#include "webproxy/page/kept_code.h"
#include "webproxy/page/socket_terminal_consumer.h"

namespace mv::webproxy {

// Makes a change of the closing text's length a compile error; the 1 taken off is the terminating
// zero.
static_assert(sizeof(kElementClosingText) - 1 == 131);

// The output chain with the display's filters between tokenizer and start
// of body.
class ProxySinkWithFilterChain::Chain : public page::HTMLInserterChain {
public:
    Chain(ProxySinkWithFilterChain* sink, Producer* source, MarkupTags* tags)
        : HTMLInserterChain(source, tags, &sink->generator_, &sink->store_), sink_(sink) {}
    Producer* InsertBeforeStartOfBody(Producer* producer) override { return sink_->WrapSource(producer); }

private:
    ProxySinkWithFilterChain* sink_;
};

// Hands on the page, then, when there is a trailer, the closing text and the
// trailer as one token before the end.
class ProxySinkWithFilterChain::TrailerStage : public Filter {
public:
    TrailerStage(Producer* source, const std::u16string* trailer) : trailer_(trailer) { SetLink(source); }
    // At the first end-of-file token with a trailer set, that token is dropped and a text token
    // goes out in its place. The next call asks the link again, and done_ lets its end of file
    // through. A trailer "X" thus gives the page's tokens, one token of closing text plus "X",
    // then the end.
    Token NextToken() override {
        const Token token = Link()->NextToken();
        if (TokenTypeOf(token) != tokentype::EndOfFile || done_ || trailer_->empty()) return token;
        done_ = true;
        Drop(token);
        const Token text = tokenIdGenerator_->NewToken(tokentype::Word);
        tokenTextStore_->SetText(text, ToWide(kElementClosingText, CP_ACP) + *trailer_);
        return text;
    }

private:
    const std::u16string* trailer_;
    bool done_ = false;
};

ProxySinkWithFilterChain::ProxySinkWithFilterChain(IDispatch* engine, StopTranslationNotifier* stop)
    : engine_(engine), stop_(stop) {
    producer_.SetTokenIdGenerator(&generator_);
    producer_.SetWindow(kTextWindow);
}

ProxySinkWithFilterChain::~ProxySinkWithFilterChain() {
    if (worker_) {
        // A worker left running would use a sink that is gone.
        NoMoreText();
        WaitForWorker();
        CloseHandle(worker_);
    }
}

HRESULT ProxySinkWithFilterChain::AppendText(BSTR text) {
    // Counted even when the append fails, since the call itself shows that the engine is alive.
    // Exceptions become HRESULTs below because the engine calls this through COM.
    ++appends_;
    try {
        producer_.Append(BstrView(text));
        return S_OK;
    } catch (HRESULT result) {
        return result;
    } catch (...) {
        return STG_E_READFAULT;
    }
}

HRESULT ProxySinkWithFilterChain::SetSocket(int socket) {
    socket_ = socket;
    StartWorker();
    return S_OK;
}

HRESULT ProxySinkWithFilterChain::SetLinkText(int which, BSTR text) {
    // Numbers 1 to 5 map to indexes 0 to 4; 0 or 6 is refused.
    if (which < 1 || which > static_cast<int>(linkTexts_.size())) return E_INVALIDARG;
    linkTexts_[static_cast<std::size_t>(which - 1)] = BstrView(text);
    return S_OK;
}

HRESULT ProxySinkWithFilterChain::NoMoreText() {
    producer_.End();
    return S_OK;
}

HRESULT ProxySinkWithFilterChain::WaitForWorker() {
    if (!worker_) return S_OK;
    // The handle stays open until the destructor, and an ended thread stays signalled, so a second
    // wait, such as the destructor's after the page's, returns at once.
    WaitPumpingMessages(1, &worker_);
    return S_OK;
}

HRESULT ProxySinkWithFilterChain::SetTrailerText(BSTR text) {
    trailer_ = BstrView(text);
    return S_OK;
}

std::u16string ProxySinkWithFilterChain::OutputCharsetName() {
    std::u16string name;
    page::CharsetNameForCodePageW(65001, name);
    return name;
}

void ProxySinkWithFilterChain::StartWorker() {
    // A second call does nothing once a worker exists; -1 means that no socket has been set yet.
    if (worker_ || socket_ == -1) return;
    // Created suspended so that worker_ is stored before any of the worker's code runs.
    const std::uintptr_t handle = _beginthreadex(nullptr, 0, &WorkerEntry, this, CREATE_SUSPENDED, nullptr);
    if (handle == 0) throw errno;
    worker_ = reinterpret_cast<HANDLE>(handle);
    ResumeThread(worker_);
}

unsigned ProxySinkWithFilterChain::WorkerEntry(void* self) {
    auto* sink = static_cast<ProxySinkWithFilterChain*>(self);
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    unsigned result = 0;
    try {
        sink->RunChain();
    } catch (...) {
        // An exception must not leave the thread function, so it ends here as the thread's exit
        // code.
        result = static_cast<unsigned>(-1);
    }
    // Nothing reads on: the engine's writes must not wait for room.
    sink->producer_.Close();
    CoUninitialize();
    return result;
}

void ProxySinkWithFilterChain::RunChain() {
    // The socket comes before the link texts: the chain is configured once the
    // engine has written, by when the page handler has set them all.
    producer_.WaitForInput();
    // Before the chain is built, so that a display's WrapSource finds what this sets up, such as
    // the interlinear source.
    OnWorkerStart();
    SGMLMarkupTags tags;
    MarkupSchemeReader reader;
    LoadMarkupScheme(reader, tags, "builtin://HTMLMarkup", &store_, nullptr);
    producer_.SetTokenTextStore(&store_);
    Chain chain(this, &producer_, &tags);
    HTMLStartOfBodyFilter& startOfBody = chain.StartOfBodyFilter();
    startOfBody.SetBodyStartText(linkTexts_[0]);
    startOfBody.SetBaseURL(linkTexts_[1]);
    startOfBody.SetPageURL(linkTexts_[2]);
    startOfBody.SetFramePrefix(linkTexts_[3], linkTexts_[4]);
    const std::u16string charset = OutputCharsetName();
    page::KeptCodeRestorer restorer(&chain, &tags, &generator_, &store_);
    page::HTMLTagTranslator tagTranslator(&restorer, &tags, &generator_, &store_);
    // The page is sent in the output charset, so a charset the page declares for itself has to be
    // replaced by that name.
    tagTranslator.SetRewriteMetaCharset(true);
    tagTranslator.SetOutputCharsetName(charset);
    // Placed after the tag step, so the closing text and the trailer go to the consumer without
    // passing through the earlier stages.
    TrailerStage trailer(&tagTranslator, &trailer_);
    trailer.SetTokenIdGenerator(&generator_);
    trailer.SetTokenTextStore(&store_);
    int codePage = 1252;
    // The charset name put into the page also picks the code page for its bytes; a name without a
    // code page gives 1252.
    if (!page::CodePageForCharsetName(ToNarrow(charset, CP_ACP), codePage)) codePage = 1252;
    try {
        page::SocketTerminalConsumer consumer(socket_, &trailer, &store_);
        consumer.SetCodePage(codePage);
        while (consumer.Pump()) {
        }
    } catch (...) {
        // The browser is gone: the engine need not go on.
        if (stop_) stop_->StopTranslation();
        // Reached for an exception from any stage that Pump pulls through, not just a failed
        // write. WorkerEntry catches it and closes the producer.
        throw;
    }
}

}  // namespace mv::webproxy
