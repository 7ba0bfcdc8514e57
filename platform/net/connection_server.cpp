/*
 * Takes accepted sockets through two collections: waiting_ until a request is ready, then live_
 * while a pool worker runs the handler. The accept and gate threads both hand sockets over through
 * DispatchReady, while Serve frees its place and wakes the gate to do so. One mutex guards both
 * collections and stopping_; changed_ tells AcceptLoop that waiting_ may have room and Stop that
 * live_ may be empty. Stop joins the accept and gate threads before it asks the live connections
 * to end.
 */
#include "platform/net/connection_server.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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
    // A hook that arrives after the stop is run here and not stored, since RequestStop has already
    // taken what was there. The lock is released first, so the hook never runs under the mutex.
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
    // The -1 makes the destructor's Close harmless after the one in Serve; by then the system may
    // have given the same number to another socket.
    socket_ = -1;
}

void Connection::RequestStop() {
    std::function<void()> hook;
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
        ShutdownSocket(socket_);
        // Moving the hook out makes it run once even when a stop is requested twice, and lets it
        // run after the lock is released.
        hook = std::move(stopHook_);
        stopHook_ = nullptr;
    }
    if (hook) hook();
}

ConnectionServer::ConnectionServer(ConnectionHandler handler, ConnectionServerOptions options)
    : handler_(std::move(handler)), options_(options) {
    // With a cap of 0 the loop in DispatchReady would never hand over a connection.
    if (options_.maxConnections == 0) options_.maxConnections = 1;
}

ConnectionServer::~ConnectionServer() {
    Stop();
    if (wake_ >= 0) ::close(wake_);
}

std::uint16_t ConnectionServer::Start(const std::function<void(std::uint16_t)>& onBound) {
    // Made before the threads, because the gate polls it. It is non-blocking so that the gate's
    // draining read ends instead of waiting. If binding throws, a later Start uses the same
    // descriptor again.
    if (wake_ < 0) {
        wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wake_ < 0) throw SocketError("eventfd failed", errno);
    }
    const std::uint16_t port = listener_.BindAndListen(options_.firstPort, options_.lastPort, 128);
    if (onBound) onBound(port);
    gateThread_ = std::thread([this] { GateLoop(); });
    acceptThread_ = std::thread([this] { AcceptLoop(); });
    return port;
}

void ConnectionServer::WakeGate() noexcept {
    // The count stays readable until the gate reads it, so a wake sent between two polls is not
    // lost.
    const std::uint64_t one = 1;
    // A full counter wakes the gate all the same.
    if (wake_ >= 0 && ::write(wake_, &one, sizeof one) < 0) return;
}

void ConnectionServer::AcceptLoop() {
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            // Only this thread adds to waiting_, so checking for room before accepting keeps the
            // list within maxWaiting.
            changed_.wait(lock, [this] { return stopping_ || waiting_.size() < options_.maxWaiting; });
            if (stopping_) break;
        }
        const int socket = listener_.Accept();
        if (socket < 0) break;
        try {
            if (options_.ioTimeoutMs != 0) SetIoTimeouts(socket, options_.ioTimeoutMs);
        } catch (...) {
            CloseSocket(socket);
            continue;
        }
        std::lock_guard lock(mutex_);
        // The stop may have come during Accept. The socket is in no list yet, so it has to be
        // closed here.
        if (stopping_) {
            CloseSocket(socket);
            break;
        }
        const auto now = std::chrono::steady_clock::now();
        // Without a request test the entry starts out ready and can go to a worker straight away.
        // Otherwise the gate must be woken, as its current poll does not include this socket.
        waiting_.push_back({socket, now + std::chrono::milliseconds(options_.headTimeoutMs),
                            !options_.requestComplete});
        DispatchReady();
        WakeGate();
    }
}

bool ConnectionServer::RequestArrived(int socket) const {
    // A head larger than this is the handler's to refuse.
    static constexpr std::size_t kEnough = 64 * 1024;
    std::string bytes(kEnough, '\0');
    const ssize_t got = ::recv(socket, bytes.data(), bytes.size(), MSG_PEEK | MSG_DONTWAIT);
    // Nothing to read yet keeps the connection waiting; a real socket error counts as arrived, so
    // the handler meets it.
    if (got < 0) return errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
    if (got == 0 || static_cast<std::size_t>(got) >= kEnough) return true;
    return options_.requestComplete(std::string_view(bytes.data(), static_cast<std::size_t>(got)));
}

