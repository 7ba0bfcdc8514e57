/*
 * Lets a thread block in poll until its socket is ready or another thread raises an event.
 * SetEvents records the event in an atomic mask and then writes to an eventfd; Wait looks at the
 * mask before each poll, so an event raised before the wait began is still found. The free
 * functions build on this: closing and waiting share the owner's mutex around the descriptor, and
 * SendAll waits whenever the socket is full. An owner's socket is only shut down here, not closed.
 */
#include "mailproxy/server/async_socket_notifier.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>

#include "platform/win32/sync_event.h"

namespace mv::mail {
namespace {

constexpr int kAllEvents = 63;

// The position of `bit` among the bits of `mask`, in bit order.
int IndexOf(int mask, int bit) {
    // With kRead | kClose (33), kRead is at 0 and kClose at 1.
    int index = 0;
    for (int b = 1; b < bit; b <<= 1)
        if (mask & b) ++index;
    return index;
}

}  // namespace

// Non-blocking, so that neither the write in SetEvents nor the read in Wait can stall.
AsyncSocketNotifier::AsyncSocketNotifier() : wake_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    if (wake_ < 0) throw CreateEventException{};
}

AsyncSocketNotifier::~AsyncSocketNotifier() {
    if (wake_ >= 0) close(wake_);
}

void AsyncSocketNotifier::Select(int socket, int mask) {
    if (socket == -1 || mask == 0) {
        socket_ = -1;
        return;
    }
    // The present flags are read first so that adding O_NONBLOCK keeps them. The mask is not
    // stored, and a failure leaves the earlier socket in place.
    const int flags = fcntl(socket, F_GETFL);
    if (flags < 0 || fcntl(socket, F_SETFL, flags | O_NONBLOCK) < 0) throw CannotSetSocketException{};
    socket_ = socket;
}

void AsyncSocketNotifier::SetEvents(int mask) {
    // The bit goes in before the wake-up; the other way round, a waiter could wake, find nothing
    // and sleep again. EAGAIN means the counter is full, so the descriptor is readable anyway.
    pending_.fetch_or(mask & kAllEvents);
    const std::uint64_t one = 1;
    if (write(wake_, &one, sizeof one) < 0 && errno != EAGAIN) throw SetEventException{};
}

int AsyncSocketNotifier::TakePending(int mask) {
    int pending = pending_.load();
    for (;;) {
        const int hit = pending & mask;
        if (!hit) return 0;
        // Takes the lowest matching bit and leaves the rest for later calls: 33 gives 1 first,
        // then 32. A failed exchange reloads `pending`, so bits set meanwhile are kept.
        const int bit = hit & -hit;
        if (pending_.compare_exchange_weak(pending, pending & ~bit)) return bit;
    }
}

int AsyncSocketNotifier::Wait(int mask, int milliseconds) {
    // Fixed once, so that interruptions and wake-ups meant for others do not lengthen the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(milliseconds, 0));
    for (;;) {
        if (const int bit = TakePending(mask)) return IndexOf(mask, bit);
        const int socket = socket_.load();
        pollfd fds[2] = {{wake_, POLLIN, 0}, {socket, 0, 0}};
        nfds_t count = 1;
        if (socket != -1) {
            // What this waiter asks for, whatever the socket was selected for:
            // a sender waits for room on a socket selected for reading, and a
            // reader's data must not end a sender's wait.
            if (mask & (kRead | kAccept | kOutOfBand)) fds[1].events |= POLLIN;
            if (mask & (kWrite | kConnect)) fds[1].events |= POLLOUT;
            if (mask == kClose) fds[1].events |= POLLRDHUP;
            count = 2;
        }
        int timeout = -1;
        if (milliseconds >= 0) {
            // Rounded up, or a remainder below a millisecond would become a poll timeout of 0 and
            // spin. A wait of 0 looks at the pending events but does not poll.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return kTimedOut;
            timeout = static_cast<int>(left.count());
        }
        const int ready = poll(fds, count, timeout);
        if (ready < 0) {
            if (errno == EINTR) continue;
            // Reports the lowest event asked for, so that the caller turns to its socket.
            return IndexOf(mask, mask & -mask);
        }
        if (ready == 0) continue;  // the deadline is looked at above
        if (fds[0].revents) {
            if (const int bit = TakePending(mask)) return IndexOf(mask, bit);
            // Not for this waiter: take the wake-up only when nothing else is pending.
            if (pending_.load() == 0) {
                // A SetEvents just before this read is not lost to this waiter: its bit is already
                // set, and the loop checks the bits before it polls again.
                std::uint64_t value = 0;
                static_cast<void>(read(wake_, &value, sizeof value));
            }
        }
        if (count == 2 && fds[1].revents) {
            const short events = fds[1].revents;
            // poll reports hang-ups and errors unasked. Without kClose in the mask they count as
            // readiness below, so the caller's next socket call meets them.
            if ((events & (POLLHUP | POLLERR | POLLNVAL | POLLRDHUP)) && (mask & kClose)) return IndexOf(mask, kClose);
            if (events & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
                if (mask & kRead) return IndexOf(mask, kRead);
                if (mask & kAccept) return IndexOf(mask, kAccept);
                if (mask & kOutOfBand) return IndexOf(mask, kOutOfBand);
            }
            if (events & (POLLOUT | POLLHUP | POLLERR | POLLNVAL)) {
                if (mask & kWrite) return IndexOf(mask, kWrite);
                if (mask & kConnect) return IndexOf(mask, kConnect);
            }
        }
    }
}

void CloseOwnedSocket(std::mutex& lock, int& socket, AsyncSocketNotifier& notifier) {
    std::lock_guard<std::mutex> guard(lock);
    if (socket < 0) return;
    notifier.SetEvents(AsyncSocketNotifier::kClose);
    notifier.Select(-1, 0);
    ShutdownSocket(socket);
    socket = -1;
}

int WaitOnOwnedSocket(std::mutex& lock, const int& socket, AsyncSocketNotifier& notifier, int mask,
                      int milliseconds, bool* timedOut) {
    {
        // The lock is not held during the wait, or CloseOwnedSocket could not get in to end it.
        // The socket is therefore read again afterwards. `timedOut` stays untouched when the
        // socket was closed beforehand.
        std::lock_guard<std::mutex> guard(lock);
        if (socket < 0) return -1;
    }
    const bool late = notifier.Wait(mask, milliseconds) == AsyncSocketNotifier::kTimedOut;
    if (timedOut) *timedOut = late;
    std::lock_guard<std::mutex> guard(lock);
    return socket;
}

void ShutdownSocket(int socket) {
    // The descriptor stays open, so its number cannot be reused while another thread still holds a
    // copy.
    if (socket >= 0) shutdown(socket, SHUT_RDWR);
}

void SendAll(int socket, AsyncSocketNotifier& notifier, const char* data, std::size_t length) {
    while (length > 0) {
        // MSG_NOSIGNAL turns a broken connection into an error instead of SIGPIPE. The result of
        // Wait is ignored because the next send shows whether there is room or the socket was
        // shut.
        const ssize_t sent = send(socket, data, length, MSG_NOSIGNAL);
        if (sent > 0) {
            data += sent;
            length -= static_cast<std::size_t>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            notifier.Wait(AsyncSocketNotifier::kWrite | AsyncSocketNotifier::kClose);
            continue;
        }
        throw SocketWriteError{};
    }
}

}  // namespace mv::mail
