#pragma once
// A translated or interlinear page from the fetched body to the browser's
// socket: the engine reads the page from the source and writes into the
// display's sink, whose worker sends it; the logged errors follow the page.
// The connection thread's page handlers, the tests and the benchmarks all
// run pages through this.

#include <functional>
#include <string>
#include <string_view>

#include "platform/win32/types.h"
#include "webproxy/engine/page_translation_run.h"
#include "webproxy/engine/proxy_translation_sink.h"
#include "webproxy/page/page_text_decoder.h"

namespace mv::webproxy {

struct PageRunOptions {
    bool interlinear = false;
    // Hands the chain its link texts once it has the socket; none: no texts.
    std::function<void(PageChain&)> setUpChain;
    // How long the engine may stay silent before the run counts as failed;
    // also how long the interlinear worker waits for more of the page's text.
    DWORD engineSilenceMilliseconds = 120000;
    // Told the engine's background-translation object once the run started.
    std::function<void(IDispatch*)> started;
};

// Returns once the page is written (the worker has ended). The socket stays
// open. Throws ExceptionFromEngine when the run failed, after the worker
// has written what it had.
void TranslatePageToSocket(IDispatch* engine, page::PageBodySource& body, std::string_view contentType, int socket,
                           StopTranslationNotifier* stop, const PageRunOptions& options);

}  // namespace mv::webproxy
