/*
 * Turns the client's text into single-character tokens, pulling a new chunk when the buffer is
 * used up. NextToken drives everything: it calls the virtual Refill, which decides whether new
 * text replaces the buffer or is added to it and whether line breaks are converted.
 */
#include "engine/pipeline/client/my_stream_src.h"

#include <algorithm>

#include "engine/pipeline/client/text_offset_adjuster.h"
#include "engine/pipeline/token_id_generator.h"
#include "engine/pipeline/token_text_store.h"
#include "platform/com/bstr.h"

namespace mv {

MyStreamSrc::MyStreamSrc(ITranslationSource* source, TokenIdGenerator* generator, TokenTextStore* store)
    : source_(source) {
    if (!source) throw E_FAIL;
    SetTokenIdGenerator(generator);
    SetTokenTextStore(store);
}

MyStreamSrc::~MyStreamSrc() = default;

std::u16string MyStreamSrc::ReadChunk() {
    Bstr chunk;
    const HRESULT result = source_->ReadCharacters(chunk.ReleaseAndGetAddressOf());
    if (FAILED(result)) throw result;
    return std::u16string(BstrView(chunk.Get()));
}

void MyStreamSrc::Refill() {
    buffer_ = ReadChunk();
    position_ = 0;
}

Token MyStreamSrc::NextToken() {
    if (position_ >= buffer_.size()) Refill();
    // Still nothing after a refill means the client sent an empty chunk. Another call asks the
    // client again.
    if (position_ >= buffer_.size()) return tokenIdGenerator_->NewToken(tokentype::EndOfFile);
    const char16_t c = buffer_[position_++];
    if (c == 0) return tokenIdGenerator_->NewToken(tokentype::EndOfFile);
    const Token token = tokenIdGenerator_->NewToken(tokentype::Word);
    tokenTextStore_->SetText(token, &c, 1);
    return token;
}

std::u16string MyStreamSrcWithNativeToNL::ReadConvertedChunk() {
    // A chunk holding only the LF of a pair split across reads converts to
    // nothing, which is not the end of the input: read on.
    for (;;) {
        const std::u16string chunk = ReadChunk();
        std::u16string_view text(chunk);
        if (previousEndedWithCR_ && !text.empty() && text.front() == u'\n') text.remove_prefix(1);
        // Taken from the raw chunk, not from the trimmed text. Chunks "a CR" and "LF b" give "a
        // LF" and "b".
        previousEndedWithCR_ = !chunk.empty() && chunk.back() == u'\r';
        if (chunk.empty() || !text.empty()) {
            TextOffsetAdjuster nothingRecorded;
            return ConvertLineBreaksToLF(text, nothingRecorded);
        }
    }
}

void MyStreamSrcWithNativeToNL::Refill() {
    buffer_ = ReadConvertedChunk();
    position_ = 0;
}

void ResettableStreamSrcWithNativeToNL::Refill() {
    // Set before the append, so reading resumes at the first new character and the text already
    // read stays in front of it.
    position_ = buffer_.size();
    buffer_ += ReadConvertedChunk();
}

void ResettableStreamSrcWithNativeToNL::SetReadPosition(std::size_t position) {
    position_ = std::min(position, buffer_.size());
}

void ResettableStreamSrcWithNativeToNL::DropFront(std::size_t count) {
    count = std::min(count, buffer_.size());
    buffer_.erase(0, count);
    // With the position at 5, dropping 3 leaves 2; with the position at 2, it becomes 0.
    position_ = position_ > count ? position_ - count : 0;
}

}  // namespace mv
