// A browser's request head read from random bytes arriving over a socket in
// random pieces, under small limits: no crash, no hang; a head that is read
// keeps to the limits, and what the proxy then does with its address (the
// command prefix, the target, a new request URI) holds up too.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/net/socket_io.h"
#include "webproxy/http/http_message.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// The socket pair of one run, closed when it ends.
struct Pair {
    Pair() { Check(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) == 0); }
    ~Pair() {
        ::close(ends[0]);
        if (ends[1] >= 0) ::close(ends[1]);
    }
    int ends[2] = {-1, -1};
};

void Exercise(mv::webproxy::HTTPMessage& message) {
    static_cast<void>(message.HostPortPath());
    static_cast<void>(message.TargetHostPortPath());
    static_cast<void>(message.CommandPrefix());
    static_cast<void>(message.GetHeader("host"));
    message.RemoveCommandPrefix();
    message.SetRequestURI(message.GetRequestURI());
    message.ReplaceHost(message.TargetHost());
    message.SetHeader("connection", "close");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::size_t piece = 1 + data[0] % 31;  // the size of each arrival
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    mv::webproxy::RequestLimits limits;
    limits.maxRequestLine = 256;
    limits.maxHeaderLine = 128;
    limits.maxHeaders = 8;
    limits.maxBody = 512;

    static_cast<void>(mv::webproxy::RequestHeadArrived(input, limits));

    // The head as the proxy reads a fetched response's: never refused.
    {
        mv::webproxy::HTTPMessage message;
        const std::string rest = message.ParseHead(input);
        Check(rest.size() <= input.size());
        Exercise(message);
    }

    // The browser's side: the bytes written in pieces, then the end.
    Pair pair;
    for (std::size_t at = 0; at < input.size(); at += piece) {
        const std::string_view arrival = input.substr(at, piece);
        Check(::send(pair.ends[1], arrival.data(), arrival.size(), MSG_NOSIGNAL) ==
              static_cast<ssize_t>(arrival.size()));
    }
    ::close(pair.ends[1]);
    pair.ends[1] = -1;
    mv::webproxy::HTTPMessage message;
    std::string body;
    try {
        message.ReadFromSocket(pair.ends[0], body, limits);
    } catch (const mv::webproxy::RequestRejected& rejected) {
        Check(rejected.Status() >= 400 && rejected.Status() < 600);
        return 0;
    } catch (const mv::net::SocketError&) {
        return 0;
    }
    Check(message.FirstLine().size() <= limits.maxRequestLine);
    Check(message.Headers().size() <= limits.maxHeaders);
    Check(body.size() <= input.size());
    Exercise(message);
    return 0;
}
