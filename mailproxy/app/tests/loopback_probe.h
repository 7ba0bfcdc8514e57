#pragma once
// Ports for the proxy under test and a connect probe.

#include <unistd.h>

#include <cstdint>

#include "platform/net/loopback_listener.h"
#include "platform/net/socket_io.h"

namespace mv::mail::testing {

// A port nobody listens on now, from a range of this test process (the
// tests run in parallel); `base` keeps test programs apart.
inline std::uint16_t FreePort(unsigned base = 30000) {
    const auto first = static_cast<std::uint16_t>(base + (::getpid() % 1000) * 20);
    net::LoopbackListener probe;
    const std::uint16_t port = probe.BindAndListen(first, static_cast<std::uint16_t>(first + 19));
    probe.Close();
    return port;
}

inline bool Accepts(std::uint16_t port) {
    const int socket = net::ConnectToLoopback(port);
    if (socket < 0) return false;
    close(socket);
    return true;
}

}  // namespace mv::mail::testing
