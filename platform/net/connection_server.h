#pragma once
// A TCP server on 127.0.0.1: one thread accepts, and every accepted
// connection is served on a thread of its own (kept for later connections), at most a fixed number at a
// time (further connections wait in the listen queue). Stopping wakes every
// blocked call: the listening socket and each connection's socket are shut
// down, and each connection's stop hook runs; only the thread that owns a
// socket closes it. Stop returns once every connection thread has ended, so
// handlers should bound their own waits (sockets get send and receive
// time-outs for that).

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "platform/net/loopback_listener.h"
#include "platform/net/worker_pool.h"

namespace mv::net {

struct ConnectionServerOptions {
    std::uint16_t firstPort = 8080;
    std::uint16_t lastPort = 65535;
    std::size_t maxConnections = 64;
    // Send and receive time-out of every accepted socket; 0 for none.
    unsigned ioTimeoutMs = 60000;
};

// One accepted connection, seen by its handler.
class Connection {
public:
    explicit Connection(int socket) : socket_(socket) {}
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The descriptor; -1 once closed.
    int Socket() const;
    bool StopRequested() const;
    // Runs (on the stopping thread) when a stop is requested; at once when
    // one was requested already. Replaces the previous hook; an empty
    // function removes it. The hook must not call back into the connection.
    void SetStopHook(std::function<void()> hook);
    // Shuts down and closes the socket (the owner's call; later calls do nothing).
    void Close() noexcept;

    // Shuts the socket down and runs the stop hook.
    void RequestStop();

private:
    mutable std::mutex mutex_;
    int socket_;
    bool stopRequested_ = false;
    std::function<void()> stopHook_;
};

using ConnectionHandler = std::function<void(Connection&)>;

class ConnectionServer {
public:
    ConnectionServer(ConnectionHandler handler, ConnectionServerOptions options);
    ~ConnectionServer();
    ConnectionServer(const ConnectionServer&) = delete;
    ConnectionServer& operator=(const ConnectionServer&) = delete;

    // Binds (see LoopbackListener::BindAndListen, which throws) and starts
    // accepting; returns the bound port. onBound, when given, learns the
    // port before the first connection is accepted.
    std::uint16_t Start(const std::function<void(std::uint16_t)>& onBound = {});
    // Stops accepting, asks every connection to stop and waits for them all.
    // Idempotent.
    void Stop();

    bool IsListening() const { return listener_.IsListening(); }
    std::size_t LiveConnections() const;

private:
    void AcceptLoop();
    void Serve(std::shared_ptr<Connection> connection);

    ConnectionHandler handler_;
    ConnectionServerOptions options_;
    LoopbackListener listener_;
    std::thread acceptThread_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::set<std::shared_ptr<Connection>> live_;
    bool stopping_ = false;
    // Last, so that its workers have ended before anything else goes.
    WorkerPool workers_;
};

}  // namespace mv::net
