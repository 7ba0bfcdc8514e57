/*
 * Gives page text to one caller while keeping it for a second. ReadCharacters decodes a piece,
 * runs it through the code marker, adds it to copy_ and signals the event. GetMoreSrcText takes
 * all of copy_ at once or waits on that event, and NoMore signals it too, so that a waiting reader
 * sees the end. lock_ guards the decoder, copy_ and noMore_, which both sides use.
 */
#include "webproxy/engine/proxy_translation_source.h"

#include "platform/com/bstr.h"
#include "webproxy/page/charset_names.h"

namespace mv::webproxy {

ProxyTranslationSource::ProxyTranslationSource(page::PageBodySource* body, std::string_view contentType)
    : decoder_(std::make_unique<page::PageTextDecoder>(body, nullptr)) {
    int codePage = 0;
    if (!contentType.empty() && page::CodePageFromContentType(contentType, codePage)) {
        decoder_->SetCodePage(codePage);
        decoder_->MarkCodePageKnown();
    }
}

HRESULT ProxyTranslationSource::ReadCharacters(BSTR* data) {
    if (!data) return STG_E_INVALIDPOINTER;
    ++reads_;
    try {
        std::lock_guard<std::mutex> hold(lock_);
        // An empty piece ends the page for the engine: one comes only at the end.
        std::u16string piece;
        // The marker may return nothing for a text that was not empty, so reading goes on until
        // there is a piece or the decoder is done. Finish then gives what the marker still held.
        for (bool more = true; piece.empty() && more;) {
            const std::u16string text = decoder_->ReadText();
            more = !text.empty();
            piece = more ? codeMarker_.Take(text) : codeMarker_.Finish();
        }
        if (keepCopy_) copy_ += piece;
        event_.Set();
        *data = Bstr(piece).Detach();
        return S_OK;
    } catch (HRESULT result) {
        return result;
    } catch (...) {
        return STG_E_READFAULT;
    }
}

HRESULT ProxyTranslationSource::GetMoreSrcText(BSTR* s) {
    if (!s) return E_POINTER;
    *s = nullptr;
    try {
        // A signal says only that something changed, so each pass checks again under the lock.
        // After a timeout one more pass runs, which still hands out text that came at the last
        // moment.
        for (;;) {
            {
                std::lock_guard<std::mutex> hold(lock_);
                if (!copy_.empty()) {
                    *s = Bstr(copy_).Detach();
                    copy_.clear();
                    return S_OK;
                }
                // Tested after copy_, so text read before NoMore is delivered first.
                if (noMore_ || gaveUp_) return S_OK;
            }
            // The lock is released by now; held through the wait, it would keep ReadCharacters
            // from adding text.
            const HANDLE handle = event_.Handle();
            // A wait that cannot be made would never end: take it as the end.
            const DWORD result = WaitPumpingMessages(1, &handle, waitLimit_);
            if (result == WAIT_FAILED) return S_OK;
            if (result == WAIT_TIMEOUT) gaveUp_ = true;
        }
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT ProxyTranslationSource::NoMore() {
    try {
        {
            std::lock_guard<std::mutex> hold(lock_);
            noMore_ = true;
        }
        event_.Set();
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT ProxyTranslationSource::InterfaceSupportsErrorInfo(REFIID riid) {
    return riid == IID_IProxyTranslationSource ? S_OK : S_FALSE;
}

}  // namespace mv::webproxy
