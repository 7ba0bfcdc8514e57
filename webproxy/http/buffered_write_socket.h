#pragma once
// The one way the proxy writes to a socket: small writes collect in a buffer
// and leave at Flush, at destruction, or once a threshold is reached.

#include <cstddef>
#include <string>
#include <string_view>

namespace mv::webproxy {

class AbstractBufferedWriteSocketWrapper {
public:
    AbstractBufferedWriteSocketWrapper() = default;
    // Flushes; a failure is swallowed here.
    virtual ~AbstractBufferedWriteSocketWrapper() = default;
    AbstractBufferedWriteSocketWrapper(const AbstractBufferedWriteSocketWrapper&) = delete;
    AbstractBufferedWriteSocketWrapper& operator=(const AbstractBufferedWriteSocketWrapper&) = delete;

    // 0: bytes leave only at Flush.
    void SetFlushThreshold(std::size_t threshold) { threshold_ = threshold; }
    void Write(const void* bytes, std::size_t count);
    void Write(std::string_view text) { Write(text.data(), text.size()); }
    // "Name: value" CRLF, the name's first letter and each letter after a
    // "-" upper-cased; the line is written whole, however long.
    void WriteHeader(std::string_view name, std::string_view value);
    void Flush();

protected:
    // Called by the subclass's destructor, which owns the send.
    void FlushQuietly() noexcept;
    virtual void SendBytes(const char* bytes, std::size_t count) = 0;

private:
    std::string buffer_;
    std::size_t threshold_ = 0;
};

// Sends with mv::net::SendAll (no SIGPIPE; a failure throws SocketError).
class BufferedWriteSocketWrapper final : public AbstractBufferedWriteSocketWrapper {
public:
    explicit BufferedWriteSocketWrapper(int socket) : socket_(socket) {}
    ~BufferedWriteSocketWrapper() override { FlushQuietly(); }

private:
    void SendBytes(const char* bytes, std::size_t count) override;

    int socket_;
};

// The header name as it goes out.
std::string CapitalizeHeaderName(std::string_view name);

}  // namespace mv::webproxy
