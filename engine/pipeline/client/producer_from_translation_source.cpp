#include "engine/pipeline/client/producer_from_translation_source.h"

#include <algorithm>
#include <cstring>

#include "engine/pipeline/token_id_generator.h"
#include "engine/pipeline/token_text_store.h"
#include "engine/pipeline/user_canceled_exception.h"
#include "interfaces/engine.h"
#include "engine/pipeline/client/pos_setting_arrays.h"

namespace mv {
namespace {

std::u16string_view UpToNul(std::u16string_view text) { return text.substr(0, text.find(u'\0')); }

// Appends the settings of the three arrays; stops at the first failure and
// keeps what was read before it.
void ReadSettings(const VARIANT& starts, const VARIANT& lengths, const VARIANT& names,
                  std::vector<POSSetting>& settings) {
    try {
        ReadPOSSettingArrays(starts, lengths, names, settings);
    } catch (HRESULT) {
        // Malformed settings never fail the read.
    }
}

}  // namespace

ProducerFromITranslationSource::ProducerFromITranslationSource(IUnknown* source, TokenIdGenerator* generator)
    : source_(source) {
    SetTokenIdGenerator(generator);
}

ProducerFromITranslationSource::~ProducerFromITranslationSource() = default;

Token ProducerFromITranslationSource::NextToken() {
    Refill();
    Token token = pending_.front();
    pending_.pop_front();
    return token;
}

void ProducerFromITranslationSource::Refill() {
    // Tokens already made are still handed on after a cancel.
    if (!pending_.empty()) return;
    if (canceled_.load()) throw UserCanceledException{};
    if (index_ >= chunk_.size()) {
        index_ = 0;
        ReadChunk();
        if (emailPrefixes_) BlankEMailPrefixes(chunk_);
        chunk_ = ConvertLineBreaksToLF(chunk_, *this);
        std::stable_sort(settings_.begin(), settings_.end(),
                         [](const POSSetting& a, const POSSetting& b) { return a.length > b.length; });
    }
    EmitMarkerTokens(index_);
    if (chunk_.empty()) {
        Queue(tokenIdGenerator_->NewToken(tokentype::EndOfFile));
        return;
    }
    Token word = tokenIdGenerator_->NewToken(tokentype::Word);
    tokenTextStore_->SetText(word, &chunk_[index_], 1);
    Queue(word);
    ++index_;
    handedOn_.fetch_add(1);
    if (preSplit_ && index_ >= chunk_.size()) {
        EmitMarkerTokens(index_);
        Queue(tokenIdGenerator_->NewToken(tokentype::EndOfSentence));
    }
}

void ProducerFromITranslationSource::ReadChunk() {
    // Asked afresh at every read, released after it.
    ComPtr<ITranslationSource> plain = source_.As<ITranslationSource>();
    ComPtr<IPOSSettingTranslationSource> sentences = source_.As<IPOSSettingTranslationSource>();

    Bstr text;
    settings_.clear();
    if (sentences) {
        Variant starts;
        Variant lengths;
        Variant names;
        BSTR received = nullptr;
        HRESULT hr = sentences->ReadSentence(&received, &starts, &lengths, &names);
        text = Bstr::Attach(received);
        if (FAILED(hr)) throw hr;
        if (starts.vt != VT_EMPTY) ReadSettings(starts, lengths, names, settings_);
    } else {
        if (!plain) throw E_NOINTERFACE;
        BSTR received = nullptr;
        HRESULT hr = plain->ReadCharacters(&received);
        text = Bstr::Attach(received);
        if (FAILED(hr)) throw hr;
    }
    chunk_.assign(UpToNul(text.View()));
}

void ProducerFromITranslationSource::EmitMarkerTokens(std::uint32_t) {}

void ProducerFromITranslationSource::BlankEMailPrefixes(std::u16string& text) {
    // Where a line starts does not depend on how the client cut the text into
    // pieces: a piece goes on with the line the previous one left open. Only
    // quotation marks (">") and blanks are a prefix: a dash at a line start
    // opens a list item, a separator line or an option (- item, -----,
    // --verbose), characters of the text to keep.
    for (char16_t& c : text) {
        if (emailLineStart_ && (c == u' ' || c == u'>')) {
            c = u' ';
            continue;
        }
        emailLineStart_ = c == u'\n';
    }
}

void ProducerFromITranslationSource::AdjustOffsets(std::uint32_t position, std::uint32_t delta, bool extend) {
    for (POSSetting& setting : settings_) {
        TextRange range{setting.start, setting.length};
        AdjustTextRange(range, position, delta, extend);
        setting.start = range.start;
        setting.length = range.length;
    }
}

}  // namespace mv
