/*
 * Runs one translation for the bar: feeds the text to the engine, turns returned sentences into
 * records and table rows, and shows the result through the bar's DisplayHTML. Prepare must come
 * first, since it sets the text, both positions and the record index that the callbacks rely on.
 * The engine then pulls chunks with ReadCharacters and pushes sentences with WriteSentence, whose
 * consumed counts cut the source out of the same text. Done shows the collected table after a
 * whole-text run, or has Redisplay rebuild it from the records after a row was translated again.
 */
#include "browserbar/translation_session.h"

#include <algorithm>
#include <cstdio>

#include "platform/com/bstr.h"

namespace mv::browserbar {
namespace {

// Right-aligned in width: Decimal(42, 8) is six spaces and "42".
std::u16string Decimal(long value, int width = 0) {
    char text[32];
    std::snprintf(text, sizeof text, "%*ld", width, value);
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

bool Trimmed(char16_t c) { return c == u' ' || c == u'\u3000'; }

// Without line breaks and tabs, and without spaces at either end.
std::u16string Normalized(std::u16string_view text) {
    std::u16string kept;
    kept.reserve(text.size());
    for (char16_t c : text) {
        if (c != u'\r' && c != u'\n' && c != u'\t') kept.push_back(c);
    }
    const auto first = std::find_if_not(kept.begin(), kept.end(), Trimmed);
    // base() of the reverse search is one past the last kept character: " a b " gives positions 1
    // and 4, so "a b". For blank text first is the end and last the beginning, hence the
    // comparison below.
    const auto last = std::find_if_not(kept.rbegin(), kept.rend(), Trimmed).base();
    return first < last ? std::u16string(first, last) : std::u16string();
}

// The text as the engine counts it: every line break (LF, CR or CR LF) as
// CR LF, so that the characters each sentence consumed cut the text where
// the engine cut it, line breaks included.
std::u16string WithEngineLineBreaks(std::u16string_view text) {
    std::u16string converted;
    converted.reserve(text.size() + text.size() / 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            converted += u"\r\n";
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        } else {
            converted.push_back(text[i]);
        }
    }
    return converted;
}

}  // namespace

TranslationSession::TranslationSession(IUnknown* bar) {
    ComPtr<IPiloTranslationBar> served;
    if (bar) bar->QueryInterface(IID_IPiloTranslationBar, served.ReleaseAndGetVoidAddressOf());
    // The reference ends with `served`; holding it would make a cycle with the bar's session_, and
    // neither object would be freed.
    bar_ = served.Get();
}

HRESULT TranslationSession::QueryInterface(REFIID riid, void** out) {
    using Default = atl::DispatchImpl<ITranslationSource>;
    // The three bases each bring an IDispatch, so a request for it is routed to the
    // ITranslationSource one.
    return QueryInterfaceTable<Default, Via<IDispatch, Default>, atl::DispatchImpl<IFancyTranslationSink>,
                               atl::DispatchImpl<ISimpleTranslationProgress>>(this, riid, out);
}

HRESULT TranslationSession::ReadCharacters(BSTR* data) {
    NoteCaller();
    if (!data) return STG_E_INVALIDPOINTER;
    *data = nullptr;
    const std::size_t start = std::min(readPosition_, text_.size());
    const std::size_t count = std::min(kReadChunk, text_.size() - start);
    *data = SysAllocStringLen(text_.data() + start, static_cast<UINT>(count));
    if (!*data) return STG_E_READFAULT;
    // Advances after the allocation succeeded, so a failed read can be repeated. A text of 2500
    // characters goes out as 1024, 1024 and 452, then as empty strings with S_OK.
    readPosition_ = start + count;
    return S_OK;
}

HRESULT TranslationSession::WriteSentence(VARIANT sharedWordEntryArray_DictID, VARIANT sharedWordEntryArray_DictWordLen,
                                          VARIANT srcWordsArray_Start, VARIANT srcWordsArray_Length,
                                          VARIANT srcWordsArray_PartOfSpeech,
                                          VARIANT srcWordsArray_WhichSharedWordEntry, VARIANT trgWordsArray_Start,
                                          VARIANT trgWordsArray_Length, VARIANT trgWordsArray_PartOfSpeech,
                                          VARIANT trgWordsArray_WhichSharedWordEntry, INT inputTextConsumed,
                                          BSTR outputText) {
    NoteCaller();
    // A negative count would become a huge size_t in the cast below.
    if (!bar_ || inputTextConsumed <= 0) return S_OK;
    const VARIANT arrays[kWordEntryArrayCount] = {
        sharedWordEntryArray_DictID, sharedWordEntryArray_DictWordLen, srcWordsArray_Start,
        srcWordsArray_Length,        srcWordsArray_PartOfSpeech,       srcWordsArray_WhichSharedWordEntry,
        trgWordsArray_Start,         trgWordsArray_Length,             trgWordsArray_PartOfSpeech,
        trgWordsArray_WhichSharedWordEntry};
    try {
        ReceiveSentence(arrays, static_cast<std::size_t>(inputTextConsumed), BstrView(outputText));
    } catch (...) {
        // The sentence is lost; the run goes on.
    }
    return S_OK;
}

void TranslationSession::ReceiveSentence(const VARIANT (&arrays)[kWordEntryArrayCount], std::size_t consumed,
                                         std::u16string_view output) {
    const std::size_t start = std::min(consumedPosition_, text_.size());
    const std::size_t count = std::min(consumed, text_.size() - start);
    // Moves by the full count, before the steps that can throw or return early, so a blank or lost
    // sentence still shifts the next one. With 10 characters and counts of 4 and 8 the slices are
    // 4 and 6 long, and later ones are empty.
    consumedPosition_ += consumed;
    SentenceRecord record;
    record.source = text_.substr(start, count);
    record.target = output;
    if (Normalized(record.source).empty() && Normalized(record.target).empty()) return;

    record.links = DecodeWordLinks(arrays);
    std::erase_if(record.links, [&](const DictSourceInfo& link) {
        return !LinkFits(link, record.source.size(), record.target.size());
    });

    long row = 0;
    if (WholeText()) {
        records_.push_back(std::move(record));
        row = static_cast<long>(records_.size()) - 1;
    } else {
        // Sentences go in where Prepare removed the record and push later rows down: from index 3,
        // two sentences become rows 3 and 4, and the old row 4 becomes row 5.
        const std::size_t at = std::min(static_cast<std::size_t>(std::max(recordIndex_, 0L)), records_.size());
        records_.insert(records_.begin() + static_cast<std::ptrdiff_t>(at), std::move(record));
        row = static_cast<long>(at);
        recordIndex_ = row + 1;
    }
    AppendRowHtml(html_, records_[static_cast<std::size_t>(row)], row, layout_, sourceFont_, targetFont_);
}

HRESULT TranslationSession::get_NotificationFrequency(FLOAT* frequency) {
    NoteCaller();
    if (bar_ && WholeText()) {
        // Opening the table here makes html_ non-empty, so Running() holds before the first
        // sentence, and a normal Done shows a table even if none arrives.
        html_ += TableOpeningTag(layout_);
        tableOpen_ = true;
        ShowProgress(0);
        EnableViewType(false);
        ShowStop(true);
    }
    if (frequency) *frequency = 0.1f;
    return S_OK;
}

HRESULT TranslationSession::NoteBytesProcessed(INT nCharacters) {
    NoteCaller();
    // Progress replaces the whole display, which in a re-translation would wipe the table still
    // shown.
    if (bar_ && WholeText()) ShowProgress(nCharacters);
    return S_OK;
}

HRESULT TranslationSession::Done(LONG terminatedNormally) {
    NoteCaller();
    if (!bar_) return S_OK;
    if (terminatedNormally) {
        if (tableOpen_) html_ += kTableClosingTag;
    } else {
        ClearResult();
        html_.clear();
    }
    if (!html_.empty()) {
        if (WholeText()) {
            ClearResult();
            AppendResult(html_);
            EnableViewType(true);
            ShowStop(false);
        } else {
            // html_ holds just the new rows here, and the insertion may have renumbered those
            // after them, so the whole table is rebuilt.
            Redisplay(layout_);
        }
    }
    html_.clear();
    return S_OK;
}

void TranslationSession::Prepare(const std::u16string& enginePair, const std::u16string& sourceText,
                                 const std::u16string& sourceFont, const std::u16string& targetFont, long sourceSize,
                                 long targetSize, int layout, long recordIndex) {
    if (!bar_) return;
    html_.clear();
    enginePair_ = enginePair;
    sourceFont_ = {sourceFont, Decimal(sourceSize)};
    targetFont_ = {targetFont, Decimal(targetSize)};
    if (recordIndex == kWholeText) {
        ClearResult();
        records_.clear();
    } else if (recordIndex >= 0 && static_cast<std::size_t>(recordIndex) < records_.size()) {
        records_.erase(records_.begin() + recordIndex);
    }
    tableOpen_ = false;
    readPosition_ = 0;
    consumedPosition_ = 0;
    text_ = WithEngineLineBreaks(sourceText);
    recordIndex_ = recordIndex;
    layout_ = layout;
}

void TranslationSession::Redisplay(int layout) {
    ClearResult();
    std::u16string html(TableOpeningTag(layout));
    std::size_t estimate = 0;
    // A guess for reserve, with 400 per row for markup: 30 and 20 characters give 500. A low guess
    // costs a reallocation, nothing more.
    for (const SentenceRecord& record : records_) estimate += 2 * (record.source.size() + record.target.size()) + 400;
    html.reserve(estimate);
    for (std::size_t row = 0; row < records_.size(); ++row)
        AppendRowHtml(html, records_[row], static_cast<long>(row), layout, sourceFont_, targetFont_);
    html += kTableClosingTag;
    AppendResult(html);
    html_.clear();
}

void TranslationSession::ShowProgress(long processed) {
    ClearResult();
    AppendResult(enginePair_ + u" エンジンにて翻訳中. " + Decimal(processed, 8) + u" / " +
                 Decimal(static_cast<long>(text_.size()), 8));
}

void TranslationSession::ClearResult() {
    // A null BSTR clears the pending text, while an empty one would append nothing and leave it.
    if (bar_) bar_->put_DisplayHTML(nullptr);
}

void TranslationSession::AppendResult(const std::u16string& html) {
    // The temporary Bstr lives until the call returns, which is enough because the bar copies the
    // text.
    if (bar_) bar_->put_DisplayHTML(Bstr(html).Get());
}

void TranslationSession::EnableViewType(bool enabled) {
    if (bar_) bar_->put_EnabledViewType(enabled ? 1 : 0);
}

void TranslationSession::ShowStop(bool visible) {
    if (bar_) bar_->put_VisibleStop(visible ? 1 : 0);
}

}  // namespace mv::browserbar