void ConnectionServer::DispatchReady() {
    // Goes in order of arrival, passing over entries that are not ready. With a cap of 64, 63 live
    // and two ready, the first is handed over and the second stays.
    for (auto at = waiting_.begin(); at != waiting_.end() && live_.size() < options_.maxConnections;) {
        if (!at->ready) {
            ++at;
            continue;
        }
        auto connection = std::make_shared<Connection>(at->socket);
        at = waiting_.erase(at);
        try {
            live_.insert(connection);
            workers_.Run([this, connection] { Serve(connection); });
        } catch (...) {
            // No thread: the connection is closed unanswered.
            live_.erase(connection);
        }
    }
    // Needed even when nothing was handed over, because the gate may just have dropped expired
    // entries and made room.
    changed_.notify_all();
}

void ConnectionServer::GateLoop() {
    std::vector<pollfd> polled;
    for (;;) {
        polled.assign(1, pollfd{wake_, POLLIN, 0});
        int timeout = -1;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) break;
            const auto now = std::chrono::steady_clock::now();
            for (const Waiting& waiting : waiting_) {
                // A ready entry waits for a worker, not for data; polling it would make poll
                // return at once, over and over.
                if (waiting.ready) continue;
                polled.push_back(pollfd{waiting.socket, POLLIN | POLLRDHUP, 0});
                if (options_.headTimeoutMs == 0) continue;
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(waiting.deadline - now).count();
                // The cast drops the fraction, so one is added to avoid waking just before the
                // deadline: 250.7 ms left gives 251. A deadline 5 ms past gives -4, clamped to 0.
                const int wait = static_cast<int>(std::clamp<long long>(left + 1, 0, 60000));
                timeout = timeout < 0 ? wait : std::min(timeout, wait);
            }
        }
        ::poll(polled.data(), polled.size(), timeout);
        std::uint64_t count = 0;
        while (::read(wake_, &count, sizeof count) > 0) {
        }
        std::lock_guard lock(mutex_);
        if (stopping_) break;
        const auto now = std::chrono::steady_clock::now();
        for (const pollfd& entry : polled) {
            if (entry.fd == wake_ || entry.revents == 0) continue;
            const auto found = std::find_if(waiting_.begin(), waiting_.end(),
                                            [&](const Waiting& waiting) { return waiting.socket == entry.fd; });
            // A client that has sent all it will send is served with what it sent.
            if (found != waiting_.end() && !found->ready) {
                found->ready = (entry.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0 || RequestArrived(found->socket);
            }
        }
        // No whole request in time: closed without an answer.
        std::erase_if(waiting_, [&](const Waiting& waiting) {
            // Checked after readiness, so a request found complete in this round is served even if
            // its deadline has just passed.
            if (waiting.ready || options_.headTimeoutMs == 0 || now < waiting.deadline) return false;
            ShutdownSocket(waiting.socket);
            CloseSocket(waiting.socket);
            return true;
        });
        DispatchReady();
    }
    std::lock_guard lock(mutex_);
    // These sockets have no Connection to close them.
    for (const Waiting& waiting : waiting_) CloseSocket(waiting.socket);
    waiting_.clear();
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
    // A free thread for a connection waiting in the gate.
    WakeGate();
    // Notified under the lock: Stop may destroy the server right after.
    changed_.notify_all();
}

void ConnectionServer::Stop() {
    std::set<std::shared_ptr<Connection>> live;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // The copy is complete: both dispatching threads test stopping_ under this mutex before
        // they add to live_.
        live = live_;
        changed_.notify_all();
    }
    listener_.Shutdown();
    WakeGate();
    if (acceptThread_.joinable()) acceptThread_.join();
    if (gateThread_.joinable()) gateThread_.join();
    // Closed only after the join, since Accept uses the descriptor without holding the listener's
    // lock.
    listener_.Close();
    // Called without mutex_, which Serve needs in order to leave live_.
    for (const auto& connection : live) connection->RequestStop();
    live.clear();
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return live_.empty(); });
}

std::size_t ConnectionServer::WaitingConnections() const {
    std::lock_guard lock(mutex_);
    return waiting_.size();
}

std::size_t ConnectionServer::LiveConnections() const {
    std::lock_guard lock(mutex_);
    return live_.size();
}

}  // namespace mv::net
