/*
 * Parses an HTTP head into its first line, that line's words and a header list, then lets callers
 * rewrite the address and headers. The three read methods all feed a Reader, which cuts the bytes
 * into lines and gives each to ParseLine. Once reading stops, SplitRequestURI derives host, path
 * and port from the request URI. The first line, request URI and host are separate strings, so a
 * change to the address has to be made in each one that should show it.
 */
#include "webproxy/http/http_message.h"

#include <algorithm>

#include "platform/net/socket_io.h"
#include "webproxy/http/buffered_write_socket.h"
#include "webproxy/http/narrow_text.h"

namespace mv::webproxy {

// Collects lines across receives: a line feed ends a line, a carriage
// return is dropped wherever it stands.
class HTTPMessage::Reader {
public:
    // A null limits pointer turns every check off; the message and the limits must outlive the
    // reader.
    Reader(HTTPMessage& message, const RequestLimits* limits) : message_(message), limits_(limits) {}

    // Takes one received piece; returns where the head ended in it, or npos.
    std::size_t Take(const char* bytes, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            const char c = bytes[i];
            if (c == '\r') continue;
            if (c != '\n') {
                line_.push_back(c);
                continue;
            }
            if (line_.empty()) {
                // The empty line ends the head (even before a first line).
                state_ = State::kDone;
                // The index just past the line feed: for "GET / HTTP/1.0\r\n\r\nab" it is 18,
                // where "ab" starts.
                return i + 1;
            }
            CheckPartialLine();
            // The first line is parsed while the state is still kFirstLine, so it is not counted.
            // A line without a colon does count, though ParseLine drops it.
            if (state_ == State::kHeaders && limits_ && ++headerCount_ > limits_->maxHeaders) {
                throw RequestRejected(431, "Request Header Fields Too Large");
            }
            message_.ParseLine(line_, state_);
            line_.clear();
        }
        // The unfinished line is checked after each piece too, so a sender that never ends its
        // line cannot make line_ grow without bound.
        CheckPartialLine();
        return std::string::npos;
    }

    bool Done() const { return state_ == State::kDone; }

private:
    void CheckPartialLine() const {
        if (!limits_) return;
        if (state_ == State::kFirstLine && line_.size() > limits_->maxRequestLine) {
            throw RequestRejected(414, "Request-URI Too Long");
        }
        if (state_ == State::kHeaders && line_.size() > limits_->maxHeaderLine) {
            throw RequestRejected(431, "Request Header Fields Too Large");
        }
    }

    HTTPMessage& message_;
    const RequestLimits* limits_;
    State state_ = State::kFirstLine;
    std::string line_;
    std::size_t headerCount_ = 0;
};

// Scans from the start on each call and keeps no state, so the caller passes all the bytes
// received so far.
bool RequestHeadArrived(std::string_view bytes, const RequestLimits& limits) {
    std::size_t lines = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = bytes.find('\n', start);
        const std::size_t length = (end == std::string_view::npos ? bytes.size() : end) - start;
        const std::size_t limit = lines == 0 ? limits.maxRequestLine : limits.maxHeaderLine;
        // The extra 1 on the length leaves room for the carriage return, which is still counted
        // here but dropped by the reader. The extra 1 on the lines is the request line: with
        // maxHeaders 8, ten finished lines mean nine headers, one too many.
        if (length > limit + 1 || lines > limits.maxHeaders + 1) return true;
        if (end == std::string_view::npos) return false;
        // An empty line ends the head (as the reader takes it).
        if (length == 0 || (length == 1 && bytes[start] == '\r')) return true;
        ++lines;
        start = end + 1;
    }
}

void HTTPMessage::ReadFromSocket(int socket, std::string& body, const RequestLimits& limits) {
    Reader reader(*this, &limits);
    char buffer[8192];
    while (!reader.Done()) {
        const std::size_t received = net::ReceiveSome(socket, buffer, sizeof buffer);
        // A connection that closes early is no error: the finished lines are kept and an
        // unfinished one is lost.
        if (received == 0) break;
        const std::size_t end = reader.Take(buffer, received);
        // These bytes have already left the socket and could not be received again, so they go to
        // the caller. If the head never ends, body is left as it was.
        if (end != std::string::npos) body.assign(buffer + end, received - end);
    }
    SplitRequestURI();
}

void HTTPMessage::ReadFromBody(HeadSource& source) {
    Reader reader(*this, nullptr);
    char buffer[8192];
    while (!reader.Done()) {
        const std::size_t received = source.ReadHeadBytes(buffer, sizeof buffer);
        if (received == 0) break;
        const std::size_t end = reader.Take(buffer, received);
        // With 8192 bytes received and the head ending at 300, the last 7892 go back to the
        // source.
        if (end != std::string::npos && end < received) source.PutBackHeadBytes(received - end);
    }
    SplitRequestURI();
}

