#pragma once
// A listening TCP socket on 127.0.0.1 only, bound to the first port of a
// range that no one else holds.

#include <cstdint>
#include <mutex>

namespace mv::net {

class LoopbackListener {
public:
    LoopbackListener() = default;
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    // Binds the first port from firstPort to lastPort that is not in use and
    // listens; returns the port. A port in use is skipped; any other failure,
    // or a range with every port in use, throws SocketError.
    std::uint16_t BindAndListen(std::uint16_t firstPort, std::uint16_t lastPort, int backlog = 16);

    // The next connection's descriptor, owned by the caller; -1 once the
    // listener has been shut down or closed.
    int Accept();

    // Wakes a blocked Accept and makes every later one fail; callable from
    // any thread. The descriptor stays open until Close or destruction.
    void Shutdown() noexcept;
    void Close() noexcept;

    bool IsListening() const;

private:
    mutable std::mutex mutex_;
    int socket_ = -1;
    bool shut_ = false;
};

}  // namespace mv::net
