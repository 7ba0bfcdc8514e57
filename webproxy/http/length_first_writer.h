#pragma once
// A response whose body is made as it is sent (a page re-encoded on its way)
// has no length to give up front, so it would end only with the connection,
// which clients cannot tell from a connection that broke. This writer holds
// the head and the body's first bytes: a body that ends within the window
// leaves with its Content-Length; a longer one leaves without, as it is made.

#include <cstddef>
#include <string>

#include "webproxy/http/buffered_write_socket.h"

namespace mv::webproxy {

class LengthFirstWriter final : public AbstractBufferedWriteSocketWrapper {
public:
    // `head`: the status line and headers with the blank line that ends them.
    LengthFirstWriter(int socket, std::string head, std::size_t window);
    // Sends what is held: with its length when the body is complete, that
    // is, unless an exception is ending the writer's work.
    ~LengthFirstWriter() override;

private:
    void SendBytes(const char* bytes, std::size_t count) override;
    // The head (with a length when `length` is given) and then `bytes`.
    void SendHead(const char* bytes, std::size_t count, const std::size_t* length);

    int socket_;
    std::string head_;
    bool headSent_ = false;
    bool ending_ = false;
    int exceptionsAtStart_;
};

// `head` with "Content-Length: length" added before its blank line.
std::string HeadWithLength(const std::string& head, std::size_t length);

}  // namespace mv::webproxy