std::string HTTPMessage::ParseHead(std::string_view bytes) {
    Reader reader(*this, nullptr);
    const std::size_t end = reader.Take(bytes.data(), bytes.size());
    SplitRequestURI();
    // An empty result means either that nothing followed the head or that the head did not end.
    return end == std::string::npos ? std::string() : std::string(bytes.substr(end));
}

void HTTPMessage::ParseLine(const std::string& line, State& state) {
    if (state == State::kFirstLine) {
        firstLine_ = line;
        state = State::kHeaders;
        const std::size_t blank = line.find(' ');
        // Without a blank only firstLine_ is set. A response's status line is split in the same
        // way: "HTTP/1.0 200 OK" puts "HTTP/1.0" in method_, "200" in requestURI_ and "OK" in
        // version_.
        if (blank == std::string::npos) return;
        method_ = line.substr(0, blank);
        std::string rest = TrimLeadingSpaceNarrow(std::string_view(line).substr(blank + 1));
        // One leading slash goes, so that "GET /h/a HTTP/1.0" gives the URI "h/a", which SplitURL
        // reads as host "h" and path "/a".
        if (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
        const std::size_t next = rest.find(' ');
        if (next == std::string::npos) {
            requestURI_ = TrimTrailingSpaceNarrow(rest);
        } else {
            requestURI_ = rest.substr(0, next);
            version_ = TrimLeadingSpaceNarrow(std::string_view(rest).substr(next + 1));
        }
        return;
    }
    if (state != State::kHeaders) return;
    // The first colon divides the line, so "Host: h:81" keeps "h:81" whole as its value.
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) return;
    std::string name = line.substr(0, colon);
    MakeLowerNarrowAscii(name);
    AddHeader(name, TrimLeadingSpaceNarrow(std::string_view(line).substr(colon + 1)));
}

void HTTPMessage::SplitRequestURI() {
    const SplitURLParts parts = SplitURL(requestURI_);
    host_ = parts.host;
    path_ = parts.path;
    port_ = parts.port;
}

void HTTPMessage::SetRequestURI(const std::string& uri) {
    requestURI_ = uri;
    SplitRequestURI();
}

std::string HTTPMessage::GetHeader(std::string name) const {
    // Only this lookup lower-cases its argument; RemoveHeader and SetHeader compare the name as
    // given, so their callers must pass it in lower case.
    MakeLowerNarrowAscii(name);
    for (const auto& [key, value] : headers_) {
        if (key == name) return value;
    }
    return {};
}

void HTTPMessage::AddHeader(const std::string& name, const std::string& value) { headers_.emplace_back(name, value); }

void HTTPMessage::RemoveHeader(const std::string& name) {
    std::erase_if(headers_, [&](const auto& header) { return header.first == name; });
}

void HTTPMessage::SetHeader(const std::string& name, const std::string& value) {
    const auto first = std::find_if(headers_.begin(), headers_.end(), [&](const auto& h) { return h.first == name; });
    if (first == headers_.end()) {
        headers_.emplace_back(name, value);
        return;
    }
    // Overwriting in place keeps the header's position, and the removal starts one past it:
    // setting a to 9 in a=1, b=2, a=3 leaves a=9, b=2.
    first->second = value;
    headers_.erase(std::remove_if(first + 1, headers_.end(), [&](const auto& h) { return h.first == name; }),
                   headers_.end());
}

std::string HTTPMessage::HostPortPath() const {
    return host_ + (port_ != 80 ? ":" + std::to_string(port_) : std::string()) + path_;
}

std::string HTTPMessage::TargetHost() const { return AfterLastBar(host_); }

std::string HTTPMessage::CommandPrefix() const { return ThroughLastBar(host_); }

std::string HTTPMessage::TargetHostPortPath() const {
    return TargetHost() + (port_ != 80 ? ":" + std::to_string(port_) : std::string()) + path_;
}

void HTTPMessage::RemoveCommandPrefix() {
    const std::string prefix = CommandPrefix();
    const std::size_t bar = prefix.find('|');
    if (bar == std::string::npos) return;
    // A copy, so erasing from host_ in the loop does not change what is searched for next. A host
    // "x|y|h" becomes "y|h", and another call would take "y|".
    const std::string segment = prefix.substr(0, bar + 1);
    for (std::string* text : {&host_, &firstLine_, &requestURI_}) {
        const std::size_t at = text->find(segment);
        if (at != std::string::npos) text->erase(at, segment.size());
    }
}

void HTTPMessage::ReplaceHost(const std::string& host) {
    for (std::string* text : {&firstLine_, &requestURI_}) {
        const std::size_t at = text->find(host_);
        if (at != std::string::npos) text->replace(at, host_.size(), host);
    }
    // Assigned last because the loop above still searches for the old host.
    host_ = host;
}

void HTTPMessage::WriteHeaders(AbstractBufferedWriteSocketWrapper& writer) const {
    for (const auto& [name, value] : headers_) writer.WriteHeader(name, value);
}

}  // namespace mv::webproxy
