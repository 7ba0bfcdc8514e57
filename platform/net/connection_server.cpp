#include "platform/net/connection_server.h"

#include <utility>

#include "platform/net/socket_io.h"

namespace mv::net {

Connection::~Connection() { Close(); }

int Connection::Socket() const {
    std::lock_guard lock(mutex_);
    return socket_;
}

bool Connection::StopRequested() const {
    std::lock_guard lock(mutex_);
    return stopRequested_;
}

void Connection::SetStopHook(std::function<void()> hook) {
    std::unique_lock lock(mutex_);
    if (stopRequested_ && hook) {
        lock.unlock();
        hook();
        return;
    }
    stopHook_ = std::move(hook);
}

void Connection::Close() noexcept {
    std::lock_guard lock(mutex_);
    if (socket_ < 0) return;
    ShutdownSocket(socket_);
    CloseSocket(socket_);
    socket_ = -1;
}

void Connection::RequestStop() {
    std::function<void()> hook;
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
        ShutdownSocket(socket_);
        hook = std::move(stopHook_);
        stopHook_ = nullptr;
    }
    if (hook) hook();
}

ConnectionServer::ConnectionServer(ConnectionHandler handler, ConnectionServerOptions options)
    : handler_(std::move(handler)), options_(options) {
    if (options_.maxConnections == 0) options_.maxConnections = 1;
}

ConnectionServer::~ConnectionServer() { Stop(); }

std::uint16_t ConnectionServer::Start(const std::function<void(std::uint16_t)>& onBound) {
    const std::uint16_t port = listener_.BindAndListen(options_.firstPort, options_.lastPort);
    if (onBound) onBound(port);
    acceptThread_ = std::thread([this] { AcceptLoop(); });
    return port;
}

void ConnectionServer::AcceptLoop() {
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return stopping_ || live_.size() < options_.maxConnections; });
            if (stopping_) break;
        }
        const int socket = listener_.Accept();
        if (socket < 0) break;
        auto connection = std::make_shared<Connection>(socket);
        try {
            if (options_.ioTimeoutMs != 0) SetIoTimeouts(socket, options_.ioTimeoutMs);
            std::lock_guard lock(mutex_);
            if (stopping_) break;
            live_.insert(connection);
            workers_.Run([this, connection] { Serve(connection); });
        } catch (...) {
            // No thread: the connection is closed unanswered.
            std::lock_guard lock(mutex_);
            live_.erase(connection);
        }
    }
}

void ConnectionServer::Serve(std::shared_ptr<Connection> connection) {
    try {
        handler_(*connection);
    } catch (...) {
        // A handler's failure ends only its own connection.
    }
    connection->Close();
    std::lock_guard lock(mutex_);
    live_.erase(connection);
    connection.reset();
    // Notified under the lock: Stop may destroy the server right after.
    changed_.notify_all();
}

void ConnectionServer::Stop() {
    std::set<std::shared_ptr<Connection>> live;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        live = live_;
        changed_.notify_all();
    }
    listener_.Shutdown();
    if (acceptThread_.joinable()) acceptThread_.join();
    listener_.Close();
    for (const auto& connection : live) connection->RequestStop();
    live.clear();
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return live_.empty(); });
}

std::size_t ConnectionServer::LiveConnections() const {
    std::lock_guard lock(mutex_);
    return live_.size();
}

}  // namespace mv::net
