#pragma once
// A TCP server on 127.0.0.1: one thread accepts, and every accepted
// connection is served on a thread of its own (kept for later connections), at most a fixed number at a
// time. With a request test, a connection first waits in a gate (one thread
// watching every such socket, no thread of its own) until what the client
// sent makes a whole request head, and is closed when it does not within
// the head time; so idle and slowly sending clients hold no connection
// thread and cannot lock others out. Ready connections beyond the cap wait
// in the gate for a free thread. Stopping wakes every
// blocked call: the listening socket and each connection's socket are shut
// down, and each connection's stop hook runs; only the thread that owns a
// socket closes it. Stop returns once every connection thread has ended, so
// handlers should bound their own waits (sockets get send and receive
// time-outs for that).

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/net/loopback_listener.h"
#include "platform/net/worker_pool.h"

namespace mv::net {

struct ConnectionServerOptions {
    std::uint16_t firstPort = 8080;
    std::uint16_t lastPort = 65535;
    std::size_t maxConnections = 64;
    // Send and receive time-out of every accepted socket; 0 for none.
    unsigned ioTimeoutMs = 60000;
    // Whether the bytes received so far (peeked, not taken) make a request
    // the handler can start on; empty: every connection is served at once.
    std::function<bool(std::string_view)> requestComplete;
    // The time from accepting to a complete request; 0 for none.
    unsigned headTimeoutMs = 10000;
    // Connections accepted and waiting at most; further ones wait in the
    // listen queue.
    std::size_t maxWaiting = 4096;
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

    // Accepted connections not handed to a thread yet.
    std::size_t WaitingConnections() const;

private:
    struct Waiting {
        int socket;
        std::chrono::steady_clock::time_point deadline;
        bool ready;
    };

    void AcceptLoop();
    void GateLoop();
    // Whether the socket's bytes so far make a request (or it will get none).
    bool RequestArrived(int socket) const;
    // Hands ready connections to threads while the cap allows; under mutex_.
    void DispatchReady();
    void Serve(std::shared_ptr<Connection> connection);
    void WakeGate() noexcept;

    ConnectionHandler handler_;
    ConnectionServerOptions options_;
    LoopbackListener listener_;
    std::thread acceptThread_;
    std::thread gateThread_;
    int wake_ = -1;  // an eventfd that wakes the gate

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::set<std::shared_ptr<Connection>> live_;
    std::vector<Waiting> waiting_;
    bool stopping_ = false;
    // Last, so that its workers have ended before anything else goes.
    WorkerPool workers_;
};

}  // namespace mv::net
