#pragma once
// The events of one socket for the thread that uses it: Wait(mask) blocks
// until the socket is ready for one of the mask's events or another thread
// has set one with SetEvents. A wake-up descriptor lets SetEvents reach a
// thread blocked in poll. Closing pattern of every owner, under its socket
// lock: SetEvents(kClose), Select(-1, 0), ShutdownSocket, forget the socket;
// the descriptor itself is closed when its owner's thread has ended.
#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>

namespace mv::mail {

struct CannotSetSocketException {};

class AsyncSocketNotifier {
public:
    static constexpr int kRead = 1;
    static constexpr int kWrite = 2;
    static constexpr int kOutOfBand = 4;
    static constexpr int kAccept = 8;
    static constexpr int kConnect = 16;
    static constexpr int kClose = 32;

    // Throws CreateEventException when the wake-up descriptor cannot be made.
    AsyncSocketNotifier();
    ~AsyncSocketNotifier();
    AsyncSocketNotifier(const AsyncSocketNotifier&) = delete;
    AsyncSocketNotifier& operator=(const AsyncSocketNotifier&) = delete;

    // Watches the socket (made non-blocking); socket -1 or mask 0 forgets it.
    // Each Wait asks the socket for its own mask. CannotSetSocketException
    // when the socket cannot be set.
    void Select(int socket, int mask);
    static constexpr int kTimedOut = -1;

    // The position, among the mask's bits in bit order, of the event that
    // ended the wait; callers look at their socket again anyway. kTimedOut
    // when `milliseconds` (not negative) passed first.
    int Wait(int mask, int milliseconds = -1);
    void SetEvents(int mask);

private:
    int TakePending(int mask);

    // Changed by the closing thread while the owner waits.
    std::atomic<int> socket_{-1};
    int wake_ = -1;
    std::atomic<int> pending_{0};
};

// The closing pattern on an owner's socket, under the owner's lock; nothing
// when it is closed already.
void CloseOwnedSocket(std::mutex& lock, int& socket, AsyncSocketNotifier& notifier);
// Waits for the mask on the owner's socket; the socket, or -1 when it was
// closed before or during the wait. `timedOut`, when given, tells whether
// `milliseconds` passed first.
int WaitOnOwnedSocket(std::mutex& lock, const int& socket, AsyncSocketNotifier& notifier, int mask,
                      int milliseconds = -1, bool* timedOut = nullptr);

// Both directions of the socket shut, so that every thread waiting on it wakes.
void ShutdownSocket(int socket);

// Sends every byte, waiting on the notifier (write or close) while the socket
// cannot take more; throws SocketWriteError when the connection fails.
struct SocketWriteError {};
void SendAll(int socket, AsyncSocketNotifier& notifier, const char* data, std::size_t length);

}  // namespace mv::mail
