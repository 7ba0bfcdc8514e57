/*
 * Answers the engine's calls during a translation run and passes them on to the window or to its
 * alerts. The source text leaves in pieces through ReadCharacters, the results reach the owner
 * through the two write calls, and Done asks the owner to stop. Reads, writes and error reports
 * catch their exceptions, because none may cross a COM call. The alerters turn a report into text,
 * then show it at once or store it by severity.
 */
#include "quick/window/translation_callbacks.h"

#include <algorithm>

#include "clientbase/appbase/ui_language.h"
#include "clientbase/ui/client_error_texts.h"
#include "engine/pipeline/client/word_entry_arrays.h"
#include "platform/com/bstr.h"

namespace mv::quick {

HRESULT MyComboSourceSinkProgressGuy::ReadCharacters(BSTR* data) {
    if (!data) return STG_E_INVALIDPOINTER;
    try {
        // A text of 150000 characters goes out as 64000, 64000 and 22000; each later read gives an
        // empty string and S_OK.
        const std::size_t count = std::min(text_.size() - readPosition_, kSourceChunk);
        *data = SysAllocStringLen(text_.data() + readPosition_, static_cast<UINT>(count));
        if (!*data) return E_OUTOFMEMORY;
        // Moves on only after the allocation succeeded, so a read that failed can be repeated
        // without losing text.
        readPosition_ += count;
        return S_OK;
    } catch (HRESULT failure) {
        return failure;
    } catch (...) {
        return STG_E_READFAULT;
    }
}

HRESULT MyComboSourceSinkProgressGuy::WriteCharacters(BSTR data) {
    if (!owner_) return S_OK;
    try {
        // Plain characters carry no word entries and no source count, so the whole rest of the
        // source is assigned to them.
        owner_->AppendTranslatedSentence({}, 0xFFFFFFFFu, std::u16string(BstrView(data)));
    } catch (...) {
        // The engine still gets S_OK; the failure reaches the user through the owner. The owner is
        // tested again in case the call detached it before throwing.
        if (owner_) owner_->TranslationWriteFailed();
    }
    return S_OK;
}

HRESULT MyComboSourceSinkProgressGuy::WriteSentence(VARIANT sharedDictID, VARIANT sharedDictWordLen,
                                                    VARIANT srcStart, VARIANT srcLength, VARIANT srcPartOfSpeech,
                                                    VARIANT srcWhichShared, VARIANT trgStart, VARIANT trgLength,
                                                    VARIANT trgPartOfSpeech, VARIANT trgWhichShared,
                                                    int inputTextConsumed, BSTR outputText) {
    try {
        // Unpacking comes before the owner test, so it also runs for a superseded run; its result,
        // or its failure, is then dropped.
        std::vector<DictSourceInfo> entries;
        UnpackDictSourceInfoFromVariants(entries, &sharedDictID, &sharedDictWordLen, &srcStart, &srcLength,
                                         &srcPartOfSpeech, &srcWhichShared, &trgStart, &trgLength,
                                         &trgPartOfSpeech, &trgWhichShared);
        if (owner_)
            owner_->AppendTranslatedSentence(std::move(entries), static_cast<std::uint32_t>(inputTextConsumed),
                                             std::u16string(BstrView(outputText)));
    } catch (...) {
        if (owner_) owner_->TranslationWriteFailed();
    }
    return S_OK;
}

HRESULT MyComboSourceSinkProgressGuy::get_NotificationFrequency(FLOAT* frequency) {
    if (!frequency) return E_POINTER;
    *frequency = -1.0f;
    return S_OK;
}

HRESULT MyComboSourceSinkProgressGuy::Done(LONG) {
    // The argument is ignored: a normal and an aborted end both lead to the same request.
    if (owner_) owner_->RequestStop();
    return S_OK;
}

SimpleErrorLoggingAlerter::~SimpleErrorLoggingAlerter() {
    // Only a collecting alerter can have text left to show. Virtual calls made from here reach
    // this class's own ShowErrors, not an override in a derived class.
    if (!collecting_) return;
    try {
        ReportHighestSeverity();
    } catch (...) {
    }
}

HRESULT SimpleErrorLoggingAlerter::LogError(LONG severityCode, LONG errorCode, VARIANT arg1, VARIANT arg2,
                                            VARIANT arg3, VARIANT arg4, BSTR messageSummary) {
    try {
        if (!ShouldLog(severityCode, errorCode)) return S_OK;
        const std::string text = FormatError(severityCode, errorCode, arg1, arg2, arg3, arg4, messageSummary);
        if (!collecting_) {
            // Severities 1 to 4 map to slots 0 to 3, so severity 3 is added to collected_[2]; the
            // range test keeps the index inside the array.
            ShowErrors(text);
        } else if (severityCode >= 1 && severityCode <= 4) {
            std::string& collected = collected_[severityCode - 1];
            if (!collected.empty()) collected += "\r\n";
            collected += text;
        }
    } catch (...) {
        // A report that cannot be shown is dropped; the run goes on.
    }
    return S_OK;
}

// Each call shows one severity and leaves the lower ones stored. With text under 4 and 2, the
// first call returns 4, the second 2 and the third 0.
int SimpleErrorLoggingAlerter::ReportHighestSeverity() {
    for (int severity = 4; severity >= 2; --severity) {
        std::string& collected = collected_[severity - 1];
        if (collected.empty()) continue;
        const std::string text = std::move(collected);
        // A moved-from string has no specified content, so it is cleared explicitly, and before
        // the alert, so that a nested call cannot show the same text again.
        collected.clear();
        ShowErrors(text);
        return severity;
    }
    return 0;
}

void SimpleErrorLoggingAlerter::ShowErrors(const std::string& text) {
    if (alert_) alert_(304, text, "");
}

bool SimpleErrorLoggingAlerter::ShouldLog(LONG severity, LONG) const { return severity > 1; }

std::string SimpleErrorLoggingAlerter::FormatError(LONG, LONG code, const VARIANT& arg1, const VARIANT& arg2,
                                                   const VARIANT& arg3, const VARIANT& arg4, BSTR summary) const {
    return client::TranslationErrorText(code, arg1, arg2, arg3, arg4, BstrView(summary));
}

// Unlike the base rule, which needs a severity above 1, this one also lets 0 and negative values
// through.
bool ErrorLoggingAlerter::ShouldLog(LONG severity, LONG) const { return severity != 1 && severity != 2; }

std::string WriteFailureText() {
    switch (client::CurrentUILanguage()) {
    case client::kUILanguageEnglish:
        return "Unknown error processing WriteSentece callback from translation engine";
    case client::kUILanguageJapanese:
        return "処理中に翻訳エンジンから不明エラーが検出されました。";
    default:
        return "Error desconocido al procesar rellamada de WriteSentece de la máquina de traducción";
    }
}

std::string EngineEndedText() {
    switch (client::CurrentUILanguage()) {
    case client::kUILanguageEnglish:
        return "The translation engine's process ended before the translation was done";
    case client::kUILanguageJapanese:
        return "翻訳が終わる前に翻訳エンジンのプロセスが終了しました。";
    default:
        return "El proceso de la máquina de traducción terminó antes de acabar la traducción";
    }
}

}  // namespace mv::quick
