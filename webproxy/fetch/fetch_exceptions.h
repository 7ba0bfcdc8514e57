#pragma once
// What the fetcher throws to the request road; each becomes an error page.

#include <string>

namespace mv::webproxy::SimpleURLFetcher {

// The server (or the outer proxy) named by host could not be reached.
class ConnectException {
public:
    explicit ConnectException(std::string host) : host_(std::move(host)) {}
    const std::string& Host() const { return host_; }

private:
    std::string host_;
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
