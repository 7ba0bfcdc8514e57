/*
 * Collects outgoing bytes in one string and passes them to the subclass's SendBytes as a single
 * block, either on Flush or as soon as a write brings the buffer to the threshold.
 */
#include "webproxy/http/buffered_write_socket.h"

#include <cctype>

#include "platform/net/socket_io.h"

namespace mv::webproxy {

void AbstractBufferedWriteSocketWrapper::Write(const void* bytes, std::size_t count) {
    buffer_.append(static_cast<const char*>(bytes), count);
    // The whole buffer goes, not just the threshold's worth: with a threshold of 10 and 8 bytes
    // held, writing 5 more sends 13.
    if (threshold_ != 0 && buffer_.size() >= threshold_) Flush();
}

void AbstractBufferedWriteSocketWrapper::WriteHeader(std::string_view name, std::string_view value) {
    std::string line = CapitalizeHeaderName(name);
    line.append(": ").append(value).append("\r\n");
    Write(line);
}

void AbstractBufferedWriteSocketWrapper::Flush() {
    if (buffer_.empty()) return;
    std::string pending;
    pending.swap(buffer_);
    // Emptied first: bytes that failed to go are not sent again.
    SendBytes(pending.data(), pending.size());
    pending.clear();
    // Reached only when the send did not throw; the emptied string gives its memory back for the
    // next writes.
    if (buffer_.capacity() < pending.capacity()) buffer_.swap(pending);
}

void AbstractBufferedWriteSocketWrapper::FlushQuietly() noexcept {
    try {
        Flush();
    } catch (...) {
    }
}

void BufferedWriteSocketWrapper::SendBytes(const char* bytes, std::size_t count) {
    net::SendAll(socket_, bytes, count);
}

std::string CapitalizeHeaderName(std::string_view name) {
    std::string out(name);
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (i == 0 || out[i - 1] == '-') out[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[i])));
    }
    return out;
}

}  // namespace mv::webproxy
