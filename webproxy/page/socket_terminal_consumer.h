#pragma once
// The end of a page chain: each token's text in the output code page,
// written to the browser's socket through a buffered writer.

#include <memory>
#include <string>

#include "engine/pipeline/terminal_consumer.h"
#include "webproxy/http/buffered_write_socket.h"
#include "webproxy/page/page_text_decoder.h"

namespace mv::page {

class SocketTerminalConsumer : public TerminalConsumer, public CodePageNotifier {
public:
    static constexpr std::size_t kFlushThreshold = 128;

    // Writes to the socket with a 128-byte threshold.
    SocketTerminalConsumer(int socket, Producer* source, TokenTextStore* store);
    // Writes through the given writer (its threshold as set).
    SocketTerminalConsumer(std::unique_ptr<webproxy::AbstractBufferedWriteSocketWrapper> writer, Producer* source,
                           TokenTextStore* store);
    // The writer sends what is still buffered.
    ~SocketTerminalConsumer() override;

    // False once the source gave EOF.
    bool Pump() override;
    // 51932 and 50220 arrive as Shift_JIS, so they are written as 932.
    void SetCodePage(int codePage) override;
    int OutputCodePage() const { return outputCodePage_; }

private:
    void Write(const std::u16string& text);

    std::unique_ptr<webproxy::AbstractBufferedWriteSocketWrapper> writer_;
    int outputCodePage_ = 1252;
    // Characters come one UTF-16 unit per token: a high surrogate waits for
    // its partner so that the pair is converted whole.
    std::u16string heldSurrogate_;
};

}  // namespace mv::page
