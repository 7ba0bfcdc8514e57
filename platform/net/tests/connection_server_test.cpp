/*
 * Runs a ConnectionServer against real loopback sockets: the test thread plays the clients while
 * handlers run on the server's threads. Each test starts the server, connects to the port that
 * Start returns, and mostly learns that a handler has finished by reading until the server closes
 * the socket. Handlers report back through atomics captured by reference, so those are declared
 * before the server and outlive it.
 */
#include "platform/net/connection_server.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/socket_io.h"

namespace mv::net {
namespace {

using namespace std::chrono_literals;

int ConnectTo(std::uint16_t port) { return ConnectToLoopback(port); }

// Returns what came before the stream ended or failed; the two look alike to the caller. It blocks
// until then, so a test gets past it only if the server ends the connection.
std::string ReadAll(int socket) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
        if (n <= 0) return text;
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

// The defaults are roomy, so a test meets the connection cap or the time-out only when it asks for
// a smaller one.
ConnectionServerOptions Options(std::size_t cap = 8, unsigned timeoutMs = 10000) {
    ConnectionServerOptions options;
    options.firstPort = 25000;
    options.maxConnections = cap;
    options.ioTimeoutMs = timeoutMs;
    return options;
}

TEST(ConnectionServerTest, EachConnectionIsServedOnItsOwnThreadAndClosed) {
    std::atomic<int> concurrent{0}, most{0};
    ConnectionServer server(
        [&](Connection& connection) {
            const int now = ++concurrent;
            // Raises the peak without losing a higher one stored by another handler. A failed
            // exchange reloads seen: with now 3 and seen 1, if another thread stores 4 first, seen
            // becomes 4 and the loop ends without writing.
            for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
            }
            // Keeps the handler busy long enough for the other clients to arrive while it runs.
            std::this_thread::sleep_for(100ms);
            SendAll(connection.Socket(), "hello");
            --concurrent;
        },
        Options());
    const std::uint16_t port = server.Start();
    std::vector<int> clients;
    for (int i = 0; i < 4; ++i) clients.push_back(ConnectTo(port));
    for (int client : clients) {
        EXPECT_EQ("hello", ReadAll(client));  // ends: the server closed the socket
        CloseSocket(client);
    }
    // Four handlers may overlap, but only two are demanded, since a slow machine can stagger the
    // threads.
    EXPECT_GE(most.load(), 2);
    server.Stop();
    EXPECT_EQ(0u, server.LiveConnections());
}

TEST(ConnectionServerTest, TheCapHoldsFurtherConnectionsBack) {
    std::atomic<int> concurrent{0}, most{0};
    ConnectionServer server(
        [&](Connection&) {
            const int now = ++concurrent;
            for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
            }
            std::this_thread::sleep_for(50ms);
            --concurrent;
        },
        Options(2));
    const std::uint16_t port = server.Start();
    std::vector<int> clients;
    for (int i = 0; i < 6; ++i) clients.push_back(ConnectTo(port));
    for (int client : clients) {
        // The handler sends nothing, so this merely waits for the close; after the last client the
        // peak is final.
        ReadAll(client);
        CloseSocket(client);
    }
    // An exact match checks both sides: six clients must fill the two places, and no third handler
    // may ever run beside them.
    EXPECT_EQ(2, most.load());
}

TEST(ConnectionServerTest, StopWakesAHandlerBlockedOnItsPeerAndRunsTheHook) {
    std::atomic<bool> hookRan{false}, receiveFailedOrEnded{false};
    ConnectionServer server(
        [&](Connection& connection) {
            connection.SetStopHook([&] { hookRan = true; });
            char byte;
            try {
                // The client sends nothing, so this ends through Stop or through the ten-second
                // time-out, and the two-second bound below rules out the latter.
                ReceiveSome(connection.Socket(), &byte, 1);
            } catch (const SocketError&) {
            }
            receiveFailedOrEnded = true;
        },
        Options());
    const std::uint16_t port = server.Start();
    const int client = ConnectTo(port);
    while (server.LiveConnections() == 0) std::this_thread::sleep_for(5ms);
    const auto start = std::chrono::steady_clock::now();
    server.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_TRUE(hookRan);
    // Read after Stop has returned, so this also checks that Stop waits for the handler to run to
    // its end.
    EXPECT_TRUE(receiveFailedOrEnded);
    EXPECT_FALSE(server.IsListening());
    EXPECT_EQ(-1, ConnectTo(port));
    CloseSocket(client);
}

