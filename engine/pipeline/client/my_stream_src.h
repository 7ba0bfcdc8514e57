#pragma once
// Character sources for the chains that scan a client's text without
// translating it: one Word token per UTF-16 character read through
// ITranslationSource, then EOF.
//
//   MyStreamSrc                        the text as the client sends it
//   MyStreamSrcWithNativeToNL          every line break as one LF
//   ResettableStreamSrcWithNativeToNL  the same, keeping what was read so
//                                      that its owner may step back into it
//
// A failing read is thrown as its HRESULT from NextToken.

#include <cstddef>
#include <string>

#include "engine/pipeline/producer.h"
#include "interfaces/engine.h"
#include "platform/com/com_ptr.h"

namespace mv {

class MyStreamSrc : public Producer {
public:
    // A null source (the client's object does not read text) throws E_FAIL.
    MyStreamSrc(ITranslationSource* source, TokenIdGenerator* generator, TokenTextStore* store);
    ~MyStreamSrc() override;

    Token NextToken() override;
    bool InputAtHand() const override { return position_ < buffer_.size(); }

protected:
    // Reads the next chunk into the buffer and puts the read position at
    // the start of what is new.
    virtual void Refill();
    std::u16string ReadChunk();

    std::u16string buffer_;
    std::size_t position_ = 0;

private:
    ComPtr<ITranslationSource> source_;
};

class MyStreamSrcWithNativeToNL : public MyStreamSrc {
public:
    using MyStreamSrc::MyStreamSrc;

protected:
    void Refill() override;
    // The next chunk with CR LF and CR as LF, an LF that completes the
    // previous chunk's CR dropped; empty at the end of the input.
    std::u16string ReadConvertedChunk();

private:
    bool previousEndedWithCR_ = false;
};

class ResettableStreamSrcWithNativeToNL : public MyStreamSrcWithNativeToNL {
public:
    using MyStreamSrcWithNativeToNL::MyStreamSrcWithNativeToNL;

    // The owner reads and moves within the kept text.
    const std::u16string& Buffer() const { return buffer_; }
    std::size_t ReadPosition() const { return position_; }
    // Clamped to the buffer.
    void SetReadPosition(std::size_t position);
    // Drops characters from the front; the read position moves with them.
    void DropFront(std::size_t count);

protected:
    void Refill() override;
};

}  // namespace mv
