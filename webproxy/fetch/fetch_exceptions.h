#pragma once
// What the fetcher throws to the request road; each becomes an error page.

#include <string>

namespace mv::webproxy::SimpleURLFetcher {

// Why a server gave no usable response head: each has its own error page.
enum class ConnectFailure {
    kTimedOut,     // no answer in time
    kRefused,      // nothing listens on the port
    kUnknownHost,  // the name has no address
    kBadResponse,  // an answer that is no HTTP head, or a head too large
};

// The server (or the outer proxy) named by host could not be reached, or
// sent no usable head.
class ConnectException {
public:
    explicit ConnectException(std::string host, ConnectFailure failure = ConnectFailure::kTimedOut)
        : host_(std::move(host)), failure_(failure) {}
    const std::string& Host() const { return host_; }
    ConnectFailure Failure() const { return failure_; }

private:
    std::string host_;
    ConnectFailure failure_;
};

class FailedToConnectException : public ConnectException {
public:
    using ConnectException::ConnectException;
};

// A page-cache name that the cache does not (or no longer) hold.
class CLSIDNoLongerInCache {};

}  // namespace mv::webproxy::SimpleURLFetcher

namespace mv::webproxy {

// A read given up because the connection is being stopped.
class ReadCancelled {};

}  // namespace mv::webproxy
