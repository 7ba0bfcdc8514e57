/*
 * Pulls one token per Pump call, converts its text to the output code page and hands the bytes to
 * the buffered writer. The code page is read at each conversion, so SetCodePage affects only text
 * written after it. A high surrogate at the end of a text stays in heldSurrogate_ until the next
 * text, EOF or destruction.
 */
#include "webproxy/page/socket_terminal_consumer.h"

#include "engine/pipeline/producer.h"
#include "engine/pipeline/token_id_generator.h"
#include "engine/pipeline/token_text_store.h"
#include "platform/win32/codepage.h"

namespace mv::page {
namespace {

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

}  // namespace

SocketTerminalConsumer::SocketTerminalConsumer(int socket, Producer* source, TokenTextStore* store)
    : SocketTerminalConsumer(std::make_unique<webproxy::BufferedWriteSocketWrapper>(socket), source, store) {
    writer_->SetFlushThreshold(kFlushThreshold);
}

SocketTerminalConsumer::SocketTerminalConsumer(std::unique_ptr<webproxy::AbstractBufferedWriteSocketWrapper> writer,
                                               Producer* source, TokenTextStore* store)
    : writer_(std::move(writer)) {
    SetSource(source);
    SetTokenTextStore(store);
}

// Covers a chain abandoned before EOF. The writer is a member, so it is still alive here, and an
// exception must not leave a destructor.
SocketTerminalConsumer::~SocketTerminalConsumer() {
    if (!heldSurrogate_.empty()) {
        try {
            writer_->Write(ToNarrow(heldSurrogate_, static_cast<UINT>(outputCodePage_)));
        } catch (...) {
            // The writer's own destructor reports nothing either.
        }
    }
}

void SocketTerminalConsumer::SetCodePage(int codePage) {
    outputCodePage_ = codePage == 51932 || codePage == 50220 ? 932 : codePage;
}

// Example: D83D alone is held and nothing is written; when DE00 follows, the two are converted
// together. Converted separately, neither half would be a character.
void SocketTerminalConsumer::Write(const std::u16string& text) {
    std::u16string whole = heldSurrogate_ + text;
    heldSurrogate_.clear();
    if (!whole.empty() && IsHighSurrogate(whole.back())) {
        heldSurrogate_ = whole.back();
        whole.pop_back();
    }
    if (whole.empty()) return;
    const std::string bytes = ToNarrow(whole, static_cast<UINT>(outputCodePage_));
    if (!bytes.empty()) writer_->Write(bytes);
}

bool SocketTerminalConsumer::Pump() {
    const Token token = Source()->NextToken();
    if (TokenTypeOf(token) == tokentype::EndOfFile) {
        // No partner can come any more, so the lone surrogate is converted as it is.
        if (!heldSurrogate_.empty()) {
            writer_->Write(ToNarrow(heldSurrogate_, static_cast<UINT>(outputCodePage_)));
            heldSurrogate_.clear();
        }
        return false;
    }
    const char16_t* text = nullptr;
    std::size_t length = 0;
    if (tokenTextStore_ != nullptr && tokenTextStore_->GetTextAndLength(token, &text, &length)) {
        Write(std::u16string(text, length));
    }
    // Written: nothing refers to it any more.
    TokenIdGenerator* generator = Source()->GetTokenIdGenerator();
    // Release comes only after Write, because the text was read from the store under this token.
    if (generator != nullptr && tokenTextStore_ != nullptr && generator->Recycling())
        ReleaseToken(token, *generator, *tokenTextStore_);
    return true;
}

}  // namespace mv::page
