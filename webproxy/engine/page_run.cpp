/*
 * Runs one page: the engine reads the body through a source object and writes into a sink whose
 * worker thread sends the result to the socket. Only the choice of sink depends on the display;
 * after it both kinds are driven through the same two base pointers. The order is socket, link
 * texts, source hand-over, engine run, trailer, end of input, wait for the worker. A failed run
 * also ends the input and waits before the exception goes on.
 */
#include "webproxy/engine/page_run.h"

#include "platform/com/bstr.h"
#include "platform/com/com_object.h"
#include "platform/win32/codepage.h"
#include "webproxy/engine/engine_error_text.h"
#include "webproxy/engine/proxy_trans_sink_show_both.h"
#include "webproxy/engine/proxy_translation_source.h"
#if MV_WEBPROXY_MULTILINGUAL
#include "webproxy/tenzo/engine_through_locator.h"
#endif

namespace mv::webproxy {

void TranslatePageToSocket(IDispatch* engine, page::PageBodySource& body, std::string_view contentType, int socket,
                           StopTranslationNotifier* stop, const PageRunOptions& options) {
    ComPtr<ProxyTranslationSource> source = MakeComObject<ProxyTranslationSource>(&body, contentType);
    source->SetWaitLimit(options.engineSilenceMilliseconds);
    source->KeepCopy(options.interlinear);
    ComPtr<IDispatch> sourceDispatch = ComPtr<ITranslationSource>(source.Get()).As<IDispatch>();
    ComPtr<ProxyTransSinkShowBoth> both;
    ComPtr<ProxyTranslationSink> plain;
    ProxySinkWithFilterChain* chain = nullptr;
    ITranslationSink* sink = nullptr;
    if (options.interlinear) {
        both = MakeComObject<ProxyTransSinkShowBoth>(engine, stop);
#if MV_WEBPROXY_MULTILINGUAL
        // The merge's markup scheme follows the engine's target language.
        both->SetLanguage(EngineTargetLanguageName(engine));
#endif
        chain = both.Get();
        sink = both.Get();
    } else {
        plain = MakeComObject<ProxyTranslationSink>(engine, stop);
        chain = plain.Get();
        sink = plain.Get();
    }
    // The worker reads until the input ends, so waiting first would never return. For the
    // interlinear display the page's own text has to end as well.
    auto endInput = [&] {
        chain->NoMoreText();
        if (options.interlinear) source->NoMore();
        chain->WaitForWorker();
    };
    std::u16string errorText;
    try {
        chain->SetSocket(socket);
        // The plain sink's worker is already running here, but it waits for the first input before
        // it reads the link texts, and the engine starts only below.
        if (options.setUpChain) options.setUpChain(*chain);
        // Starts the interlinear worker, which SetSocket left unstarted for want of a source.
        if (options.interlinear) both->AttachSource(sourceDispatch.Get());
        RunWatch watch;
        watch.silenceMilliseconds = options.engineSilenceMilliseconds;
        watch.engineCalls = [&] { return source->EngineCalls() + chain->EngineCalls(); };
        watch.started = options.started;
        ComPtr<IDispatch> background;
        TranslateInBackgroundAndWait(engine, sourceDispatch.Get(), sink, errorText, background, watch);
    } catch (const ExceptionFromEngine& failure) {
        // The head is out: the page ends with what the engine logged and a
        // note that the rest is missing, rather than just stopping.
        try {
            // A failure to build the trailer is dropped, so that the input is still ended and the
            // engine's exception is the one rethrown.
            chain->SetTrailerText(
                Bstr(failure.text + ToWide(EngineStoppedNote(), CP_UTF8)).Get());
        } catch (...) {
        }
        endInput();
        throw;
    } catch (...) {
        endInput();
        throw;
    }
    // Must precede endInput: the worker looks at the trailer when it meets the end of the page.
    if (!errorText.empty()) chain->SetTrailerText(Bstr(errorText).Get());
    endInput();
}

}  // namespace mv::webproxy