// The server is given 200 ms for socket I/O and the client stays silent, so the handler's receive
// has to throw.
TEST(ConnectionServerTest, AStalledPeerTimesOut) {
    std::atomic<bool> timedOut{false};
    ConnectionServer server(
        [&](Connection& connection) {
            char byte;
            try {
                ReceiveSome(connection.Socket(), &byte, 1);
            } catch (const SocketError&) {
                timedOut = true;
            }
        },
        Options(8, 200));
    const std::uint16_t port = server.Start();
    const int client = ConnectTo(port);
    // Waits for the server's close, which is expected after the handler has ended, so the flag can
    // be checked right away.
    EXPECT_EQ("", ReadAll(client));
    EXPECT_TRUE(timedOut);
    CloseSocket(client);
}

TEST(ConnectionServerTest, IdleAndSlowClientsWaitInTheGateWithoutLockingOthersOut) {
    // Two threads at most; a request is a line ending in "\n".
    ConnectionServerOptions options = Options(2);
    options.headTimeoutMs = 1500;
    // Tells the server when enough bytes have come for a handler; until a newline arrives the
    // connection should stay in the gate.
    options.requestComplete = [](std::string_view bytes) { return bytes.find('\n') != std::string_view::npos; };
    std::atomic<int> served{0};
    ConnectionServer server(
        [&](Connection& connection) {
            char line[64];
            const std::size_t got = ReceiveSome(connection.Socket(), line, sizeof line);
            ++served;
            SendAll(connection.Socket(), "got " + std::string(line, got));
        },
        options);
    const std::uint16_t port = server.Start();
    // Ten idle clients and ten that send a byte now and then.
    std::vector<int> idle, slow;
    for (int i = 0; i < 10; ++i) idle.push_back(ConnectTo(port));
    for (int i = 0; i < 10; ++i) slow.push_back(ConnectTo(port));
    for (int client : slow) SendAll(client, "G");
    while (server.WaitingConnections() < 20) std::this_thread::sleep_for(5ms);
    // All twenty are waiting, yet neither of the two handler places is taken.
    EXPECT_EQ(0u, server.LiveConnections());
    // Others are served at once, several of them at a time.
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < 3; ++round) {
        std::vector<int> clients;
        for (int i = 0; i < 4; ++i) {
            clients.push_back(ConnectTo(port));
            SendAll(clients.back(), "GET\n");
        }
        for (int client : clients) {
            EXPECT_EQ("got GET\n", ReadAll(client));
            CloseSocket(client);
        }
        // Adds another byte without a newline, so the slow clients stay active but their requests
        // remain incomplete.
        for (int client : slow) SendAll(client, "E");
    }
    // The bound lies below the 1500 ms head time, so the rounds cannot have passed by waiting for
    // the idle clients to be thrown out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    // Three rounds of four complete requests.
    EXPECT_EQ(12, served.load());
    // The head time ends the idle and the slow alike, unanswered.
    for (int client : slow) SendAll(client, "T");
    for (const std::vector<int>* clients : {&idle, &slow}) {
        for (int client : *clients) {
            EXPECT_EQ("", ReadAll(client));
            CloseSocket(client);
        }
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_EQ(0u, server.WaitingConnections());
    // Still twelve: none of the twenty incomplete requests reached the handler, not even when its
    // time ran out.
    EXPECT_EQ(12, served.load());
}

TEST(ConnectionServerTest, StopWithoutConnectionsReturnsAtOnce) {
    ConnectionServer server([](Connection&) {}, Options());
    server.Start();
    const auto start = std::chrono::steady_clock::now();
    server.Stop();
    // A second Stop on a stopped server must return quickly too.
    server.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
}

}  // namespace
}  // namespace mv::net
