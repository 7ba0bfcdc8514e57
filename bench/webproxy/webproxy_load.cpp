// Requests per second and mean latency through this proxy and through
// tinyproxy, driven by wrk over loopback for a fixed time with one request
// per connection, both fetching the same 10 KB page from one local upstream.
// Prints both rates and latencies, the errors, this proxy's overhead against
// tinyproxy and its latency as a multiple of tinyproxy's (target: at most
// 1.5, no connect, read, write, timeout or status errors). Read errors are
// also shown apart: wrk counts a reset and a response that ends only with
// the connection (one without a length) as one.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include MV_WEBPROXY_LINE_HEADER
#include "platform/net/connection_server.h"
#include "platform/net/socket_io.h"
#include "testsupport/temp_dir.h"
#include "webproxy/proxy/proxy_listener.h"
#include "webproxy/tests/tinyproxy.h"

namespace {

// Figures parsed from one wrk report. A field whose line is absent from the report stays zero, so
// zero requests per second can also mean that wrk did not run. `errors` already includes
// `readErrors`; the two must not be added together.
struct Result {
    double requestsPerSecond = 0;
    double latencyMilliseconds = 0;
    long errors = 0;
    long readErrors = 0;
    std::string raw;
};

// Blocks until wrk exits, then picks the figures out of its printed report. wrk connects to the
// proxy's port, while the script makes the request path the absolute upstream URL, which is the
// form a client sends to an HTTP proxy.
Result Drive(std::uint16_t proxyPort, const std::string& target, const std::string& script, int seconds) {
    Result result;
    // Standard error is merged into the captured text, so a complaint from wrk itself ends up in
    // `raw`, which `main` prints when this proxy's rate is zero.
    result.raw = mv::webproxy::testing::Shell("wrk -t2 -c16 -d" + std::to_string(seconds) + "s -s " + script + " http://127.0.0.1:" +
                       std::to_string(proxyPort) + "/ 2>&1");
    std::smatch match;
    if (std::regex_search(result.raw, match, std::regex(R"(Requests/sec:\s+([0-9.]+))")))
        result.requestsPerSecond = std::stod(match[1]);
    if (std::regex_search(result.raw, match, std::regex(R"(Latency\s+([0-9.]+)(us|ms|s)\b)"))) {
        // wrk picks the unit by magnitude, so all are brought to milliseconds: 850.00us becomes
        // 0.85, 1.20s becomes 1200. The match takes the first number after the word, which is the
        // average column.
        const double scale = match[2] == "us" ? 0.001 : match[2] == "s" ? 1000.0 : 1.0;
        result.latencyMilliseconds = std::stod(match[1]) * scale;
    }
    // wrk prints this line and the socket line below only when there was something to count, so no
    // match means no such errors.
    if (std::regex_search(result.raw, match, std::regex(R"(Non-2xx or 3xx responses:\s+(\d+))")))
        result.errors += std::stol(match[1]);
    if (std::regex_search(result.raw, match,
                          std::regex(R"(Socket errors: connect (\d+), read (\d+), write (\d+), timeout (\d+))"))) {
        // With "connect 0, read 3, write 1, timeout 2", `readErrors` becomes 3 and `errors` grows
        // by 6, on top of the bad statuses already added above.
        result.readErrors = std::stol(match[2]);
        result.errors += std::stol(match[1]) + result.readErrors + std::stol(match[3]) + std::stol(match[4]);
    }
    // The URL reaches wrk through the script file, so the parameter is only marked as used here.
    static_cast<void>(target);
    return result;
}

// The slowest of `count` page requests made one after another while 1,000
// idle clients and 64 that send a byte every few seconds hold connections.
double SlowestRequestInACrowd(std::uint16_t proxyPort, const std::string& target, int count) {
    std::vector<int> idle, slow;
    // A failed connect leaves a negative number in the list. It is kept, and the loops below skip
    // it when sending and closing.
    for (int k = 0; k < 1000; ++k) idle.push_back(mv::net::ConnectToLoopback(proxyPort));
    for (int k = 0; k < 64; ++k) {
        slow.push_back(mv::net::ConnectToLoopback(proxyPort));
        // One letter is the start of a request that never gets its blank line, so the proxy has to
        // go on waiting for the rest of the head.
        if (slow.back() >= 0) mv::net::SendAll(slow.back(), "G");
    }
    double slowest = 0;
    for (int k = 0; k < count; ++k) {
        // The clock starts before the connect, so time spent waiting for the proxy to accept is
        // part of the figure.
        const auto start = std::chrono::steady_clock::now();
        const int socket = mv::net::ConnectToLoopback(proxyPort);
        std::string answer;
        if (socket >= 0) {
            try {
                mv::net::SendAll(socket, "GET " + target + " HTTP/1.0\r\n\r\n");
                char buffer[16384];
                // Reads until the proxy closes the connection, since the loop does not look at
                // Content-Length. A proxy that kept the connection open would stall the
                // measurement here.
                for (std::size_t n; (n = mv::net::ReceiveSome(socket, buffer, sizeof buffer)) > 0;) answer.append(buffer, n);
            } catch (const mv::net::SocketError&) {
                // Counted as a failed request below.
            }
            mv::net::CloseSocket(socket);
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Any answer that does not begin with a 200 status, including an empty one after a failed
        // connect, counts as 1e9 seconds. One failed request therefore pushes the maximum past the
        // one-second target in `main`.
        slowest = std::max(slowest, answer.rfind("HTTP/1.0 200", 0) == 0 ? seconds : 1e9);
        for (int client : slow) {
            // Sends on rounds 9, 19 and 29 of 30. With the pause below, each slow client adds a
            // byte about once a second, or less often when requests are slow.
            if (client >= 0 && k % 10 == 9) mv::net::SendAll(client, "E");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The crowd is released only after the last timed request, so every measurement is made with
    // the connections still held.
    for (const std::vector<int>* clients : {&idle, &slow}) {
        for (int client : *clients) {
            if (client >= 0) mv::net::CloseSocket(client);
        }
    }
    return slowest;
}

}  // namespace

// Exit status 0 means the targets were met, 1 that one was missed, and 2 that the measurement
// could not be made because a tool is absent or a proxy did not start. The optional argument is
// the length of each measured run in seconds.
int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 5;
    if (!mv::webproxy::testing::Tinyproxy::Installed() || mv::webproxy::testing::Shell("command -v wrk").empty()) {
        std::cerr << "mv_webproxy_load: needs wrk and tinyproxy (tools/setup installs them)\n";
        return 2;
    }
    // Declared before the servers, so it is destroyed after them and the registry path stays valid
    // while they run.
    mv::testing::TempDir folder;
    ::setenv("MEROVANCE_REGISTRY", (folder.path() / "registry").c_str(), 1);

    // The announced length must equal the body's size. It lets the receiver recognise the end of
    // the response without relying on the close, which wrk would count as a read error.
    const std::string page = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: 10240\r\n\r\n" +
                             std::string(10240, 'p');
    mv::net::ConnectionServerOptions options;
    options.firstPort = 47000;
    options.maxConnections = 256;
    // The handler holds `page` by reference, so `page` has to outlive the server; its earlier
    // declaration ensures that.
    mv::net::ConnectionServer upstream(
        [&page](mv::net::Connection& connection) {
            char buffer[8192];
            std::string request;
            // The head may arrive in several pieces, so it is collected until the blank line. A
            // peer that closes first gets no answer.
            while (request.find("\r\n\r\n") == std::string::npos) {
                const std::size_t n = mv::net::ReceiveSome(connection.Socket(), buffer, sizeof buffer);
                if (n == 0) return;
                request.append(buffer, n);
            }
            mv::net::SendAll(connection.Socket(), page);
        },
        options);
    const std::uint16_t upstreamPort = upstream.Start();
    const std::string target = "http://127.0.0.1:" + std::to_string(upstreamPort) + "/page.html";
    const std::string script = (folder.path() / "proxy.lua").string();
    // The temporary stream is closed at the end of the statement, so the script is complete on
    // disk before wrk reads it.
    std::ofstream(script) << "wrk.path = \"" << target << "\"\nwrk.headers[\"Connection\"] = \"close\"\n";

    ::setenv("MEROVANCE_WEBPROXY_FIRST_PORT", "47100", 1);
    // The listener is already listening once constructed, so the registry and port variables have
    // to be set before this line.
    mv::webproxy::ProxyListener proxy;
    mv::webproxy::testing::Tinyproxy tinyproxy(mv::webproxy::testing::FreePort(0));
    if (!proxy.IsListening() || !tinyproxy.Ready()) {
        std::cerr << "mv_webproxy_load: a proxy did not start\n";
        return 2;
    }
    // Warm both, then measure one after the other.
    Drive(static_cast<std::uint16_t>(proxy.Port()), target, script, 1);
    Drive(tinyproxy.Port(), target, script, 1);
    const Result ours = Drive(static_cast<std::uint16_t>(proxy.Port()), target, script, seconds);
    const Result theirs = Drive(tinyproxy.Port(), target, script, seconds);
    // With 10,000 requests/s for tinyproxy and 8,000 here, the overhead is 20 %. It is negative
    // when this proxy is the faster one.
    const double overhead =
        theirs.requestsPerSecond > 0 ? 100.0 * (theirs.requestsPerSecond - ours.requestsPerSecond) / theirs.requestsPerSecond : 0;
    // Zero stands for a latency that could not be read. The exit test requires a ratio above zero,
    // so a missing measurement fails instead of passing as very fast.
    const double latencyRatio =
        theirs.latencyMilliseconds > 0 ? ours.latencyMilliseconds / theirs.latencyMilliseconds : 0;
    std::printf("%-14s %12s %12s %8s %12s\n", "proxy", "requests/s", "latency ms", "errors", "read errors");
    std::printf("%-14s %12.0f %12.3f %8ld %12ld\n", mv::webproxy::line::kProgramName, ours.requestsPerSecond,
                ours.latencyMilliseconds, ours.errors, ours.readErrors);
    std::printf("%-14s %12.0f %12.3f %8ld %12ld\n", "tinyproxy", theirs.requestsPerSecond,
                theirs.latencyMilliseconds, theirs.errors, theirs.readErrors);
    std::printf("overhead against tinyproxy: %.1f %% fewer requests/s\n", overhead);
    std::printf("latency against tinyproxy: %.2f times (target <= 1.5, no errors)\n", latencyRatio);
    if (ours.requestsPerSecond == 0 || ours.errors > 0) std::cerr << ours.raw;
    // Runs after both wrk measurements, so the held connections cannot lower the rates compared
    // above.
    const double crowded = SlowestRequestInACrowd(static_cast<std::uint16_t>(proxy.Port()), target, 30);
    std::printf("slowest page beside 1000 idle and 64 slow clients: %.3f s (target < 1)\n", crowded);
    // Latencies of 3.0 ms here and 2.0 ms for tinyproxy give exactly 1.5, which still passes.
    return latencyRatio > 0 && latencyRatio <= 1.5 && ours.errors == 0 && crowded < 1.0 ? 0 : 1;
}
