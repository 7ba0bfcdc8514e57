#include "webproxy/http/length_first_writer.h"

#include <exception>
#include <utility>

#include "platform/net/socket_io.h"

namespace mv::webproxy {

LengthFirstWriter::LengthFirstWriter(int socket, std::string head, std::size_t window)
    : socket_(socket), head_(std::move(head)), exceptionsAtStart_(std::uncaught_exceptions()) {
    // Up to the window the base class holds the body; reaching it sends.
    SetFlushThreshold(window);
}

LengthFirstWriter::~LengthFirstWriter() {
    ending_ = std::uncaught_exceptions() == exceptionsAtStart_;
    FlushQuietly();
    if (headSent_) return;
    try {
        const std::size_t none = 0;
        SendHead(nullptr, 0, ending_ ? &none : nullptr);
    } catch (...) {
        // The client went away; nothing more to do.
    }
}

void LengthFirstWriter::SendBytes(const char* bytes, std::size_t count) {
    if (headSent_) {
        net::SendAll(socket_, bytes, count);
        return;
    }
    SendHead(bytes, count, ending_ ? &count : nullptr);
}

void LengthFirstWriter::SendHead(const char* bytes, std::size_t count, const std::size_t* length) {
    std::string first = length != nullptr ? HeadWithLength(head_, *length) : std::move(head_);
    head_.clear();
    headSent_ = true;
    // One send for a page that fits: head and body leave together.
    first.append(bytes, count);
    net::SendAll(socket_, first);
}

std::string HeadWithLength(const std::string& head, std::size_t length) {
    const std::size_t end = head.size() >= 2 && head.compare(head.size() - 2, 2, "\r\n") == 0 ? head.size() - 2 : head.size();
    std::string out = head.substr(0, end);
    out += "Content-Length: " + std::to_string(length) + "\r\n";
    out.append(head, end, std::string::npos);
    return out;
}

}  // namespace mv::webproxy
