/*
 * Checks LoopbackListener and the socket functions with both ends of a connection in one process.
 * A test binds a listener in a port range of its own, connects a client and accepts it on the same
 * thread, which works because the kernel completes the connection from the listen queue. Only the
 * blocked accept needs a second thread.
 */
#include "platform/net/loopback_listener.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "platform/net/socket_io.h"

namespace mv::net {
namespace {

int ConnectTo(std::uint16_t port) { return ConnectToLoopback(port); }

TEST(LoopbackListenerTest, SkipsPortsInUseAndListensOnLoopbackOnly) {
    LoopbackListener first;
    const std::uint16_t port = first.BindAndListen(20000, 65535);
    LoopbackListener second;
    // The search starts at the very port that the first listener holds, so success means a higher
    // one was chosen.
    EXPECT_GT(second.BindAndListen(port, 65535), port);

    sockaddr_in bound{};
    socklen_t size = sizeof bound;
    const int client = ConnectTo(port);
    ASSERT_GE(client, 0);
    const int accepted = first.Accept();
    ASSERT_GE(accepted, 0);
    // The accepted socket's local address shows which interface the connection came in on.
    ASSERT_EQ(0, ::getsockname(accepted, reinterpret_cast<sockaddr*>(&bound), &size));
    EXPECT_EQ(htonl(INADDR_LOOPBACK), bound.sin_addr.s_addr);
    CloseSocket(accepted);
    CloseSocket(client);
}

TEST(LoopbackListenerTest, RangeWithEveryPortTakenThrows) {
    LoopbackListener held;
    const std::uint16_t port = held.BindAndListen(21000, 65535);
    LoopbackListener other;
    // A range of one port, already held, leaves nothing to move on to.
    EXPECT_THROW(other.BindAndListen(port, port), SocketError);
    EXPECT_FALSE(other.IsListening());
}

TEST(LoopbackListenerTest, ShutdownWakesABlockedAccept) {
    LoopbackListener listener;
    listener.BindAndListen(22000, 65535);
    int result = 0;
    std::thread waiter([&] { result = listener.Accept(); });
    // Gives the thread time to block in Accept. If it is late, the expected result is still -1, as
    // the last check shows.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    listener.Shutdown();
    waiter.join();
    // The join orders the thread's write before this read, so a plain int is enough.
    EXPECT_EQ(-1, result);
    EXPECT_FALSE(listener.IsListening());
    EXPECT_EQ(-1, listener.Accept());
}

TEST(SocketIoTest, SendToAClosedPeerFailsWithoutSignal) {
    LoopbackListener listener;
    const std::uint16_t port = listener.BindAndListen(23000, 65535);
    const int client = ConnectTo(port);
    const int accepted = listener.Accept();
    CloseSocket(client);
    // A hundred blocks of 64 KiB are about 6.5 MB.
    const std::string block(1 << 16, 'x');
    // The first sends may still be buffered; the peer's reset ends them.
    EXPECT_THROW(
        for (int i = 0; i < 100; ++i) SendAll(accepted, block), SocketError);
    CloseSocket(accepted);
}

TEST(SocketIoTest, ReceiveTimesOut) {
    LoopbackListener listener;
    const std::uint16_t port = listener.BindAndListen(24000, 65535);
    const int client = ConnectTo(port);
    const int accepted = listener.Accept();
    SetIoTimeouts(accepted, 100);
    char byte;
    try {
        ReceiveSome(accepted, &byte, 1);
        ADD_FAILURE() << "no time-out";
    } catch (const SocketError& e) {
        EXPECT_TRUE(e.Error() == EAGAIN || e.Error() == EWOULDBLOCK) << e.what();
    }
    CloseSocket(accepted);
    CloseSocket(client);
}

}  // namespace
}  // namespace mv::net
