#pragma once
// What the page tests share: a body from a string and a socket's contents.

#include <fcntl.h>
#include <sys/socket.h>

#include <string>

#include "webproxy/page/page_text_decoder.h"

namespace mv::webproxy::testing {

class StringBody : public page::PageBodySource {
public:
    explicit StringBody(std::string bytes) : bytes_(std::move(bytes)) {}
    std::int64_t Remaining() override { return static_cast<std::int64_t>(bytes_.size() - at_); }
    std::size_t Read(char* buffer, std::size_t maximum) override {
        const std::size_t count = bytes_.copy(buffer, maximum, at_);
        at_ += count;
        return count;
    }

private:
    std::string bytes_;
    std::size_t at_ = 0;
};

// Everything the socket has received so far (its writer has finished).
inline std::string ReadAll(int socket) {
    ::fcntl(socket, F_SETFL, O_NONBLOCK);
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = ::recv(socket, buffer, sizeof buffer, 0)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
    return out;
}

}  // namespace mv::webproxy::testing
