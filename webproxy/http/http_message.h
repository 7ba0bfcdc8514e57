#pragma once
// The head of an HTTP request or response: first line, its three words, the
// host, port and path split from the request URI, and the header list
// (names lower-cased by the parser, in order, repeats kept). The parser never
// refuses a head it cannot understand; it leaves what it cannot read empty.
// Only a browser's request is bounded (RequestLimits): an overlong request
// line, an overlong header line or too many headers are refused with the
// matching status.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mv::webproxy {

class AbstractBufferedWriteSocketWrapper;

struct RequestLimits {
    std::size_t maxRequestLine = 8 * 1024;
    std::size_t maxHeaderLine = 8 * 1024;
    std::size_t maxHeaders = 100;
    std::size_t maxBody = 1024 * 1024;
};

// Whether a browser's first bytes hold its whole request head, or already
// break one of the limits (so that reading can start and refuse it).
bool RequestHeadArrived(std::string_view bytes, const RequestLimits& limits);

// A request the proxy refuses before dispatching it.
class RequestRejected : public std::runtime_error {
public:
    RequestRejected(int status, const char* reason) : std::runtime_error(reason), status_(status) {}
    int Status() const { return status_; }

private:
    int status_;
};

// Where a head is read from: a socket, or a fetched response whose unread
// rest is handed back.
class HeadSource {
public:
    // Up to count bytes; 0 at the end. Throws on failure.
    virtual std::size_t ReadHeadBytes(char* buffer, std::size_t count) = 0;
    // Hands back the last `count` bytes read, to be read again.
    virtual void PutBackHeadBytes(std::size_t count) = 0;

protected:
    ~HeadSource() = default;
};

class HTTPMessage {
public:
    // In the order received, repeats kept (two Set-Cookie lines are two
    // cookies).
    using HeaderList = std::vector<std::pair<std::string, std::string>>;

    // Reads and parses a browser's request head; body receives the bytes
    // that followed the head. Throws mv::net::SocketError on a failed
    // receive and RequestRejected beyond the limits.
    void ReadFromSocket(int socket, std::string& body, const RequestLimits& limits);
    // Reads a fetched response's head; the bytes after it stay unread in the source.
    void ReadFromBody(HeadSource& source);
    // The same over bytes in memory; returns what followed the head.
    std::string ParseHead(std::string_view bytes);

    // The first value of a lower-cased name; empty when absent.
    std::string GetHeader(std::string name) const;
    // After the others, even when the name is there already.
    void AddHeader(const std::string& name, const std::string& value);
    // Every header of a lower-case name.
    void RemoveHeader(const std::string& name);
    // The value of a lower-case name in place of the first one (the others
    // go), or added.
    void SetHeader(const std::string& name, const std::string& value);
    const HeaderList& Headers() const { return headers_; }

    const std::string& FirstLine() const { return firstLine_; }
    const std::string& GetMethod() const { return method_; }
    const std::string& GetRequestURI() const { return requestURI_; }
    const std::string& GetVersion() const { return version_; }
    const std::string& GetHost() const { return host_; }
    const std::string& GetPath() const { return path_; }
    int GetPort() const { return port_; }

    void SetVersion(std::string version) { version_ = std::move(version); }
    // Puts a new request URI in place and splits it again.
    void SetRequestURI(const std::string& uri);

    std::string HostPortPath() const;
    std::string FullURL() const { return "http://" + HostPortPath(); }
    // The host after its last "|" and the command prefix through it.
    std::string TargetHost() const;
    std::string CommandPrefix() const;
    std::string TargetHostPortPath() const;
    // The page's own URL without any command prefix: the key of kept pages.
    std::string TargetURL() const { return "http://" + TargetHostPortPath(); }
    // Removes the command prefix's first segment (through its first "|")
    // once from the host, the first line and the request URI.
    void RemoveCommandPrefix();
    // Puts `host` in place of the host text, in the address and the request line.
    void ReplaceHost(const std::string& host);

    // Every header in list order, through WriteHeader.
    void WriteHeaders(AbstractBufferedWriteSocketWrapper& writer) const;

private:
    enum class State { kFirstLine, kHeaders, kDone };

    class Reader;
    void ParseLine(const std::string& line, State& state);
    void SplitRequestURI();

    std::string firstLine_;
    std::string method_;
    std::string requestURI_;
    std::string version_;
    std::string host_;
    std::string path_;
    int port_ = 80;
    HeaderList headers_;
};

}  // namespace mv::webproxy
