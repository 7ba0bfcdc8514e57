#include "engine/pipeline/client/producer_from_translation_source.h"

#include <algorithm>
#include <cstring>

#include "engine/pipeline/token_id_generator.h"
#include "engine/pipeline/token_text_store.h"
#include "engine/pipeline/user_canceled_exception.h"
#include "interfaces/engine.h"
#include "platform/com/safearray.h"

namespace mv {
namespace {

std::u16string_view UpToNul(std::u16string_view text) { return text.substr(0, text.find(u'\0')); }

// One array of a part-of-speech setting, accessed while this lives. Any
// failure is thrown as an HRESULT, which the reader swallows.
class SettingArray {
public:
    explicit SettingArray(const VARIANT& value) {
        if ((value.vt & VT_ARRAY) == 0 || (value.vt & VT_BYREF) != 0 || !value.parray ||
            SafeArrayGetDim(value.parray) != 1)
            throw E_INVALIDARG;
        SAFEARRAY* array = value.parray;
        LONG lower = 0;
        LONG upper = 0;
        HRESULT hr = SafeArrayGetLBound(array, 1, &lower);
        if (SUCCEEDED(hr)) hr = SafeArrayGetUBound(array, 1, &upper);
        if (SUCCEEDED(hr)) hr = SafeArrayGetVartype(array, &type_);
        if (FAILED(hr)) throw hr;
        // The array's own element type decides how it is read, and it must be
        // the one the VARIANT claims.
        if (type_ != (value.vt & VT_TYPEMASK)) throw DISP_E_BADVARTYPE;
        count_ = upper < lower ? 0 : static_cast<std::size_t>(static_cast<std::int64_t>(upper) - lower + 1);
        elementSize_ = SafeArrayGetElemsize(array);
        void* data = nullptr;
        hr = SafeArrayAccessData(array, &data);
        if (FAILED(hr)) throw hr;
        array_ = array;
        data_ = static_cast<const unsigned char*>(data);
    }
    SettingArray(const SettingArray&) = delete;
    SettingArray& operator=(const SettingArray&) = delete;
    ~SettingArray() { SafeArrayUnaccessData(array_); }

    std::size_t Count() const { return count_; }

    // Starts and lengths: 32-bit elements read as unsigned.
    void RequireNumbers() const {
        if (elementSize_ != 4) throw E_INVALIDARG;
    }
    std::uint32_t Number(std::size_t i) const {
        std::uint32_t value;
        std::memcpy(&value, data_ + i * 4, sizeof value);
        return value;
    }

    // Names: BSTRs, directly or inside VARIANTs; nothing else is text.
    void RequireNames() const {
        if (type_ != VT_BSTR && type_ != VT_VARIANT) throw DISP_E_BADVARTYPE;
    }
    std::u16string Name(std::size_t i) const {
        if (type_ == VT_BSTR) return std::u16string(UpToNul(BstrView(reinterpret_cast<const BSTR*>(data_)[i])));
        const VARIANT& element = reinterpret_cast<const VARIANT*>(data_)[i];
        if (element.vt != VT_BSTR) throw DISP_E_BADVARTYPE;
        return std::u16string(UpToNul(BstrView(element.bstrVal)));
    }

private:
    SAFEARRAY* array_ = nullptr;
    const unsigned char* data_ = nullptr;
    VARTYPE type_ = VT_EMPTY;
    std::size_t count_ = 0;
    UINT elementSize_ = 0;
};

// Appends the settings of the three arrays; stops at the first failure and
// keeps what was read before it.
void ReadSettings(const VARIANT& starts, const VARIANT& lengths, const VARIANT& names,
                  std::vector<POSSetting>& settings) {
    try {
        SettingArray startArray(starts);
        SettingArray lengthArray(lengths);
        SettingArray nameArray(names);
        startArray.RequireNumbers();
        lengthArray.RequireNumbers();
        nameArray.RequireNames();
        if (startArray.Count() != lengthArray.Count() || startArray.Count() != nameArray.Count()) throw E_INVALIDARG;
        for (std::size_t i = 0; i < startArray.Count(); ++i)
            settings.push_back({startArray.Number(i), lengthArray.Number(i), nameArray.Name(i)});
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
    // pieces: a piece goes on with the line the previous one left open.
    for (char16_t& c : text) {
        if (emailLineStart_ && (c == u' ' || c == u'-' || c == u'>')) {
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
