#pragma once
// The running proxy: a loopback listener from the first port up (8080 unless
// a test moves it) whose connections are each served on a thread of their
// own. The bound port is published in the process's server-port slot while
// the listener exists.

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/net/connection_server.h"
#include "webproxy/prefs/proxy_pref_files.h"

namespace mv::webproxy {

// The published port: -1 while no listener has bound one.
std::atomic<int>& ServerPortSlot();

// 8080, or $MEROVANCE_WEBPROXY_FIRST_PORT when set (so that tests and a
// second proxy beside a running one stay apart).
std::uint16_t ProxyFirstPort();

class ProxyListener {
public:
    // Reads the settings and binds; a failed bind leaves a listener that
    // does not listen.
    ProxyListener();
    // Stops and sets the slot back to -1.
    ~ProxyListener();
    ProxyListener(const ProxyListener&) = delete;
    ProxyListener& operator=(const ProxyListener&) = delete;

    // Closes the listening socket, stops every connection and waits for them.
    void Stop();
    bool IsListening() const { return server_ && server_->IsListening(); }
    // The bound port, or -1.
    int Port() const { return port_; }

private:
    ServerSettings settings_;
    std::atomic<int> port_{-1};
    std::unique_ptr<net::ConnectionServer> server_;
};

}  // namespace mv::webproxy
